#include "main/Questions/AgentWindow.hpp"

#include "platform/appkit/Screen.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Text.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace {

const std::vector<std::string>& terminals() {
    static const std::vector<std::string> t = {
        "com.apple.Terminal",   "com.googlecode.iterm2", "com.mitchellh.ghostty",
        "dev.warp.Warp-Stable", "net.kovidgoyal.kitty",  "io.alacritty",
        "com.github.wez.wezterm", "com.todesktop.230313mzl4w4u92", "com.microsoft.VSCode"};
    return t;
}

// What the current pass has read; none outside a pass.
struct PassLists {
    std::optional<std::optional<uint64_t>> epoch;   // the desktop's count of list announcements, asked once
    std::optional<std::optional<std::vector<platform::desktop::RunningApp>>> apps;
    std::optional<std::optional<std::vector<platform::desktop::WindowInfo>>> onScreen, all;
};
std::optional<PassLists>& passLists() {
    static std::optional<PassLists> lists;
    return lists;
}
int g_reads = 0;

// A desktop that cannot be read now gives no list: a find that needs it finds nothing, and the next reads again.
template <class Read>
auto awRead(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const platform::desktop::DesktopUnavailable&) {
        return std::nullopt;
    }
}

// At most `bytes` of a text from outside, cut before a character's continuation: a title or folder name of
// megabytes costs no more to compare than a long one.
std::string_view awPrefix(std::string_view s, size_t bytes) {
    if (s.size() <= bytes) return s;
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The part of a folder path its last part is taken from; of the title, awPrefix's part is taken. Equal parts
// give equal hints, so a text of megabytes is neither kept nor compared whole to see that a question asks the same.
std::string_view awFolderTail(std::string_view path) {
    return path.size() > AgentWindow::kComparedBytes * 4 ? path.substr(path.size() - AgentWindow::kComparedBytes * 4) : path;
}

// The last part of a folder path, read from its end only.
std::string awLastFolder(std::string_view path) {
    std::string_view tail = awFolderTail(path);
    while (tail.size() > 1 && tail.back() == '/') tail.remove_suffix(1);
    if (auto slash = tail.rfind('/'); slash != std::string_view::npos && tail.size() > 1) tail.remove_prefix(slash + 1);
    // A cut into a character at the window's start is no character of it.
    while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80) tail.remove_prefix(1);
    return std::string(awPrefix(tail, AgentWindow::kComparedBytes));
}

}  // namespace

struct AgentWindow::Spot {
    platform::desktop::Rect bounds;   // window-server coordinates: turned when handed out, so a change of screens shows
    std::string bundle;
};

namespace {

// What one question's finds worked out at one count of the desktop's announcements: while the count stays and
// the question asks the same, the lists read the same and so does every search of them.
struct KeptFind {
    uint64_t epoch = 0;
    std::string agent;
    std::optional<std::string> surface, cwdTail, titleHead;
    bool searched = false;                                   // the on-screen search is made
    bool noApps = false;                                     // no application of the agent runs unhidden
    std::optional<AgentWindow::Spot> here;
    std::optional<std::optional<AgentWindow::Spot>> elsewhere;   // the search of every window, once made

    bool asks(const QuestionModel::Question& q, std::string_view cwd, std::string_view title) const {
        return agent == q.agent && surface == q.surface && cwdTail.has_value() == q.cwd.has_value() &&
               (!cwdTail || *cwdTail == cwd) && titleHead.has_value() == q.title.has_value() &&
               (!titleHead || *titleHead == title);
    }
};
std::map<std::string, KeptFind, std::less<>>& keptFinds() {
    static std::map<std::string, KeptFind, std::less<>> kept;
    return kept;
}

// The question's kept finds, started afresh when the count or the question changed; none (and nothing kept)
// while the desktop keeps no lists. Inside a pass.
KeptFind* keptFind(const QuestionModel::Question& q) {
    auto& pass = *passLists();
    if (!pass.epoch) pass.epoch = awRead([] { return platform::desktop::Desktop::shared().listEpoch(); });
    auto& kept = keptFinds();
    if (!*pass.epoch) {
        kept.clear();
        return nullptr;
    }
    const std::string_view cwd = q.cwd ? awFolderTail(*q.cwd) : std::string_view();
    const std::string_view title = q.title ? awPrefix(*q.title, AgentWindow::kComparedBytes) : std::string_view();
    auto it = kept.find(q.id);
    if (it == kept.end()) {
        if (kept.size() >= AgentWindow::kMemoEntries) kept.clear();
        it = kept.emplace(q.id, KeptFind{}).first;
    }
    KeptFind& k = it->second;
    if (k.epoch != **pass.epoch || !k.asks(q, cwd, title)) {
        k = KeptFind{};
        k.epoch = **pass.epoch;
        k.agent = q.agent;
        k.surface = q.surface;
        if (q.cwd) k.cwdTail = std::string(cwd);
        if (q.title) k.titleHead = std::string(title);
    }
    return &k;
}

}  // namespace

AgentWindow::Pass::Pass() : m_outer(!passLists()) {
    if (m_outer) passLists().emplace();
}

AgentWindow::Pass::~Pass() {
    if (m_outer) passLists().reset();
}

int AgentWindow::reads() { return g_reads; }

// Both run inside a pass (find opens one when its caller has none).
const std::optional<std::vector<platform::desktop::RunningApp>>& AgentWindow::running() {
    auto& pass = *passLists();
    if (!pass.apps) {
        ++g_reads;
        pass.apps = awRead([] { return platform::desktop::Desktop::shared().runningApps(); });
    }
    return *pass.apps;
}

const std::optional<std::vector<platform::desktop::WindowInfo>>& AgentWindow::windows(bool onScreenOnly) {
    auto& kept = onScreenOnly ? passLists()->onScreen : passLists()->all;
    if (!kept) {
        platform::desktop::WindowListOptions options;
        options.onScreenOnly = onScreenOnly;
        options.excludeDesktopElements = true;
        ++g_reads;
        kept = awRead([&] { return platform::desktop::Desktop::shared().windowList(options); });
    }
    return *kept;
}

std::pair<std::vector<std::string>, bool> AgentWindow::apps(const std::string& agent,
                                                            const std::optional<std::string>& surface) {
    const std::string s = surface.value_or("");
    if (agent == "claude") {
        if (s == "cli") return {terminals(), true};
        return {{"com.anthropic.claudefordesktop"}, false};
    }
    if (agent == "codex") {
        if (s == "cli" || s == "exec") return {terminals(), true};
        if (s == "vscode") return {{"com.todesktop.230313mzl4w4u92", "com.microsoft.VSCode"}, true};
        return {{"com.openai.codex"}, false};
    }
    if (agent == "cursor") {
        if (s == "cli") return {terminals(), true};
        return {{"com.todesktop.230313mzl4w4u92"}, false};
    }
    return {{}, false};
}

std::map<std::string, AgentWindow::Memo>& AgentWindow::elsewhere() {
    static std::map<std::string, Memo> memo;
    return memo;
}

platform::appkit::Rect AgentWindow::cocoa(const platform::desktop::Rect& r) {
    auto screens = platform::appkit::Screen::screens();
    const double h = screens.empty() ? r.y + r.height : screens.front().frame.maxY();
    return {r.x, h - (r.y + r.height), r.width, r.height};
}

std::optional<AgentWindow::Found> AgentWindow::find(const QuestionModel::Question& question) {
    Pass pass;
    KeptFind* kept = keptFind(question);
    // The agent's applications that run unhidden, by process: looked up only for a search to make.
    std::map<int32_t, std::string> bundleOf;
    bool match = false, listed = false;
    // A list the desktop could not give is no answer to keep: nothing found now is kept or remembered.
    bool unread = false;
    auto list = [&] {
        if (listed) return;
        listed = true;
        auto [bundles, m] = apps(question.agent, question.surface);
        match = m;
        if (bundles.empty()) return;
        const auto& apps = running();
        if (!apps) {
            unread = true;
            return;
        }
        for (const auto& b : bundles)
            for (const auto& app : *apps)
                if (app.bundleId == b && !app.hidden) bundleOf.emplace(app.pid, b);
    };

    std::optional<Spot> here;
    if (kept && kept->searched) {
        if (kept->noApps) return std::nullopt;
        here = kept->here;
    } else {
        list();
        if (bundleOf.empty()) {
            if (kept && !unread) kept->searched = kept->noApps = true;
            return std::nullopt;
        }
        here = search(question, bundleOf, match, true);
        if (kept && windows(true)) {
            kept->searched = true;
            kept->here = here;
        }
    }
    if (here) {
        elsewhere().erase(question.id);
        return Found{cocoa(here->bounds), here->bundle, true};
    }
    const double now = platform::loop::Clock::current().continuous();
    auto& memo = elsewhere();
    if (auto it = memo.find(question.id); it != memo.end() && now - it->second.at < kMemoSeconds)
        return it->second.found;
    std::optional<Spot> far;
    if (kept && kept->elsewhere) {
        far = *kept->elsewhere;
    } else {
        list();
        far = search(question, bundleOf, match, false);
        if (unread || !windows(false)) return std::nullopt;
        if (kept) kept->elsewhere = far;
    }
    std::optional<Found> found;
    if (far) found = Found{cocoa(far->bounds), far->bundle, false};
    if (memo.size() >= kMemoEntries) memo.clear();
    memo[question.id] = Memo{now, found};
    return found;
}

std::optional<AgentWindow::Spot> AgentWindow::search(const QuestionModel::Question& question,
                                                     const std::map<int32_t, std::string>& bundleOf, bool match,
                                                     bool onScreenOnly) {
    const auto& list = windows(onScreenOnly);
    if (!list) return std::nullopt;
    std::vector<std::string> hints;
    using platform::base::Text;
    if (question.cwd) {
        std::string last = awLastFolder(*question.cwd);
        if (Text::graphemeCount(last) > 1) hints.push_back(last);
    }
    if (question.title) {
        std::string title(awPrefix(*question.title, kComparedBytes));
        if (Text::graphemeCount(title) > 1) hints.push_back(std::move(title));
    }
    // Front to back, the windows that could be the agent's, at most kSearchedWindows of them: a desktop of
    // thousands of windows costs a bounded pass, and no title is copied.
    const platform::desktop::WindowInfo* front = nullptr;
    const std::string* frontBundle = nullptr;
    size_t searched = 0;
    for (const auto& w : *list) {
        auto owner = bundleOf.find(w.ownerPid);
        if (owner == bundleOf.end()) continue;
        if (!w.layer || *w.layer != 0) continue;
        if (w.alpha && !(*w.alpha > 0)) continue;
        if (!w.bounds || w.bounds->width < 320 || w.bounds->height < 240) continue;
        if (++searched > kSearchedWindows) break;
        if (!front) {
            front = &w;
            frontBundle = &owner->second;
        }
        const std::string_view title = w.name ? awPrefix(*w.name, kComparedBytes * 4) : std::string_view();
        for (const auto& h : hints)
            if (Text::containsIgnoringCase(title, h)) return Spot{*w.bounds, owner->second};
    }
    if (match || !front) return std::nullopt;
    return Spot{*front->bounds, *frontBundle};
}

}  // namespace mv
