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
    std::optional<std::vector<platform::desktop::RunningApp>> apps;
    std::optional<std::optional<std::vector<platform::desktop::WindowInfo>>> onScreen, all;
};
std::optional<PassLists>& passLists() {
    static std::optional<PassLists> lists;
    return lists;
}
int g_reads = 0;

// At most `bytes` of a text from outside, cut before a character's continuation: a title or folder name of
// megabytes costs no more to compare than a long one.
std::string_view awPrefix(std::string_view s, size_t bytes) {
    if (s.size() <= bytes) return s;
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The last part of a folder path, read from its end only.
std::string awLastFolder(std::string_view path) {
    std::string_view tail = path.size() > AgentWindow::kComparedBytes * 4 ? path.substr(path.size() - AgentWindow::kComparedBytes * 4) : path;
    while (tail.size() > 1 && tail.back() == '/') tail.remove_suffix(1);
    if (auto slash = tail.rfind('/'); slash != std::string_view::npos && tail.size() > 1) tail.remove_prefix(slash + 1);
    // A cut into a character at the window's start is no character of it.
    while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80) tail.remove_prefix(1);
    return std::string(awPrefix(tail, AgentWindow::kComparedBytes));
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
const std::vector<platform::desktop::RunningApp>& AgentWindow::running() {
    auto& pass = *passLists();
    if (!pass.apps) {
        ++g_reads;
        pass.apps = platform::desktop::Desktop::shared().runningApps();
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
        kept = platform::desktop::Desktop::shared().windowList(options);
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
    auto [bundles, match] = apps(question.agent, question.surface);
    Pass pass;
    std::map<int32_t, std::string> bundleOf;
    if (!bundles.empty()) {
        const auto& apps = running();
        for (const auto& b : bundles)
            for (const auto& app : apps)
                if (app.bundleId == b && !app.hidden) bundleOf.emplace(app.pid, b);
    }
    if (bundleOf.empty()) return std::nullopt;

    if (auto found = search(question, bundleOf, match, true)) {
        elsewhere().erase(question.id);
        return found;
    }
    const double now = platform::loop::Clock::current().continuous();
    auto& memo = elsewhere();
    if (auto it = memo.find(question.id); it != memo.end() && now - it->second.at < kMemoSeconds)
        return it->second.found;
    auto found = search(question, bundleOf, match, false);
    if (found) found->here = false;
    if (memo.size() >= kMemoEntries) memo.clear();
    memo[question.id] = Memo{now, found};
    return found;
}

std::optional<AgentWindow::Found> AgentWindow::search(const QuestionModel::Question& question,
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
            if (Text::containsIgnoringCase(title, h)) return Found{cocoa(*w.bounds), owner->second, true};
    }
    if (match || !front) return std::nullopt;
    return Found{cocoa(*front->bounds), *frontBundle, true};
}

}  // namespace mv
