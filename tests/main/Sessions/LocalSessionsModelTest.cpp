#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "main/Records/LocalSessionsModel.hpp"
#include "main/Records/SessionWindowFocus.hpp"
#include "main/Sessions/VondOpenResult.hpp"
#include "platform/ui/Host.hpp"
#include "main/Records/VondSessionWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "tests/support/FileOpens.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ak = platform::appkit;
namespace dk = platform::desktop;
using platform::base::Json;
using testkit::PeerWorld;

Json sessionsTestSession(const std::string& id, Json extra = Json::object()) {
    Json s = {{"id", id},          {"nativeId", "n-" + id}, {"agent", "codex"}, {"surface", "desktop"},
              {"title", "T " + id}, {"state", "running"},  {"lastActiveMs", 1000}, {"revision", "1"},
              {"children", Json::array()}};
    pb::mergeMembers(s, extra);
    return s;
}

Json sessionsTestList(Json sessions, double at, Json tasks = Json::array()) {
    return {{"at", at}, {"contentStatus", "ok"}, {"sourceErrors", Json::array()}, {"sessions", sessions}, {"tasks", tasks}};
}

struct LocalSessionsWorld {
    LocalSessionsWorld() { pb::makeDirs(peers.runDir()); }
    ~LocalSessionsWorld() {
        ak::Workspace::shared().reset();
        dk::Desktop::setShared(nullptr);
    }
    void list(const Json& j) { peers.writeFile("support/run/frontier.json", pb::dump(j)); }
    void listText(const std::string& text) { peers.writeFile("support/run/frontier.json", text); }
    double nowMs() const { return clock.now() * 1000; }
    // Opens and serves the main run loop until the attempt answers.
    std::optional<bool> open(const std::string& id, double realTimeout = 20) {
        std::optional<bool> result;
        model.openConfirmed(id, [&](bool ok) { result = ok; });
        platform::loop::RunLoop::main().runUntil(
            [&] {
                if (!result) clock.advance(0.05);
                return result.has_value();
            },
            realTimeout);
        return result;
    }
    ak::testing::Stage stage;
    PeerWorld peers;
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    LocalSessionsModel model;
};

TEST(LocalSessionsModel, PollDecodesOnlyChangedBytesAndKeepsTheLastGoodList) {
    LocalSessionsWorld w;
    w.model.poll();
    EXPECT_FALSE(w.model.snapshot.get());
    EXPECT_TRUE(w.model.stale());
    EXPECT_FALSE(w.model.message.get());

    int published = 0;
    auto sub = w.model.snapshot.publisher().sink([&](const auto&) { ++published; });
    published = 0;
    Json a = sessionsTestList(Json::array({sessionsTestSession("a", {{"current_step", "step A"}, {"currentStep", "ignored"}})}),
                              w.nowMs(),
                              Json::array({{{"id", "t1"}, {"source", "x"}, {"title", "Task"}, {"state", "later"},
                                            {"session", "a"}, {"sessionTitle", "T a"}, {"agent", "codex"}, {"revision", "1"}},
                                           {{"id", "t2"}, {"source", "x"}, {"title", "Task 2"}, {"state", "taken"},
                                            {"session", "a"}, {"sessionTitle", "T a"}, {"agent", "codex"}, {"revision", "1"}}}));
    w.list(a);
    w.model.poll();
    ASSERT_TRUE(w.model.snapshot.get());
    EXPECT_EQ(published, 1);
    auto& snap = *w.model.snapshot.get();
    EXPECT_EQ(snap.sessions[0].currentStep, std::optional<std::string>("step A")) << "current_step is read, currentStep is not";
    ASSERT_EQ(snap.tasks.size(), 2u) << "a task state outside the six keeps the task";
    EXPECT_FALSE(snap.tasks[0].state);
    EXPECT_EQ(snap.tasks[1].state, FrontierTask::State::taken);

    w.clock.advance(1);
    w.list(a);   // the same bytes again
    w.model.poll();
    EXPECT_EQ(published, 1) << "identical bytes are not decoded or republished";
    EXPECT_DOUBLE_EQ(w.model.now.get(), w.clock.now()) << "but now moves";

    // A session without "children" is undecodable: the old list stays, and it is not tried again until it changes.
    Json bad = a;
    bad["sessions"][0].erase("children");
    w.list(bad);
    w.model.poll();
    w.model.poll();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(w.model.snapshot.get()->sessions[0].id, "a");
    for (const char* text : {"not json", "[]", "{\"at\": \"1\"}", ""}) {
        w.listText(text);
        w.model.poll();
        EXPECT_EQ(published, 1) << text;
    }
    // Back to the remembered bytes: nothing to decode; a corrected file is taken on the next poll.
    w.list(a);
    w.model.poll();
    EXPECT_EQ(published, 1);
    Json fixed = a;
    fixed["sessions"][0]["title"] = "Renamed";
    fixed["sessions"][0]["state"] = "paused-by-host";
    w.list(fixed);
    w.model.poll();
    EXPECT_EQ(published, 2);
    EXPECT_EQ(w.model.snapshot.get()->sessions[0].title, "Renamed");
    EXPECT_EQ(w.model.snapshot.get()->sessions[0].state, "paused-by-host") << "an unknown state stays as read";

    // Deleted: the old list stays and turns stale 120 s after its at.
    pb::remove(w.peers.runDir() + "/frontier.json");
    w.model.poll();
    EXPECT_EQ(w.model.snapshot.get()->sessions[0].title, "Renamed");
    EXPECT_FALSE(w.model.stale());
}

// The list is another program's file, looked at every second: one that does not decode is not opened again
// until it changes, and a large one is parsed on a worker while the list before stands.
TEST(LocalSessionsModel, TheListIsReadWhenItChangedAndALargeOneOffTheMainThread) {
    LocalSessionsWorld w;
    Json bad = sessionsTestList(Json::array({sessionsTestSession("a")}), w.nowMs());
    bad["sessions"][0].erase("children");
    w.list(bad);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    w.model.poll();
    EXPECT_FALSE(w.model.snapshot.get());

    const std::string path = w.peers.runDir() + "/frontier.json";
    mvtest::FileOpens watch;
    ASSERT_GE(watch.watch(path), 0);
    auto opens = [&] { return watch.take(); };
    for (int i = 0; i < 3; ++i) {
        w.clock.advance(1);
        w.model.poll();
    }
    EXPECT_EQ(opens(), 0) << "an unchanged file was read again";

    Json many = Json::array();
    for (int i = 0; i < 4000; ++i) many.push_back(sessionsTestSession("s" + std::to_string(i)));
    const std::string large = pb::dump(sessionsTestList(many, w.nowMs()));
    ASSERT_GT(large.size(), StatusFileReading::kParsedInPlace);
    w.listText(large);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    w.model.poll();
    EXPECT_TRUE(w.model.reading()) << "a large list was parsed on the main thread";
    EXPECT_FALSE(w.model.snapshot.get());
    platform::loop::RunLoop::main().runUntil([&] { w.clock.advance(0); return !w.model.reading(); }, 60);
    w.model.poll();
    ASSERT_TRUE(w.model.snapshot.get());
    EXPECT_EQ(w.model.sessions().size(), 4000u);

    // Past the cap: the list before stays, no file of that size is read.
    w.listText(large + std::string(LocalSessionsModel::kMaxFileBytes, ' '));
    w.clock.advance(1);
    w.model.poll();
    EXPECT_FALSE(w.model.reading());
    EXPECT_EQ(w.model.sessions().size(), 4000u);
}

TEST(LocalSessionsModel, StaleEdgeAndShownState) {
    LocalSessionsWorld w;
    struct Case {
        double ageMs;
        bool stale;
    } cases[] = {{120000, false}, {120001, true}, {0, false}, {-60000, false} /* in the future */};
    for (auto& c : cases) {
        w.list(sessionsTestList(Json::array({sessionsTestSession("a")}), w.nowMs() - c.ageMs));
        w.model.poll();
        EXPECT_EQ(w.model.stale(), c.stale) << c.ageMs;
        auto s = w.model.sessions().at(0);
        EXPECT_EQ(w.model.stateOf(s), c.stale ? "unknown" : "running") << c.ageMs;
        s.state = "stopped";
        EXPECT_EQ(w.model.stateOf(s), "stopped");
    }
}

TEST(LocalSessionsModel, AMessageClearsTheNoteAndCallsTheHook) {
    LocalSessionsWorld w;
    int calls = 0;
    w.model.onFailure = [&] { ++calls; };
    w.model.note.set("a note");
    w.model.setMessage(std::nullopt);
    EXPECT_EQ(w.model.note.get(), std::optional<std::string>("a note"));
    EXPECT_EQ(calls, 0);
    w.model.setMessage("failed");
    EXPECT_FALSE(w.model.note.get());
    EXPECT_EQ(calls, 1);
}

TEST(VondSessionWords, StopAndEvidence) {
    UILanguage::Override en(false);
    using E = FrontierEvidence;
    struct Case {
        std::optional<E> evidence;
        std::optional<std::string> tail, done;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {E{"passed", 0}, " \u00B7 ran the tests", "Finished \u00B7 ran the tests"},
        {E{std::nullopt, 1}, " \u00B7 Changed 1 file", "Finished \u00B7 Changed 1 file"},
        {E{"failed", 2}, " \u00B7 tests failed \u00B7 Changed 2 files", "Finished \u00B7 tests failed \u00B7 Changed 2 files"},
        {E{"not_run", std::nullopt}, " \u00B7 didn't run the tests", "Finished \u00B7 didn't run the tests"},
        {E{"flaky", std::nullopt}, std::nullopt, "Finished"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(VondSessionWords::tail(c.evidence), c.tail);
        EXPECT_EQ(VondSessionWords::done(c.evidence), c.done);
    }
    auto at = [](double) { return std::string("14:05"); };
    using S = FrontierStop;
    EXPECT_EQ(VondSessionWords::stop(S{"usage_limit", 0}, at), "Usage limit reached, back at 14:05");
    EXPECT_EQ(VondSessionWords::stop(S{"usage_limit", std::nullopt}, at), "Usage limit reached");
    EXPECT_EQ(VondSessionWords::stop(S{"auth", std::nullopt}, at), "Signed out");
    EXPECT_EQ(VondSessionWords::stop(S{"host_crashed", std::nullopt}, at), "The app quit");
    EXPECT_EQ(VondSessionWords::stop(S{std::nullopt, std::nullopt}, at), "Stopped");
    EXPECT_EQ(VondSessionWords::knownStop(S{std::nullopt, std::nullopt}, at), std::nullopt);
    EXPECT_EQ(VondSessionWords::stop(std::nullopt, at), "Stopped");
    // A view drawn in Chinese words the stop in Chinese while the process stays English, and the other way round.
    EXPECT_EQ(VondSessionWords::stop(S{"usage_limit", 0}, at, true), "额度用完，14:05 恢复");
    EXPECT_EQ(VondSessionWords::stop(S{"network", std::nullopt}, at, true), "断网了");
    EXPECT_EQ(VondSessionWords::knownStop(S{"auth", std::nullopt}, at, true), std::optional<std::string>("登录失效"));
    {
        UILanguage::Override zh(true);
        EXPECT_EQ(VondSessionWords::stop(S{"auth", std::nullopt}, at, false), "Signed out");
    }
    {
        UILanguage::Override zh(true);
        EXPECT_EQ(VondSessionWords::tail(E{std::nullopt, 1}), " \u00B7 改了 1 个文件");
        EXPECT_EQ(VondSessionWords::stop(S{"usage_limit", 0}, at), "额度用完，14:05 恢复");
        EXPECT_EQ(VondSessionWords::stop(S{"weird", 0}, at), "停下了");
    }
}

// The routes of an open attempt: which host is asked, with which URL, and the line left behind.
TEST(SessionOpen, RoutesEachHostAndKeepsIdsOutOfTheURLsStructure) {
    LocalSessionsWorld w;
    std::vector<std::string> opened;
    auto& ws = ak::Workspace::shared();
    bool accept = true;
    for (const char* scheme : {"codex", "claude"})
        ws.registerScheme(scheme, [&](const std::string& url) {
            opened.push_back(url);
            return accept;
        });
    Json children = Json::array({sessionsTestSession("child", {{"agent", "claude"}, {"appId", "app-7"}})});
    w.list(sessionsTestList(
        Json::array({sessionsTestSession("codex-desk"),
                     sessionsTestSession("codex-inject", {{"nativeId", "t1/../x?y=1&z#f"}}),
                     sessionsTestSession("claude-app", {{"agent", "claude"}, {"appId", "a&session=evil"}}),
                     sessionsTestSession("claude-empty", {{"agent", "claude"}, {"appId", ""}}),
                     sessionsTestSession("claude-dots", {{"agent", "claude"}, {"appId", ".."}}),
                     sessionsTestSession("claude-dot", {{"agent", "claude"}, {"appId", "."}}),
                     sessionsTestSession("codex-dots", {{"nativeId", ".."}}),
                     sessionsTestSession("codex-dot", {{"nativeId", "."}}),
                     sessionsTestSession("codex-empty", {{"nativeId", ""}}),
                     sessionsTestSession("parent", {{"children", children}}),
                     sessionsTestSession("dup", {{"agent", "claude"}, {"appId", "first"}}),
                     sessionsTestSession("dup", {{"agent", "claude"}, {"appId", "second"}})}),
        w.nowMs()));
    struct Case {
        const char* id;
        bool ok;
        std::optional<std::string> url;
    } cases[] = {
        {"codex-desk", true, "codex://threads/n-codex-desk"},
        {"codex-inject", true, "codex://threads/t1%2F..%2Fx%3Fy%3D1%26z%23f"},
        {"claude-app", true, "claude://code/continue?session=a%26session%3Devil"},
        {"child", true, "claude://code/continue?session=app-7"},
        {"dup", true, "claude://code/continue?session=first"},
    };
    for (auto& c : cases) {
        opened.clear();
        EXPECT_EQ(w.open(c.id), c.ok) << c.id;
        ASSERT_EQ(opened.size(), 1u) << c.id;
        EXPECT_EQ(opened[0], *c.url) << c.id;
        EXPECT_FALSE(w.model.message.get()) << c.id;
    }
    // An empty id, "." or ".." would name no session but a step of the host's path: never handed to its scheme.
    // Claude's go to the terminal opener, Codex's to the live page (which takes no such id either).
    for (const char* id : {"claude-empty", "claude-dots", "claude-dot", "codex-dots", "codex-dot", "codex-empty"}) {
        opened.clear();
        EXPECT_EQ(w.open(id), false) << id;
        EXPECT_TRUE(opened.empty()) << id << " opened " << (opened.empty() ? "" : opened[0]);
        EXPECT_EQ(w.model.message.get(),
                  std::optional<std::string>(std::string(id).starts_with("claude")
                                                 ? "Couldn't identify a unique terminal window. Open this session in the terminal."
                                                 : "The live session page is unavailable. Please try again shortly."))
            << id;
    }
    accept = false;
    EXPECT_EQ(w.open("codex-desk"), false);
    EXPECT_EQ(w.model.message.get(),
              std::optional<std::string>("Could not locate this session's native window. Open it in its host."));
    EXPECT_FALSE(w.model.retryable.get());
    EXPECT_EQ(w.open("nobody"), false);
    EXPECT_EQ(w.model.message.get(),
              std::optional<std::string>("This session is outside the recent list. Open it in its host."));
}

// Terminal windows through the window list and accessibility of the stand-in desktop.
Json sessionsTerminalWorld(std::vector<std::pair<uint32_t, std::string>> titles, bool trusted = true) {
    Json windows = Json::array(), ax = Json::array();
    for (auto& [n, t] : titles) {
        windows.push_back({{"number", n}, {"pid", 700}, {"ownerName", "Terminal"}, {"layer", 0}, {"title", t}});
        ax.push_back({{"id", "w" + std::to_string(n)}, {"role", "AXWindow"}, {"title", t}, {"window", n},
                      {"actions", Json::array({"AXRaise"})}, {"settable", Json::array({"AXMinimized"})}});
    }
    return {{"apps", Json::array({{{"pid", 700}, {"bundleId", "com.apple.Terminal"}, {"name", "Terminal"}, {"windows", ax}},
                                  {{"pid", 800}, {"bundleId", "org.other.app"}, {"name", "Other"}}})},
            {"windows", windows},
            {"front", 800},
            {"permissions", {{"accessibility", trusted}}}};
}

TEST(SessionOpen, TerminalOpenerRaisesOnlyAUniqueWindow) {
    LocalSessionsWorld w;
    w.list(sessionsTestList(Json::array({sessionsTestSession("cli", {{"surface", "cli"}, {"title", "fix the parser"},
                                                                      {"cwd", "/work/mirravel"}}),
                                         sessionsTestSession("short", {{"surface", "cli"}, {"title", "zz"}, {"cwd", "/w/ab"}})}),
                            w.nowMs()));
    struct Case {
        const char* name;
        Json world;
        const char* id;
        bool ok;
    } cases[] = {
        {"one window holds the folder name", sessionsTerminalWorld({{11, "zsh — MIRRAVEL"}, {12, "zsh — other"}}), "cli", true},
        {"two windows hold it", sessionsTerminalWorld({{11, "mirravel 1"}, {12, "mirravel 2"}}), "cli", false},
        {"no window", sessionsTerminalWorld({{12, "other"}}), "cli", false},
        {"not trusted", sessionsTerminalWorld({{11, "mirravel"}}, false), "cli", false},
        {"names under three characters never match", sessionsTerminalWorld({{11, "ab zz"}}), "short", false},
    };
    for (auto& c : cases) {
        dk::Desktop::setShared(dk::localDesktop(c.world));
        EXPECT_EQ(w.open(c.id), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(w.model.note.get(),
                      std::optional<std::string>("Opened the matching terminal window; select its tab if needed."));
            EXPECT_FALSE(w.model.message.get());
            auto front = dk::Desktop::shared().frontmostApp();
            ASSERT_TRUE(front);
            EXPECT_EQ(front->pid, 700) << c.name;
        } else {
            EXPECT_EQ(w.model.message.get(),
                      std::optional<std::string>("Couldn't identify a unique terminal window. Open this session in the terminal."))
                << c.name;
        }
    }
    using C = SessionWindowFocus::Candidate;
    std::vector<C> candidates = {{1, 1, "Project Alpha"}, {1, 2, "beta"}};
    EXPECT_EQ(SessionWindowFocus::unique(candidates, {"alpha"}), (C{1, 1, "Project Alpha"}));
    EXPECT_EQ(SessionWindowFocus::unique(candidates, {"a", "bet"}), (C{1, 2, "beta"}));
    EXPECT_EQ(SessionWindowFocus::unique(candidates, {"pro", "bet"}), std::nullopt);
}

// The desktop goes away while the raise waits for the window to take the focus: the open fails with its line.
TEST(SessionOpen, ADesktopLostDuringTheFocusCheckIsAFailedOpen) {
    LocalSessionsWorld w;
    w.list(sessionsTestList(Json::array({sessionsTestSession("cli", {{"surface", "cli"}, {"title", "fix the parser"},
                                                                      {"cwd", "/work/mirravel"}})}),
                            w.nowMs()));
    // The terminal never tells its focused window, so the first look fails and the check waits.
    Json world = sessionsTerminalWorld({{11, "zsh — mirravel"}});
    world["apps"][0]["errors"] = {{"AXFocusedWindow", -25212}};
    dk::Desktop::setShared(dk::localDesktop(world));
    std::optional<bool> result;
    w.model.openConfirmed("cli", [&](bool ok) { result = ok; });
    ASSERT_FALSE(result) << "still checking";
    dk::Desktop::setShared(dk::connectDesktop(w.peers.runDir() + "/no-desktop.sock"));
    platform::loop::RunLoop::main().runUntil(
        [&] {
            if (!result) w.clock.advance(0.05);
            return result.has_value();
        },
        20);
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(w.model.message.get(),
              std::optional<std::string>("Couldn't identify a unique terminal window. Open this session in the terminal."));
}

// The line under the lists offers Retry only for a failure that can be retried, with an id to retry.
TEST(SessionOpen, TheResultLineOffersRetryOnlyForARetryableFailure) {
    LocalSessionsWorld w;
    w.list(sessionsTestList(Json::array(), w.nowMs()));
    platform::ui::Host host{platform::ui::view(VondOpenResult{&w.model})};
    auto retry = [&] {
        host.layout({340, 200});
        return bool(host.find(platform::ui::byId("open-result-retry")));
    };
    w.model.open("nobody");
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return w.model.message.get().has_value(); }, 20));
    EXPECT_EQ(w.model.lastOpened, std::optional<std::string>("nobody"));
    EXPECT_FALSE(w.model.retryable.get());
    EXPECT_FALSE(retry()) << "a session outside the list is not found again by retrying";
    EXPECT_TRUE(host.find(platform::ui::byId("open-result-error")));
    w.model.retryable.set(true);
    EXPECT_TRUE(retry()) << "a retryable failure of the last open";
    w.model.lastOpened.reset();
    w.model.retryable.set(false);
    w.model.retryable.set(true);
    EXPECT_FALSE(retry()) << "nothing to retry";
}

TEST(SessionOpen, CursorAsksTheServiceWithTheIdAfterTheOptionsEnd) {
    LocalSessionsWorld w;
    w.list(sessionsTestList(Json::array({sessionsTestSession("cur", {{"agent", "cursor"}, {"nativeId", "--help"}})}),
                            w.nowMs()));
    struct Case {
        const char* name;
        Json focus;
        bool ok;
        const char* message;
        size_t calls;
    } cases[] = {
        {"raised at once", Json::array({{{"ok", true}, {"raised", true}}}), true, nullptr, 1},
        {"not ok", Json::array({{{"ok", false}}}), false,
         "Could not locate the Cursor window. Update the Mirravel extension in setup, or open the chat in Cursor.", 1},
        {"ok but no window to raise", Json::array({{{"ok", true}, {"raised", false}}}), false,
         "The chat opened, but its window could not be brought forward. Check Cursor.", 1},
    };
    size_t seen = 0;
    for (auto& c : cases) {
        w.peers.scenario("ferrant", {{"sessions", {{"focus", c.focus}}}});
        pb::remove(w.peers.logPath("ferrant"));
        EXPECT_EQ(w.open("cur"), c.ok) << c.name;
        EXPECT_EQ(w.model.message.get(), c.message ? std::optional<std::string>(c.message) : std::nullopt) << c.name;
        auto calls = w.peers.calls("ferrant");
        ASSERT_EQ(calls.size(), c.calls) << c.name;
        EXPECT_EQ(calls[0]["args"], Json::array({"frontier-focus", "--", "--help"})) << c.name;
        seen += calls.size();
    }
    EXPECT_EQ(seen, 3u);
}

// The live page: a fresh status naming the page, a healthy /healthz, then the page in the browser.
struct SessionsLivePage {
    explicit SessionsLivePage(LocalSessionsWorld& w) : w(w) {
        auto node = NodeLocator::find();
        platform::loop::ProcessOptions o;
        o.executable = *node;
        o.args = {KernelPaths::ferrantScript(), "live-page"};
        o.env = NodeLocator::environment(*node);
        o.stdoutMode = platform::loop::OutputMode::null;
        o.stderrMode = platform::loop::OutputMode::null;
        pb::remove(w.peers.runDir() + "/status.json");
        EXPECT_TRUE(process.start(o));
        // Its own acknowledgement: the status file that names the port.
        platform::loop::RunLoop::main().runUntil([&] { return pb::exists(w.peers.runDir() + "/status.json"); }, 20);
    }
    ~SessionsLivePage() {
        process.kill();
        platform::loop::RunLoop::main().runUntil([&] { return !process.isRunning(); }, 10);
    }
    LocalSessionsWorld& w;
    platform::loop::Process process;
};

TEST(SessionOpen, LivePageOpensOnlyAfterAHealthyReply) {
    LocalSessionsWorld w;
    w.list(sessionsTestList(Json::array({sessionsTestSession("live", {{"surface", "exec"}, {"nativeId", "abc_123"}}),
                                         sessionsTestSession("odd", {{"surface", "exec"}, {"nativeId", "a/b"}})}),
                            w.nowMs()));
    struct Case {
        const char* name;
        Json page;
        bool ok;
    } cases[] = {
        {"healthy", Json::object(), true},
        {"another service", {{"service", "something-else"}}, false},
        {"another port", {{"portDelta", 1}}, false},
        {"not 200", {{"status", 503}}, false},
        {"no answer within 2 s", {{"delayMs", 4000}}, false},
    };
    for (auto& c : cases) {
        w.peers.scenario("ferrant", {{"sessions", {{"livePage", c.page}}}});
        SessionsLivePage page(w);
        ak::Workspace::shared().reset();
        EXPECT_EQ(w.open("live", 30), c.ok) << c.name;
        auto& records = ak::Workspace::shared().records();
        if (c.ok) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_TRUE(records[0].target.ends_with("/s/abc_123?lang=en")) << records[0].target;
            EXPECT_FALSE(w.model.message.get());
        } else {
            EXPECT_TRUE(records.empty()) << c.name;
            EXPECT_EQ(w.model.message.get(),
                      std::optional<std::string>("The live session page is unavailable. Please try again shortly."))
                << c.name;
            EXPECT_TRUE(w.model.retryable.get());
        }
    }
    // An id the page cannot take, and a status file 10 s old: no request at all.
    w.peers.scenario("ferrant", Json::object());
    pb::remove(w.peers.logPath("ferrant"));
    EXPECT_EQ(w.open("odd"), false);
    w.peers.writeFile("support/run/status.json",
                      pb::dump({{"livePage", {{"state", "ready"}, {"host", "127.0.0.1"}, {"port", 9}}}}));
    pb::setMTime(w.peers.runDir() + "/status.json", w.clock.now() - 10);
    EXPECT_EQ(w.open("live"), false);
    EXPECT_TRUE(w.peers.calls("ferrant").empty());
    EXPECT_TRUE(w.model.retryable.get());
    // nothingToOpen takes the retry away.
    w.model.lastOpened = "live";
    w.model.nothingToOpen();
    EXPECT_FALSE(w.model.retryable.get());
    EXPECT_FALSE(w.model.lastOpened);
}

}  // namespace
}  // namespace mv
