#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <functional>
#include <thread>

#include "main/Questions/AgentWindow.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/desktop/Desktop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"
#include "tests/support/ListsDesktop.hpp"

namespace mv {
namespace {

using namespace qtest;
namespace ak = platform::appkit;
namespace desk = platform::desktop;

Json agentWindowBounds(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

// Terminal (pid 1), Claude (2), Cursor (3, hidden unless shown), VS Code (4), and the windows given.
// A vector, not a Json: a braced list of one window would otherwise be taken as that window itself.
Json agentWindowWorld(std::vector<Json> windows, bool cursorHidden = false) {
    return Json{{"apps", Json::array({Json{{"pid", 1}, {"bundleId", "com.apple.Terminal"}},
                                      Json{{"pid", 2}, {"bundleId", "com.anthropic.claudefordesktop"}},
                                      Json{{"pid", 3}, {"bundleId", "com.todesktop.230313mzl4w4u92"}, {"hidden", cursorHidden}},
                                      Json{{"pid", 4}, {"bundleId", "com.microsoft.VSCode"}}})},
                {"windows", Json(std::move(windows))}};
}
Json agentWindowWin(int pid, const char* title, Json bounds, bool onScreen = true) {
    Json w = {{"number", pid * 100 + static_cast<int>(bounds["x"].get<double>())}, {"pid", pid}, {"layer", 0},
              {"bounds", std::move(bounds)}, {"onScreen", onScreen}};
    if (title) w["title"] = title;
    return w;
}

struct AgentWindowTest : ::testing::Test {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    void SetUp() override {
        ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900})});
        AgentWindow::elsewhere().clear();
    }
    std::unique_ptr<desk::Desktop::Subscription> watch;
    void TearDown() override {
        watch.reset();
        desk::Desktop::setShared(nullptr);
        AgentWindow::elsewhere().clear();
    }
    void world(Json w) { desk::Desktop::setShared(desk::localDesktop(w)); }
    // A desktop whose lists are followed, as the question panels follow them: finds are kept between its
    // announcements.
    void followed(Json w) {
        watch.reset();
        world(std::move(w));
        watch = desk::Desktop::shared().watchLists([] {});
        ASSERT_TRUE(desk::Desktop::shared().listEpoch());
    }
    void set(const char* key, Json value) {
        ASSERT_TRUE(desk::Desktop::shared().call("test.set", Json{{"key", key}, {"value", std::move(value)}}));
    }
    QuestionModel::Question ask(const char* agent, std::optional<const char*> surface, std::optional<const char*> cwd,
                                std::optional<const char*> title = std::nullopt, const char* id = "q") {
        Json j = with(question(id), "agent", agent);
        if (surface) j["surface"] = *surface;
        if (cwd) j["cwd"] = *cwd;
        if (title) j["title"] = *title;
        return decoded(j);
    }
};

TEST_F(AgentWindowTest, ApplicationsByAgentAndSurface) {
    auto [cli, cliMatch] = AgentWindow::apps("claude", std::string("cli"));
    EXPECT_EQ(cli.size(), 9u);
    EXPECT_EQ(cli.front(), "com.apple.Terminal");
    EXPECT_TRUE(cliMatch);
    EXPECT_EQ(AgentWindow::apps("claude", std::nullopt).first, std::vector<std::string>{"com.anthropic.claudefordesktop"});
    EXPECT_TRUE(AgentWindow::apps("codex", std::string("exec")).second);
    EXPECT_EQ(AgentWindow::apps("codex", std::string("vscode")).first,
              (std::vector<std::string>{"com.todesktop.230313mzl4w4u92", "com.microsoft.VSCode"}));
    EXPECT_EQ(AgentWindow::apps("codex", std::string("desktop")).first, std::vector<std::string>{"com.openai.codex"});
    EXPECT_FALSE(AgentWindow::apps("cursor", std::nullopt).second);
    EXPECT_TRUE(AgentWindow::apps("gemini", std::string("cli")).first.empty());
}

TEST_F(AgentWindowTest, TitleHintsPickTheWindow) {
    world(agentWindowWorld({agentWindowWin(1, "zsh — other", agentWindowBounds(10, 40, 800, 500)),
                            agentWindowWin(1, "~/Shop — claude", agentWindowBounds(100, 50, 800, 600)),
                            agentWindowWin(2, "tiny", agentWindowBounds(0, 0, 319, 600)),
                            agentWindowWin(2, "Claude", agentWindowBounds(200, 100, 900, 700)),
                            agentWindowWin(4, "Fix login — shop", agentWindowBounds(300, 80, 700, 500))}));
    auto found = AgentWindow::find(ask("claude", "cli", "/src/shop"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->frame, (ak::Rect{100, 250, 800, 600}));   // flipped against the 900 pt primary screen
    EXPECT_EQ(found->bundle, "com.apple.Terminal");
    EXPECT_TRUE(found->here);

    EXPECT_FALSE(AgentWindow::find(ask("claude", "cli", "/src/nothing")));   // terminals need a title match
    EXPECT_FALSE(AgentWindow::find(ask("claude", "cli", "/")));              // one-character hint: no hint at all
    auto byTitle = AgentWindow::find(ask("codex", "vscode", std::nullopt, "fix LOGIN"));
    ASSERT_TRUE(byTitle);
    EXPECT_EQ(byTitle->bundle, "com.microsoft.VSCode");
    auto desktop = AgentWindow::find(ask("claude", std::nullopt, "/src/elsewhere"));
    ASSERT_TRUE(desktop);   // the desktop app's frontmost qualifying window: not the 319 pt one
    EXPECT_EQ(desktop->frame.width, 900);
    EXPECT_FALSE(AgentWindow::find(ask("gemini", "cli", "/src/shop")));
}

// Folders and titles of megabytes: only the folder's last part and a bounded head of each title are compared.
TEST_F(AgentWindowTest, HugeFoldersAndTitlesAreComparedByABoundedPart) {
    const std::string huge(8u << 20, 'x');
    const std::string longTitle = "~/Shop — claude " + huge;
    const std::string endsInShop = huge + " shop";
    // The first window names the folder only past the part that is searched.
    world(agentWindowWorld({agentWindowWin(1, endsInShop.c_str(), agentWindowBounds(10, 40, 800, 500)),
                            agentWindowWin(1, longTitle.c_str(), agentWindowBounds(100, 50, 800, 600))}));
    struct Case { const char* name; std::string cwd; bool found; };
    const std::vector<Case> cases = {
        {"a deep path ending in the folder", "/" + huge + "/shop", true},
        {"a trailing slash", "/" + huge + "/shop/", true},
        {"a folder name of megabytes", "/src/" + std::string(8u << 20, 'y'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentWindow::elsewhere().clear();
        auto found = AgentWindow::find(ask("claude", "cli", c.cwd.c_str()));
        ASSERT_EQ(found.has_value(), c.found);
        if (found) EXPECT_EQ(found->frame, (ak::Rect{100, 250, 800, 600})) << "the title's head names it";
    }
}

// A desktop of a thousand terminal windows: a search looks at the frontmost ones only, so the pass is bounded
// however many windows the desktop lists.
TEST_F(AgentWindowTest, ASearchLooksAtABoundedNumberOfWindows) {
    struct Case { const char* name; size_t at; bool found; };
    const std::vector<Case> cases = {
        {"the last window looked at", AgentWindow::kSearchedWindows - 1, true},
        {"the first window past them", AgentWindow::kSearchedWindows, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Json> windows;
        for (size_t i = 0; i < 1000; ++i) {
            Json w = agentWindowWin(1, i == c.at ? "~/Shop — claude" : "zsh", agentWindowBounds(10, 40, 800, 500));
            w["number"] = static_cast<int>(i + 1);
            windows.push_back(std::move(w));
        }
        world(agentWindowWorld(std::move(windows)));
        AgentWindow::elsewhere().clear();
        EXPECT_EQ(AgentWindow::find(ask("claude", "cli", "/src/shop")).has_value(), c.found);
    }
}

TEST_F(AgentWindowTest, WindowsThatNeverQualify) {
    Json transparent = agentWindowWin(2, "Claude", agentWindowBounds(0, 0, 900, 700));
    transparent["alpha"] = 0;
    Json raised = agentWindowWin(2, "Claude", agentWindowBounds(50, 0, 900, 700));
    raised["layer"] = 3;
    Json nameless = agentWindowWin(2, nullptr, agentWindowBounds(60, 0, 900, 700));
    world(agentWindowWorld({transparent, raised, nameless}));
    auto found = AgentWindow::find(ask("claude", std::nullopt, std::nullopt, "Claude"));
    ASSERT_TRUE(found);   // only the nameless one is left, taken as the frontmost
    EXPECT_EQ(found->frame.x, 60);
    world(agentWindowWorld({agentWindowWin(3, "mirravel", agentWindowBounds(0, 0, 900, 700))}, true));
    EXPECT_FALSE(AgentWindow::find(ask("cursor", std::nullopt, "/x/mirravel")));   // hidden application
}

TEST_F(AgentWindowTest, OffScreenResultsAreRememberedForTwoSeconds) {
    world(agentWindowWorld({agentWindowWin(2, "Claude", agentWindowBounds(100, 100, 900, 700), false)}));
    auto q = ask("claude", std::nullopt, std::nullopt);
    auto first = AgentWindow::find(q);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->here);
    world(agentWindowWorld({agentWindowWin(2, "Claude", agentWindowBounds(300, 100, 900, 700), false)}));
    clock.advance(1.9);
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 100);   // from the memo, no second search
    clock.advance(0.2);
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 300);
    world(agentWindowWorld({agentWindowWin(2, "Claude", agentWindowBounds(400, 100, 900, 700), true)}));
    auto here = AgentWindow::find(q);
    EXPECT_TRUE(here->here);
    EXPECT_EQ(AgentWindow::elsewhere().count("q"), 0u);

    world(agentWindowWorld({}));
    for (int i = 0; i < 33; ++i) AgentWindow::find(ask("claude", std::nullopt, std::nullopt, std::nullopt, ("m" + std::to_string(i)).c_str()));
    EXPECT_EQ(AgentWindow::elsewhere().size(), 33u);
    AgentWindow::find(ask("claude", std::nullopt, std::nullopt, std::nullopt, "one-more"));
    EXPECT_EQ(AgentWindow::elsewhere().size(), 1u);   // emptied whole, then the new entry
}

// Terminal's window naming the shop, another naming a second folder further back, and Claude's and VS Code's.
std::vector<Json> keptFindWindows(double shopX = 100, const char* shopTitle = "~/Shop — claude", bool shopOnScreen = true) {
    return {agentWindowWin(1, shopTitle, agentWindowBounds(shopX, 50, 800, 600), shopOnScreen),
            agentWindowWin(1, "~/other — claude", agentWindowBounds(250, 60, 800, 600)),
            agentWindowWin(2, "Claude", agentWindowBounds(200, 100, 900, 700)),
            agentWindowWin(4, "Fix login — store", agentWindowBounds(300, 80, 700, 500))};
}

// Between the desktop's announcements a find reads and searches nothing again; whatever the desktop announces
// (a move, a hidden application, a title, another space) is in the very next find, and a change of screens,
// which the desktop's lists do not show, is too.
TEST_F(AgentWindowTest, AKeptFindFollowsEveryChangeTheDesktopAnnounces) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::optional<ak::Rect> frame;
        bool here;
    };
    const std::vector<Case> cases = {
        {"nothing changes", [] {}, ak::Rect{100, 250, 800, 600}, true},
        {"the window moves", [&] { set("windows", Json(keptFindWindows(300))); }, ak::Rect{300, 250, 800, 600}, true},
        {"the application hides",
         [&] { desk::Desktop::shared().call("test.app", Json{{"pid", 1}, {"set", Json{{"hidden", true}}}}); },
         std::nullopt, false},
        {"the title no longer names the folder", [&] { set("windows", Json(keptFindWindows(100, "zsh"))); },
         std::nullopt, false},
        {"the window goes to another space", [&] { set("windows", Json(keptFindWindows(100, "~/Shop — claude", false))); },
         ak::Rect{100, 250, 800, 600}, false},
        {"the screens change", [] { ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 1000})}); },
         ak::Rect{100, 350, 800, 600}, true},
    };
    const auto q = ask("claude", "cli", "/src/shop");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900})});
        AgentWindow::elsewhere().clear();
        followed(agentWindowWorld(keptFindWindows()));
        ASSERT_EQ(AgentWindow::find(q)->frame, (ak::Rect{100, 250, 800, 600}));
        int reads = AgentWindow::reads();
        ASSERT_EQ(AgentWindow::find(q)->frame, (ak::Rect{100, 250, 800, 600}));
        EXPECT_EQ(AgentWindow::reads(), reads) << "nothing announced: the find is kept";
        c.change();
        auto found = AgentWindow::find(q);
        ASSERT_EQ(found.has_value(), c.frame.has_value());
        if (!found) continue;
        EXPECT_EQ(found->frame, *c.frame);
        EXPECT_EQ(found->here, c.here);
        EXPECT_EQ(found->bundle, "com.apple.Terminal");
    }
}

// A find is kept for the question as it asks: the same question id naming another folder, title, agent or
// surface searches again, with the desktop unchanged.
TEST_F(AgentWindowTest, AKeptFindIsForTheQuestionAsItAsks) {
    followed(agentWindowWorld(keptFindWindows()));
    struct Case {
        const char* name;
        QuestionModel::Question q;
        std::optional<double> x;
        const char* bundle;
    };
    const std::vector<Case> cases = {
        {"the shop's folder", ask("claude", "cli", "/src/shop"), 100, "com.apple.Terminal"},
        {"another folder", ask("claude", "cli", "/src/other"), 250, "com.apple.Terminal"},
        {"no folder, a title", ask("claude", "cli", std::nullopt, "other"), 250, "com.apple.Terminal"},
        {"another title", ask("claude", "cli", std::nullopt, "shop"), 100, "com.apple.Terminal"},
        {"a title naming nothing", ask("claude", "cli", std::nullopt, "nowhere"), std::nullopt, ""},
        {"another surface", ask("claude", std::nullopt, std::nullopt, "nowhere"), 200, "com.anthropic.claudefordesktop"},
        {"another agent", ask("codex", "vscode", std::nullopt, "fix login"), 300, "com.microsoft.VSCode"},
        {"back to the first", ask("claude", "cli", "/src/shop"), 100, "com.apple.Terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = AgentWindow::find(c.q);
        ASSERT_EQ(found.has_value(), c.x.has_value());
        if (!found) continue;
        EXPECT_EQ(found->frame.x, *c.x);
        EXPECT_EQ(found->bundle, c.bundle);
    }
}

// The memo of an off-screen search keeps its timing when the search itself is kept: an expired memo is taken
// again at that moment, and holds for two seconds from then, over what the desktop announces meanwhile.
TEST_F(AgentWindowTest, TheOffScreenMemoKeepsItsTimingOverAKeptSearch) {
    followed(agentWindowWorld({agentWindowWin(2, "Claude", agentWindowBounds(100, 100, 900, 700), false)}));
    auto q = ask("claude", std::nullopt, std::nullopt);
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 100);
    clock.advance(2.1);
    int reads = AgentWindow::reads();
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 100);   // the memo taken again at 2.1 s
    EXPECT_EQ(AgentWindow::reads(), reads);
    set("windows", Json::array({agentWindowWin(2, "Claude", agentWindowBounds(300, 100, 900, 700), false)}));
    clock.advance(1.9);
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 100) << "the memo from 2.1 s holds for two seconds";
    clock.advance(0.2);
    EXPECT_EQ(AgentWindow::find(q)->frame.x, 300);
    set("windows", Json::array({agentWindowWin(2, "Claude", agentWindowBounds(400, 100, 900, 700), true)}));
    EXPECT_TRUE(AgentWindow::find(q)->here) << "on screen again: seen at once, whatever the memo holds";
}

// A desktop that goes away is no find at the next look, never the find kept from before, and never a failure that
// could end the process.
TEST_F(AgentWindowTest, ALostDesktopIsAnErrorNotAKeptFind) {
    testing_desktop::DesktopWorld desktop(agentWindowWorld(keptFindWindows()));
    desk::Desktop::setShared(desk::connectDesktop(desktop.socket()));
    watch = desk::Desktop::shared().watchLists([] {});
    for (int i = 0; i < 2000 && !desk::Desktop::shared().listEpoch(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(desk::Desktop::shared().listEpoch());
    const auto q = ask("claude", "cli", "/src/shop");
    ASSERT_TRUE(AgentWindow::find(q));
    const int reads = AgentWindow::reads();
    ASSERT_TRUE(AgentWindow::find(q));
    ASSERT_EQ(AgentWindow::reads(), reads);
    desktop.kill();
    std::optional<decltype(AgentWindow::find(q))> after;
    EXPECT_NO_THROW(after = AgentWindow::find(q));
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after) << "the lists could not be read: no window, not the one kept from before";
}

// A list the desktop could not give is no find to keep or remember: the next find reads again and finds the window.
TEST_F(AgentWindowTest, AFailedListReadIsNoKeptFind) {
    auto local = desk::localDesktop(agentWindowWorld(keptFindWindows()));
    auto answer = [](const std::optional<Json>& result) {
        return platform::base::dump(Json{{"ok", true}, {"result", result.value_or(Json())}});
    };
    const std::string refused = R"({"ok":false,"error":"busy"})";
    const std::string apps = answer(local->call("apps.list", Json::object()));
    const std::string windows = answer(local->call("windows.list", Json{{"onScreenOnly", true}, {"excludeDesktop", true}}));
    const struct {
        const char* what;
        std::vector<std::string> apps, windows;
    } cases[] = {
        {"the applications", {refused, apps}, {windows}},
        {"the windows, on screen and off", {apps}, {refused, refused, windows}},
    };
    const auto q = ask("claude", "cli", "/src/shop");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgentWindow::elsewhere().clear();
        testing_desktop::ListsDesktop fake({{"apps.list", c.apps}, {"windows.list", c.windows}});
        desk::Desktop::setShared(desk::connectDesktop(fake.socket()));
        watch = desk::Desktop::shared().watchLists([] {});
        for (int i = 0; i < 2000 && !desk::Desktop::shared().listEpoch(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto epoch = desk::Desktop::shared().listEpoch();
        ASSERT_TRUE(epoch);
        EXPECT_FALSE(AgentWindow::find(q));
        auto found = AgentWindow::find(q);
        EXPECT_TRUE(found) << "the failure was kept";
        if (found) {
            EXPECT_EQ(found->frame, (ak::Rect{100, 250, 800, 600}));
            EXPECT_TRUE(found->here);
        }
        EXPECT_EQ(desk::Desktop::shared().listEpoch(), epoch) << "no announcement came in between";
        watch.reset();
        desk::Desktop::setShared(nullptr);
    }
}

}  // namespace
}  // namespace mv
