#include "main/Updates/VondDraftMark.hpp"

#include "main/Updates/VondUpdater.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/ui/Context.hpp"

namespace mv {
namespace ui = platform::ui;
namespace {

void draftMarkReport(const std::string& id, bool open) {
    auto& u = VondUpdater::shared();
    if (open) u.drafts.insert(id);
    else u.drafts.erase(id);
    u.reconsider();
}

struct DraftMarked {
    ui::View content;
    bool active = true;
    ui::View body(ui::Context& ctx) const {
        auto id = ctx.state<std::string>("draftId", platform::base::Uuid::make()).get();
        const bool on = active;
        return content.onAppear([id, on] { draftMarkReport(id, on); })
            .onChange<bool>(on, std::function<void(const bool&)>([id](const bool& now) { draftMarkReport(id, now); }))
            .onDisappear([id] { draftMarkReport(id, false); });
    }
};

}  // namespace

ui::View VondDraftMark::operator()(const ui::View& content) const { return ui::view(DraftMarked{content, active}); }

}  // namespace mv
