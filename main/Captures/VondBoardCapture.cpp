#include "main/Captures/VondBoardCapture.hpp"

#include <algorithm>
#include <memory>

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

VondBoardCapture& VondBoardCapture::shared() {
    static auto* instance = new VondBoardCapture(VondAsksModel::shared());
    return *instance;
}

std::optional<std::string> VondBoardCapture::identity(const VondAsksModel& asks) {
    const auto& s = asks.snapshot.peek();
    if (!s) return std::nullopt;
    if (s->account_scope) return s->account_scope;
    return s->account_revision;
}

std::string VondBoardCapture::notSyncedText() {
    return UILanguage::pick("已保存，白板还没同步到这条内容。请刷新。",
                            "Saved, but this item has not synced to the board yet. Refresh to check.");
}

VondBoardCapture::VondBoardCapture(VondAsksModel& asks) : asks(asks), m_generation(pb::Uuid::make()) {
    // The first value always passes: the reset runs once at creation and on every account change after it.
    auto last = std::make_shared<std::optional<std::optional<std::string>>>();
    m_accountObserver = asks.snapshot.sink([this, last](const std::shared_ptr<const VondAsksSnapshot>& s) {
        std::optional<std::string> id;
        if (s) id = s->account_scope ? s->account_scope : s->account_revision;
        if (*last && **last == id) return;
        *last = id;
        reset();
    });
}

void VondBoardCapture::reset() {
    m_generation = pb::Uuid::make();
    captureError.set(std::nullopt);
    ideas.set({});
    selected.set(std::nullopt);
}

void VondBoardCapture::accept(const VondAskIdea& idea) {
    if (idea.about) return;
    auto list = ideas.get();
    std::erase_if(list, [&](const VondAskIdea& i) { return i.entry_id == idea.entry_id; });
    list.insert(list.begin(), idea);
    ideas.set(std::move(list));
}

void VondBoardCapture::saved(const std::string& id, const std::string& kind, const std::optional<std::string>& askID,
                             std::function<void()> done) {
    if (!done) done = [] {};
    selected.set(kind + ":" + id);
    std::string generation = m_generation;
    if (askID && !askID->empty()) {
        asks.perform("ask", pb::Json{{"ask_id", *askID}}, [done](bool) { done(); });
        return;
    }
    if (kind == "idea") return done();
    asks.loadStandalone([this, id, generation, done] {
        if (m_generation != generation) return done();
        const auto& list = asks.standalone.get();
        bool found = std::any_of(list.begin(), list.end(), [&](const VondAskSubtask& s) { return s.subtask_id == id; });
        captureError.set(found ? std::nullopt : std::optional<std::string>(notSyncedText()));
        done();
    });
}

}  // namespace mv
