#include "main/Hosts/HostSection.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

namespace hv = hostviews;
namespace ui = platform::ui;
using ApprovalsHook = HooksModel::Hook;

class HostSectionApprovalsTest : public hostviews::HostViewWorld {
protected:
    HostSectionApprovalsTest() {
        hooks.fixed = true;
        hooks.loaded = true;
        platform::base::Defaults::standard().setBool(HostSection::kShowsEachKey, true);
    }
    ~HostSectionApprovalsTest() override { platform::base::Defaults::standard().remove(HostSection::kShowsEachKey); }
    ApprovalsHook make(bool installed, bool current, std::string file = "") {
        ApprovalsHook h;
        h.agent = agent;
        h.file = file.empty() ? platform::base::Places::home() + "/.codex/hooks.json" : file;
        h.configExists = true;
        h.installed = installed;
        h.current = current;
        return h;
    }
    void setHook(const ApprovalsHook& h) { hooks.hooks = std::map<std::string, ApprovalsHook>{{agent, h}}; }
    HostSection section() { return {&hooks, &tools, true, agent, seen, sync}; }
    std::vector<std::string> details() { return section().approvalsDetails(clock.now()); }
    std::unique_ptr<ui::Host> draw() { return host(section(), 640); }
    std::string stateWord(ui::Host& h) { return h.find(ui::byId("approvals-state")).text(); }

    platform::loop::ManualClock clock{1.7e9};
    HooksModel hooks;
    HostToolsModel tools{"codex"};
    std::string agent = "codex";
    std::optional<double> seen;
    SyncSnapshot sync;
};

TEST_F(HostSectionApprovalsTest, CodexNotInstalledNamesTheFileAfterTheAppLine) {
    sync.codexApp = "connected";
    setHook(make(false, false));
    EXPECT_EQ(details(), (std::vector<std::string>{
                             "Codex in the ChatGPT app needs no setup and is connected. This covers Codex in the terminal and editors.",
                             "Adds a setting to ~/.codex/hooks.json so permission requests can be answered in Vond's panel and on your phone"}));
    auto h = draw();
    EXPECT_EQ(stateWord(*h), "Not connected");
    EXPECT_EQ(hv::toneOf(*h, "approvals-state"), "plain");
    EXPECT_FALSE(h->find(ui::byId("approvals-update")));
    EXPECT_EQ(h->find(ui::byId("approvals-switch")).value(), "0");

    for (auto [app, start] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::string("disabled:old"), "Codex in the ChatGPT app: can't connect"}, {std::nullopt, "Codex in the ChatGPT app needs no setup; it connects"},
             {std::string("odd"), "Codex in the ChatGPT app needs no setup; it connects"}}) {
        sync.codexApp = app;
        EXPECT_THAT(details().front(), ::testing::StartsWith(start));
    }
}

TEST_F(HostSectionApprovalsTest, PathsOutsideTheHomeFolderAreWrittenInFull) {
    const std::string home = platform::base::Places::home();
    agent = "claude";
    for (auto file : {std::string("/etc/claude/settings.json"), home + "x/settings.json"}) {
        setHook(make(false, false, file));
        EXPECT_EQ(details().front(), "Adds a setting to " + file + " so permission requests can be answered in Vond's panel and on your phone");
    }
}

TEST_F(HostSectionApprovalsTest, StateWordsTonesAndLines) {
    struct Case {
        const char* name;
        bool installed, current, edited;
        std::optional<bool> trust;
        std::optional<double> seen;
        const char* word;
        const char* tone;
        bool update;
        std::vector<std::string> linesAfterApp;
    } cases[] = {
        {"trust missing", true, true, false, false, std::nullopt, "Trust it in Codex", "attention", false,
         {"In Codex, type /hooks, find Mirravel's entry and trust it. Codex won't run it until you do."}},
        {"outdated, edited", true, false, true, std::nullopt, std::nullopt, "You edited it; Mirravel won't overwrite it", "ok", false,
         {"No approval request yet; the next time Codex asks for permission confirms it works"}},
        {"outdated", true, false, false, true, std::nullopt, "Needs an update", "attention", true,
         {"Mirravel's entry differs from this Vond. After updating, Codex asks you to trust it again in /hooks.",
          "No approval request yet; the next time Codex asks for permission confirms it works"}},
        {"connected, seen", true, true, false, true, 1.7e9 - 10, "Connected", "ok", false, {"Last approval request: just now"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hk = make(c.installed, c.current);
        hk.edited = c.edited;
        hk.trustRecorded = c.trust;
        setHook(hk);
        seen = c.seen;
        auto lines = details();
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.linesAfterApp);
        auto h = draw();
        EXPECT_EQ(stateWord(*h), c.word);
        EXPECT_EQ(hv::toneOf(*h, "approvals-state"), c.tone);
        EXPECT_EQ(bool(h->find(ui::byId("approvals-update"))), c.update);
    }
}

TEST_F(HostSectionApprovalsTest, ClaudeSaysOpenSessionsMayNeedARestartAfterAnInstall) {
    agent = "claude";
    setHook(make(true, true));
    hooks.justInstalled = std::set<std::string>{"claude"};
    EXPECT_EQ(details().back(), "Claude Code sessions already open may need a restart, or a look at /hooks, to pick it up.");
}

TEST_F(HostSectionApprovalsTest, CursorExtensionLines) {
    agent = "cursor";
    auto ext = make(true, true, platform::base::Places::home() + "/.cursor/extensions");
    ext.isExtension = true;
    struct Case {
        std::optional<std::string> source;
        int64_t windows;
        std::vector<std::string> en;
        std::string zhFirst;
    } cases[] = {
        {"ready", 1, {"Connected to 1 Cursor window. Only confirmations in open session tabs are forwarded."}, "已连上 1 个 Cursor 窗口。"},
        {"ready", 0, {"Connected to 0 Cursor windows. Only confirmations in open session tabs are forwarded."}, "已连上 0 个 Cursor 窗口。"},
        {"ready", 2, {"Connected to 2 Cursor windows. Only confirmations in open session tabs are forwarded."}, "已连上 2 个 Cursor 窗口。"},
        {"no_extension", 0, {"No Cursor window has connected to the extension yet. Open or reload a Cursor window."}, "还没有"},
        {"disabled:no_cursor_db", 0, {"Cursor hasn't been opened on this Mac yet. Once you open it, its windows connect to the extension."}, "Cursor 还没"},
        {"disabled:other", 0, {"Vond can't read Cursor's state right now; confirmations stay in Cursor and nothing is approved by mistake."}, "现在读不到"},
        {"readyish", 0, {}, ""},
        {std::nullopt, 0, {}, ""},
    };
    setHook(ext);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.value_or("none") + std::to_string(c.windows));
        sync.cursorSource = c.source;
        sync.cursorWindows = c.windows;
        EXPECT_EQ(details(), c.en);
        WordingLanguage zh(true);
        auto lines = details();
        if (!c.zhFirst.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_THAT(lines.front(), ::testing::StartsWith(c.zhFirst));
        }
    }
    // The extension has no Finder button; a foreign one is named and its switch held.
    ext.foreign = true;
    ext.installed = false;
    setHook(ext);
    EXPECT_EQ(details(), (std::vector<std::string>{HooksModel::describeRefused("foreign_extension")}));
    auto h = draw();
    EXPECT_FALSE(h->find(ui::byId("approvals-switch")).isEnabled());
    EXPECT_FALSE(h->find(ui::byId("approvals-row-cursor")).find(ui::byKind("RevealInFinderButton")));
    ext.foreign = false;
    ext.configExists = false;
    setHook(ext);
    EXPECT_EQ(details(), (std::vector<std::string>{HooksModel::describeRefused("cursor_cli_not_found")}));
    EXPECT_TRUE(draw()->find(ui::byId("approvals-switch")).isEnabled());
}

TEST_F(HostSectionApprovalsTest, ErrorsBusyAndTheWrittenText) {
    auto hk = make(true, true);
    hk.written = std::string("{\"command\": \"mirravel-hook\"}");
    setHook(hk);
    hooks.error = HooksModel::Error{"codex", "Codex's file is locked."};
    hooks.busy = std::string("claude");
    auto h = draw();
    EXPECT_EQ(h->find(ui::byId("approvals-error")).text(), "Codex's file is locked.");
    EXPECT_FALSE(h->find(ui::byId("approvals-row-codex")).find(ui::byKind("ProgressView")));
    EXPECT_TRUE(h->find(ui::byId("approvals-switch")).isEnabled());
    // A status refresh's error names no host and is not repeated under each.
    hooks.error = HooksModel::Error{"", "The sync service didn't answer."};
    h->update();
    EXPECT_FALSE(h->find(ui::byId("approvals-error")));

    ASSERT_TRUE(h->tap(ui::byId("approvals-text")));
    EXPECT_EQ(h->find(ui::byId("approvals-row-codex")).find(ui::byId("code-box")).text(), *hk.written);
    // An entry no longer in place offers no text button that would show nothing.
    hk.installed = false;
    setHook(hk);
    h->update();
    EXPECT_FALSE(h->find(ui::byId("approvals-text")));
    EXPECT_FALSE(h->find(ui::byId("approvals-row-codex")).find(ui::byId("code-box")));

    hooks.hooks = std::map<std::string, ApprovalsHook>{};
    h->update();
    EXPECT_EQ(stateWord(*h), "Can't read its config");
    EXPECT_FALSE(h->find(ui::byId("approvals-switch")));
    hooks.loaded = false;
    h->update();
    EXPECT_TRUE(h->find(ui::byId("approvals-row-codex")).find(ui::byKind("ProgressView")));

    // A pending review of this agent holds the switch and hides "Update…".
    hooks.loaded = true;
    auto old = make(true, false);
    setHook(old);
    hooks.review = HooksModel::Review{HooksModel::Review::Kind::install, "codex", old.file, true, "p", std::nullopt, false};
    h->update();
    EXPECT_FALSE(h->find(ui::byId("approvals-update")));
    EXPECT_FALSE(h->find(ui::byId("approvals-switch")).isEnabled());
}

}  // namespace
}  // namespace mv
