#include "main/Sessions/VondCommandModel.hpp"

#include <algorithm>

#include "main/Captures/VondPhoneReply.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Text.hpp"

namespace mv {

using platform::base::Text;

const std::vector<VondCommandModel::Agent>& VondCommandModel::agents() {
    static const std::vector<Agent> table = {{"codex", "Codex"}, {"claude-code", "Claude"}, {"cursor", "Cursor"}};
    return table;
}

VondCommandModel::VondCommandModel(VondCaptureModel& capture, LocalSessionsModel& sessions)
    : capture(capture), sessions(sessions) {
    // Each later change of the draft's text starts a search (the current value is skipped).
    auto last = std::make_shared<std::string>(capture.draft.get().text);
    std::weak_ptr<bool> alive = m_alive;
    m_bag.push_back(capture.draft.sink([this, last, alive](const VondCaptureModel::Draft& d) {
        if (alive.expired() || d.text == *last) return;
        *last = d.text;
        find(d.text);
    }));
    m_bag.push_back(objectWillChange.relay(capture.objectWillChange));
    m_bag.push_back(objectWillChange.relay(search.objectWillChange));
    m_bag.push_back(objectWillChange.relay(task.objectWillChange));
}

VondCommandModel::~VondCommandModel() {
    m_alive.reset();
    m_bag.clear();
}

bool VondCommandModel::engaged() const {
    return mode.get() == Mode::hand || waitTarget.get() || !Text::trim(draftText()).empty() || attemptStarted() ||
           receipt.get();
}

std::optional<FrontierSession> VondCommandModel::waitSession() const {
    auto target = waitTarget.get();
    if (!target) return std::nullopt;
    for (auto& s : sessions.sessions())
        if (s.id == *target) return s;
    return std::nullopt;
}

std::vector<std::string> VondCommandModel::folders() const {
    auto list = sessions.sessions();
    std::stable_sort(list.begin(), list.end(),
                     [](const FrontierSession& a, const FrontierSession& b) { return a.lastActiveMs > b.lastActiveMs; });
    std::vector<std::string> out;
    for (auto& s : list)
        if (s.cwd && std::find(out.begin(), out.end(), *s.cwd) == out.end()) out.push_back(*s.cwd);
    return out;
}

std::vector<VondSearch::Hit> VondCommandModel::openableHits(size_t most) const {
    std::vector<VondSearch::Hit> out;
    for (auto& h : search.hits.get()) {
        if (out.size() >= most) break;
        if (h.sessionKey || h.kind == "sitrep" || (h.kind == "ask" && h.askID)) out.push_back(h);
    }
    return out;
}

std::optional<VondSearch::Hit> VondCommandModel::chosenHit() const {
    auto c = chosen.get();
    if (!c || *c < 0) return std::nullopt;
    auto hits = openableHits(static_cast<size_t>(*c) + 1);
    // Up to, not including, the number of hits.
    if (*c >= static_cast<int>(hits.size())) return std::nullopt;
    return hits[*c];
}

std::string VondCommandModel::listName(const std::string& kind) {
    if (kind == "today") return UILanguage::pick("今天", "Today");
    if (kind == "someday") return UILanguage::pick("某天", "Someday");
    if (kind == "idea") return UILanguage::pick("灵感", "Idea");
    return UILanguage::pick("收件箱", "Inbox");
}

void VondCommandModel::setText(const std::string& text) {
    auto d = capture.draft.get();
    d.text = text;
    capture.draft.set(d);
    capture.persist();
}

void VondCommandModel::find(std::optional<std::string> text) {
    chosen.set(std::nullopt);
    if (!live || mode.get() != Mode::note || waitTarget.get() || attemptStarted()) return;
    search.find(text.value_or(draftText()), sessions.sessions());
}

void VondCommandModel::move(int step) {
    int n = static_cast<int>(openableHits(static_cast<size_t>(std::max(limit, 0))).size());
    if (mode.get() == Mode::note && n >= 1) {
        int next = chosen.get().value_or(-1) + step;
        if (next < 0) chosen.set(std::nullopt);
        else chosen.set(std::min(next, n - 1));
        return;
    }
    chosen.set(std::nullopt);
}

void VondCommandModel::submit() {
    if (waitTarget.get()) return queueWait();
    if (auto hit = chosenHit()) return open(*hit);
    if (mode.get() == Mode::hand || receipt.get()) return;
    if (!attemptStarted()) {
        auto d = capture.draft.get();
        d.kind = "inbox";
        d.askID = "";
        capture.draft.set(d);
        capture.persist();
    }
    std::string list = listName(capture.draft.get().kind);
    std::weak_ptr<bool> alive = m_alive;
    capture.save([this, alive, list, resets = m_resets](bool confirmed) {
        if (alive.expired() || !confirmed || resets != m_resets) return;
        receipt.set(UILanguage::pick("放进 " + list, "Added to " + list));
        settle(0.9, [this] {
            receipt.set(std::nullopt);
            close(true);
        });
    });
}

void VondCommandModel::queueWait() {
    if (receipt.get() || attemptStarted()) return;
    auto session = waitSession();
    if (!session) return;
    std::string text = Text::trim(draftText());
    if (text.empty()) return;
    if (Text::utf16Length(text) > 8000) {
        capture.error.set(UILanguage::pick("最多输入 8000 个字。", "Enter at most 8,000 characters."));
        return;
    }
    if (!VondWaitLine::shared().add(text, *session)) return;
    capture.error.set(std::nullopt);
    receipt.set(UILanguage::pick("等「" + session->title + "」停下再说",
                                 "Waiting for \u201C" + session->title + "\u201D to stop"));
    setText("");
    settle(1.1, [this] {
        reset();
        close(true);
    });
}

void VondCommandModel::commandReturn() {
    if (receipt.get()) return;
    if (waitTarget.get()) return queueWait();
    if (mode.get() == Mode::hand) {
        task.text.set(draftText());
        task.send();
        if (!task.taskID.get()) return;
        receipt.set(task.status.get());
        setText("");
        settle(1.2, [this] {
            reset();
            close(true);
        });
        return;
    }
    if (Text::trim(draftText()).empty()) return;
    hand();
}

void VondCommandModel::hand() {
    if (attemptStarted()) return;
    mode.set(Mode::hand);
    chosen.set(std::nullopt);
    waitTarget.set(std::nullopt);
    auto list = folders();
    const std::string f = task.folder.get();
    if (!f.empty() && std::find(list.begin(), list.end(), f) != list.end()) return;
    if (!list.empty()) task.folder.set(list.front());
}

bool VondCommandModel::cancel() {
    if (waitTarget.get() && !receipt.get()) {
        waitTarget.set(std::nullopt);
        find();
        return true;
    }
    if (mode.get() == Mode::hand && !task.taskID.get()) {
        mode.set(Mode::note);
        find();
        return true;
    }
    if (attemptStarted() || capture.saving.get() || draftText().empty()) return false;
    setText("");
    chosen.set(std::nullopt);
    return true;
}

void VondCommandModel::open(const VondSearch::Hit& hit) {
    close(false);
    if (!attemptStarted()) setText("");
    VondSearch::open(
        hit, [this](const std::string& key) { sessions.open(key); }, [this](const std::string& id) { openAsk(id); });
}

void VondCommandModel::cycleWait(int step) {
    std::vector<std::string> keys;
    for (auto& s : VondPhoneReply::targets(sessions)) keys.push_back(s.id);
    if (keys.empty()) return;
    if (mode.get() != Mode::note || attemptStarted() || receipt.get()) return;
    chosen.set(std::nullopt);
    auto current = waitTarget.get();
    auto at = current ? std::find(keys.begin(), keys.end(), *current) : keys.end();
    if (at != keys.end()) {
        int next = static_cast<int>(at - keys.begin()) + step;
        if (next < 0 || next >= static_cast<int>(keys.size())) waitTarget.set(std::nullopt);
        else waitTarget.set(keys[next]);
    } else {
        waitTarget.set(step < 1 ? keys.back() : keys.front());
    }
    if (!waitTarget.get()) find();
}

void VondCommandModel::cycleAgent(int step) {
    if (task.taskID.get()) return;
    auto& table = agents();
    int n = static_cast<int>(table.size());
    int i = -1;
    for (int k = 0; k < n; ++k)
        if (task.agent.get() == table[k].id) i = k;
    if (i < 0) {
        task.agent.set("codex");
        return;
    }
    task.agent.set(table[((i + step) % n + n) % n].id);
}

void VondCommandModel::cycleFolder(int step) {
    auto list = folders();
    if (task.taskID.get() || list.empty()) return;
    int n = static_cast<int>(list.size());
    auto at = std::find(list.begin(), list.end(), task.folder.get());
    int i = at == list.end() ? -step : static_cast<int>(at - list.begin());
    task.folder.set(list[((i + step) % n + n) % n]);
}

void VondCommandModel::settle(double seconds, std::function<void()> then) {
    // A newer settle takes the place of the older one without stopping it; only reset() cancels.
    m_settling.detach();
    std::weak_ptr<bool> alive = m_alive;
    m_settling = platform::loop::Task::sleep(seconds, [alive, then = std::move(then)](bool finished) {
        if (finished && !alive.expired()) then();
    });
}

void VondCommandModel::reset() {
    ++m_resets;
    m_settling.cancel();
    m_settling = platform::loop::Task();
    mode.set(Mode::note);
    chosen.set(std::nullopt);
    receipt.set(std::nullopt);
    waitTarget.set(std::nullopt);
    if (task.taskID.get() || task.status.get()) task.reset();
}

}  // namespace mv
