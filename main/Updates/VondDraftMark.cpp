#include "main/Updates/VondDraftMark.hpp"

#include "main/Updates/VondUpdater.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/ui/Context.hpp"

namespace mv {
namespace ui = platform::ui;
namespace {

struct DraftMarked {
    ui::View content;
    bool active = true;
    ui::View body(ui::Context& ctx) const {
        // One identifier for the marked view's whole life.
        auto id = ctx.state<std::string>("draftId", platform::base::Uuid::make()).get();
        const bool on = active;
        return content.onAppear([id, on] { VondUpdater::shared().markDraft(id, on); })
            .onChange<bool>(on, std::function<void(const bool&)>([id](const bool& now) { VondUpdater::shared().markDraft(id, now); }))
            .onDisappear([id] { VondUpdater::shared().markDraft(id, false); });
    }
};

}  // namespace

ui::View VondDraftMark::operator()(const ui::View& content) const { return ui::view(DraftMarked{content, active}); }

}  // namespace mv

// ---- previews: what a marked sheet does to a ready update the person asked for ----

#include "MirravelUI/State/MvColor.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondUpdateRow.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {
struct DraftMarkPreview {
    bool open = true;
    VondUpdater* updater = nullptr;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        auto sheet = ui::VStack(ui::HAlign::leading, 6,
                                {ui::Text(open ? (zh ? "草稿开着" : "A draft is open") : (zh ? "草稿关了" : "The draft is closed"))
                                     .font(ui::Font::system(13, ui::Weight::semibold)),
                                 ui::Text(open ? (zh ? "重启会丢掉它，所以更新等着。" : "A restart would lose it, so the update waits.")
                                               : (zh ? "下一次判断就能重启更新。" : "The next decision may restart to update."))
                                     .font(ui::Font::system(11))
                                     .foregroundColor(MvColor::ink2())})
                         .padding(12)
                         .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                         .background(MvColor::paper(), ui::RoundedRectangle(8));
        return ui::VStack(ui::HAlign::leading, 10, {sheet, ui::view(VondUpdateRow{updater})}).padding(12);
    }
};
ui::View draftMarkPreview(bool open) {
    static std::vector<std::unique_ptr<VondUpdater>> kept;
    kept.push_back(std::make_unique<VondUpdater>());
    auto* u = kept.back().get();
    auto m = VondUpdateMachine::with(VondUpdateMachine::Phase::ready("1.4.2"));
    m.trigger = VondUpdateTrigger::check;
    u->machine.set(m);
    // The gate's own answer for the state shown, not a hand-set blocker.
    VondIdleState idle;
    idle.composing = open;
    auto d = m.decision(idle);
    u->blocker.set(d.blocker);
    return ui::view(DraftMarkPreview{open, u});
}
}  // namespace
}  // namespace mv

UI_PREVIEW("VondDraftMark/open", ui::Size{340, 0}, [] { return mv::draftMarkPreview(true); });
UI_PREVIEW("VondDraftMark/closed", ui::Size{340, 0}, [] { return mv::draftMarkPreview(false); });
