#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/Files.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/ItemProvider.hpp"
#include "main/Captures/VondDrop.hpp"
#include "main/Shell/FrontierPanel.hpp"
#include "platform/ui/Host.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace pb = platform::base;

constexpr uint32_t kPanelMods = 0x1900;

struct FrontierPanelWorld {
    FrontierPanelWorld() {
        for (auto key : {"floatOpen", "floatDragged", "floatTopLeft"}) pb::Defaults::standard().remove(key);
        t::setScreens({ak::Screen::make({0, 0, 1440, 900})});
        t::addApplication("com.example.editor", "Editor", 4242);
        t::activateApplication("com.example.editor");
    }
    ~FrontierPanelWorld() {
        panel.stop();
        for (auto key : {"floatOpen", "floatDragged", "floatTopLeft"}) pb::Defaults::standard().remove(key);
    }
    std::optional<std::string> front() {
        auto f = ak::Workspace::shared().frontmostApplication();
        return f ? std::optional(f->bundleIdentifier) : std::nullopt;
    }
    t::Stage stage;
    testkit::PeerWorld peers;
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    FrontierPanel panel;
};

TEST(FrontierPanel, HotKeysShowHideAndHandTheKeyboardBack) {
    FrontierPanelWorld w;
    w.panel.anchor = [] { return std::optional<ak::Rect>(ak::Rect{700, 875, 24, 22}); };
    w.panel.start([](const std::string&) {});
    EXPECT_FALSE(w.panel.isVisible()) << "an unpinned float starts hidden";
    EXPECT_EQ(t::pressHotKey(3, kPanelMods), 0);
    ASSERT_TRUE(w.panel.isVisible());
    EXPECT_FALSE(w.panel.window->isKeyWindow()) << "F does not take the keyboard";
    auto f = w.panel.window->frame();
    EXPECT_DOUBLE_EQ(f.midX(), 712) << "dropped from the mark's middle";
    EXPECT_DOUBLE_EQ(f.maxY(), 875 - 6);
    EXPECT_EQ(t::pressHotKey(3, kPanelMods), 0);
    EXPECT_FALSE(w.panel.isVisible());

    EXPECT_EQ(t::pressHotKey(49, kPanelMods), 0);
    EXPECT_TRUE(w.panel.isVisible());
    EXPECT_TRUE(w.panel.window->isKeyWindow());
    EXPECT_EQ(w.panel.bar().focusRequest.get(), 1);
    EXPECT_EQ(t::pressHotKey(49, kPanelMods), 0);
    EXPECT_FALSE(w.panel.isVisible());
    EXPECT_EQ(w.front(), std::optional<std::string>("com.example.editor")) << "the keyboard goes back";
}

// ⌃⌥⌘Space pressed by a person at the desktop, another application in front: the float opens with the cursor
// in its line, and is on the desktop's screen.
TEST(FrontierPanel, TheLineKeyPressedAtTheDesktopOpensTheFloatWithTheCursorInItsLine) {
    FrontierPanelWorld w;
    using pb::Json;
    testing_desktop::DesktopWorld desktop(Json{
        {"apps", Json::array({Json{{"pid", 4242}, {"bundleId", "com.example.editor"}, {"name", "Editor"}}})},
        {"front", 4242},
        {"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}},
                                      {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 1440}, {"height", 875}}}, {"scale", 2}}})}});
    auto& server = ak::WindowServer::shared();
    server.start(&desktop.client());
    w.panel.start([](const std::string&) {});
    platform::loop::RunLoop::main().drain();
    server.commit();
    ASSERT_FALSE(w.panel.isVisible());
    const std::string home = w.peers.path("home");
    pb::makeDirs(home);
    const std::string cmd = "MIRRAVEL_DESKTOP='" + desktop.socket() + "' timeout -s KILL 60 '" + std::string(MV_BINARY_DIR) +
                            "/tools/desk' key ctrl+alt+cmd+space >'" + home + "/desk.out' 2>'" + home + "/desk.err'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << pb::readFile(home + "/desk.err").value_or("");
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return w.panel.isVisible(); }, 30));
    EXPECT_TRUE(w.panel.window->isKeyWindow());
    EXPECT_EQ(w.panel.bar().focusRequest.get(), 1) << "the cursor is in the line";
    server.commit();
    auto number = server.numberOf(*w.panel.window);
    ASSERT_TRUE(number);
    bool listed = false;
    auto windows = desktop.client().windowList(platform::desktop::WindowListOptions{});
    ASSERT_TRUE(windows);
    for (const auto& win : *windows) listed = listed || win.number == *number;
    EXPECT_TRUE(listed) << "the float is on the desktop's screen";
    server.stop();
}

TEST(FrontierPanel, EscapeCancelsOneStepThenCloses) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    w.panel.focusLine(false);
    w.panel.bar().setText("draft");
    t::pressKey("escape");
    EXPECT_TRUE(w.panel.isVisible()) << "the bar had something to cancel";
    EXPECT_EQ(w.panel.bar().capture.draft.get().text, "");
    t::pressKey("escape");
    EXPECT_FALSE(w.panel.isVisible());
    EXPECT_EQ(pb::Defaults::standard().boolean("floatOpen"), false);
}

TEST(FrontierPanel, OutsideClicksCloseAnUnpinnedFloatOnly) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    w.panel.show(std::nullopt);
    ASSERT_TRUE(w.panel.isVisible());
    t::click({10, 10});   // another application's part of the screen
    EXPECT_FALSE(w.panel.isVisible());

    // Pinned by dragging: clicks elsewhere and Space changes leave it, and a restart reopens it.
    w.panel.show(std::nullopt);
    pb::Defaults::standard().setBool("floatDragged", true);
    w.clock.advance(6);
    w.panel.windowDidMove(*w.panel.window);
    auto saved = pb::Defaults::standard().array("floatTopLeft");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 2u);
    w.panel.hide(false);
    w.panel.show(std::nullopt);
    t::click({10, 10});
    t::switchToSpace(2);
    EXPECT_TRUE(w.panel.isVisible());
    w.panel.unpin();
    EXPECT_FALSE(w.panel.isVisible());
    EXPECT_FALSE(pb::Defaults::standard().array("floatTopLeft"));
}

TEST(FrontierPanel, PlacesAtTheSavedCornerOnlyInsideAScreen) {
    FrontierPanelWorld w;
    struct Case {
        double x, y;
        bool saved;
    } cases[] = {{100, 500, true}, {1439.9, 800, true}, {1440, 800, false}, {100, 900 - 25, false}, {-5, 400, false}};
    for (auto& c : cases) {
        pb::Defaults::standard().set("floatTopLeft", pb::DefaultsValue::array(pb::Json::array({c.x, c.y})));
        w.panel.place(false);
        auto f = w.panel.window->frame();
        if (c.saved) {
            EXPECT_DOUBLE_EQ(f.minX(), c.x);
            EXPECT_DOUBLE_EQ(f.maxY(), c.y);
        } else {
            EXPECT_DOUBLE_EQ(f.minX(), 1440 - 340 - (64 + 28) - 12) << c.x << "," << c.y;
            EXPECT_DOUBLE_EQ(f.maxY(), 900 - 25 - 8);
        }
    }
    EXPECT_DOUBLE_EQ(FrontierPanel::bodyLimit(600), 340);
    EXPECT_DOUBLE_EQ(FrontierPanel::bodyLimit(350), 140);
    EXPECT_DOUBLE_EQ(FrontierPanel::bodyLimit(2000), 560);
    EXPECT_DOUBLE_EQ(FrontierPanel::bodyLimit(std::nullopt), 540);
}

TEST(FrontierPanel, TheFloatShowsItsContentSizedToItAndTakesTypingWhileKey) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    ASSERT_TRUE(w.panel.host);
    EXPECT_EQ(w.panel.window->contentView(), w.panel.host.get());
    EXPECT_EQ(w.panel.window->className(), "FloatWindow");
    auto& tree = w.panel.host->host();
    int polls = w.panel.model.polls;
    w.clock.advance(10);
    EXPECT_EQ(w.panel.model.polls, polls) << "a hidden float reads no session list";
    w.panel.show(std::nullopt);
    tree.update();
    EXPECT_TRUE(tree.find(platform::ui::byId("float-lists"))) << "the float's content under the status item";
    EXPECT_TRUE(tree.find(platform::ui::byId("command-line")));
    auto before = w.panel.window->frame();
    EXPECT_DOUBLE_EQ(before.maxY(), 900 - 25 - 8) << "at its default place under the menu bar";
    EXPECT_DOUBLE_EQ(w.panel.window->contentSize().width, 340);
    EXPECT_DOUBLE_EQ(w.panel.window->contentSize().height, w.panel.host->fittingSize().height) << "as tall as its content";

    // More sessions make the content taller: the window follows and keeps its top edge.
    FrontierSnapshot snap{w.clock.now() * 1000, {}};
    for (int i = 0; i < 6; ++i)
        snap.sessions.push_back({"codex:s" + std::to_string(i), "codex", "running", "Session " + std::to_string(i),
                                 w.clock.now() * 1000 - i, {}});
    w.panel.model.snapshot.set(snap);
    w.panel.model.now.set(w.clock.now());
    // The window follows at the end of the turn, as a person sees it.
    platform::loop::RunLoop::main().drain();
    auto after = w.panel.window->frame();
    EXPECT_GT(after.height, before.height);
    EXPECT_DOUBLE_EQ(after.maxY(), before.maxY());
    EXPECT_DOUBLE_EQ(w.panel.window->contentSize().height, w.panel.host->fittingSize().height);

    // Shown but not key: keys do not reach it.
    EXPECT_FALSE(w.panel.window->isKeyWindow());
    EXPECT_FALSE(t::typeText(*w.panel.window, "no"));
    EXPECT_EQ(w.panel.bar().capture.draft.get().text, "");
    // Control-option-command-Space: the float is key and its line takes what is typed.
    w.panel.hide(false);
    EXPECT_EQ(t::pressHotKey(49, kPanelMods), 0);
    ASSERT_TRUE(w.panel.window->isKeyWindow());
    tree.update();
    EXPECT_EQ(tree.focusedTextField().identifier(), "command-line");
    ASSERT_TRUE(t::typeText(*w.panel.window, "fix"));
    EXPECT_EQ(w.panel.bar().capture.draft.get().text, "fix");
    t::pressKey("escape");
    EXPECT_EQ(w.panel.bar().capture.draft.get().text, "") << "Escape first clears the line";
    EXPECT_TRUE(w.panel.isVisible());
    EXPECT_TRUE(w.panel.window->isKeyWindow());
    t::pressKey("escape");
    EXPECT_FALSE(w.panel.isVisible()) << "text: '" << w.panel.bar().capture.draft.get().text << "' key "
                                      << w.panel.window->isKeyWindow();
    EXPECT_EQ(w.front(), std::optional<std::string>("com.example.editor")) << "the keyboard goes back";
    // A click elsewhere closes it too.
    w.panel.show(std::nullopt);
    t::click({10, 10});
    EXPECT_FALSE(w.panel.isVisible());
}

// The mark at the menu bar's right end: the float stays whole on the screen, also as its content grows.
TEST(FrontierPanel, DroppedFromAMarkAtTheRightEdgeItStaysOnTheScreen) {
    FrontierPanelWorld w;
    w.panel.anchor = [] { return std::optional<ak::Rect>(ak::Rect{1410, 875, 24, 22}); };
    w.panel.start([](const std::string&) {});
    EXPECT_EQ(t::pressHotKey(3, kPanelMods), 0);
    ASSERT_TRUE(w.panel.isVisible());
    auto inside = [&] {
        auto f = w.panel.window->frame();
        auto v = ak::Screen::main()->visibleFrame;
        return f.minX() >= v.minX() && f.maxX() <= v.maxX() && f.minY() >= v.minY() && f.maxY() <= v.maxY();
    };
    EXPECT_TRUE(inside());
    FrontierSnapshot snap{w.clock.now() * 1000, {}};
    for (int i = 0; i < 6; ++i)
        snap.sessions.push_back({"codex:s" + std::to_string(i), "codex", "running", "Session " + std::to_string(i),
                                 w.clock.now() * 1000 - i, {}});
    w.panel.model.snapshot.set(snap);
    w.panel.model.now.set(w.clock.now());
    w.panel.host->host().update();
    EXPECT_TRUE(inside());
}

// Another application's drag over the float's session rows, through the application stand-in.
TEST(FrontierPanel, ADragFromAnotherApplicationLandsOnASessionRow) {
    using pb::Json;
    FrontierPanelWorld w;
    w.peers.writeFile("support/run/frontier.json",
                      pb::dump(Json{{"at", w.clock.now() * 1000}, {"contentStatus", "ok"}, {"sourceErrors", Json::array()},
                                    {"sessions", Json::array({Json{{"id", "codex:a"}, {"nativeId", "a"}, {"agent", "codex"},
                                                                   {"surface", "desktop"}, {"title", "Fix the build"},
                                                                   {"state", "running"}, {"lastActiveMs", w.clock.now() * 1000},
                                                                   {"revision", "1"}, {"children", Json::array()}}})},
                                    {"tasks", Json::array()}}));
    w.panel.anchor = [] { return std::optional<ak::Rect>(ak::Rect{700, 875, 24, 22}); };
    w.panel.start([](const std::string&) {});
    ASSERT_EQ(t::pressHotKey(3, kPanelMods), 0);
    ASSERT_TRUE(w.panel.isVisible());
    auto& drops = VondDrop::shared();
    drops.receipts.set({});
    auto row = t::screenPointOf(*w.panel.window, platform::ui::byId("session-row-codex:a"));
    ASSERT_TRUE(row) << "the row is on the float";
    const std::vector<platform::ui::ItemProvider> text{platform::ui::ItemProvider::text("see the failing test")};

    EXPECT_FALSE(t::dragTo({10, 10}, text)) << "beside the float: another application's part of the screen";
    EXPECT_TRUE(t::dragTo(*row, text));
    EXPECT_EQ(drops.targeted.get(), std::optional<std::string>("codex:a"));
    t::dragAway();
    EXPECT_EQ(drops.targeted.get(), std::nullopt);
    EXPECT_EQ(w.front(), std::optional<std::string>("com.example.editor")) << "a drag activates nothing";

    ASSERT_TRUE(t::dropAt(*row, text));
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return drops.receipts.get().count("codex:a") > 0; }, 30));
    auto r = drops.receipts.get().at("codex:a");
    ASSERT_TRUE(r.task);
    auto request = pb::parse(pb::readFile(VondDrop::inboxDir() + "/" + *r.task + ".json").value_or(""));
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["body"], "see the failing test");
    EXPECT_EQ((*request)["target"], (Json{{"kind", "codex"}, {"sessionId", "a"}}));
    drops.receipts.set({});
}

}  // namespace
}  // namespace mv
namespace mv {
namespace {
// Forty sessions to wait for: the float stays on the screen, and Tab brings each chosen one into view.
TEST(FrontierPanel, AWaitPickerOfManySessionsStaysOnTheScreenAndShowsTheChosenOne) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    FrontierSnapshot snap{w.clock.now() * 1000, {}};
    for (int i = 0; i < 40; ++i) {
        FrontierSession s{"codex:s" + std::to_string(i), "codex", "running", "Session " + std::to_string(i), w.clock.now() * 1000 - i, {}};
        s.surface = "desktop";
        s.nativeId = "n" + std::to_string(i);
        snap.sessions.push_back(s);
    }
    w.panel.model.snapshot.set(snap);
    w.panel.model.now.set(w.clock.now());
    EXPECT_EQ(t::pressHotKey(49, kPanelMods), 0);
    auto& tree = w.panel.host->host();
    ASSERT_TRUE(t::typeText(*w.panel.window, "later"));
    ASSERT_EQ(w.panel.bar().capture.draft.get().text, "later");
    auto v = ak::Screen::main()->visibleFrame;
    auto shown = [&](const std::string& id) {
        tree.update();
        auto f = w.panel.window->frame();
        EXPECT_TRUE(f.minY() >= v.minY() && f.maxY() <= v.maxY()) << "the float on the screen: " << f.minY() << ".." << f.maxY();
        auto rows = tree.find(platform::ui::byId("wait-rows")).frame();
        auto row = tree.find(platform::ui::byId(id)).frame();
        EXPECT_TRUE(row.y >= rows.y - 0.5 && row.maxY() <= rows.maxY() + 0.5) << id << " in view";
        EXPECT_TRUE(t::screenPointOf(*w.panel.window, platform::ui::byId("command-line"))) << "the line stays";
    };
    for (int k = 0; k < 39; ++k) ASSERT_TRUE(t::pressKey(*w.panel.window, "tab"));
    EXPECT_EQ(w.panel.bar().waitTarget.get(), std::optional<std::string>("codex:s38"));
    shown("wait-row-codex:s38");
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(t::pressKey(*w.panel.window, "tab"));
    EXPECT_EQ(w.panel.bar().waitTarget.get(), std::optional<std::string>("codex:s0")) << "past the last, the line, then the first";
    shown("wait-row-codex:s0");
    ASSERT_TRUE(t::pressKey(*w.panel.window, "tab", ak::ModifierFlags::shift));
    EXPECT_EQ(w.panel.bar().waitTarget.get(), std::nullopt) << "shift-Tab steps back to the line";
    ASSERT_TRUE(t::pressKey(*w.panel.window, "tab"));
    ASSERT_TRUE(t::pressKey(*w.panel.window, "return"));
    EXPECT_EQ(w.panel.bar().receipt.get(), std::optional<std::string>("Waiting for \u201CSession 0\u201D to stop"))
        << "Return queues the message for the chosen session";
}
}  // namespace
}  // namespace mv
namespace mv {
namespace {
// The person's keys through the float's key route: typed characters, delete, the arrows over the hits and
// Return on the chosen one.
TEST(FrontierPanel, KeysReachTheCommandLineThroughTheWindow) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    FrontierSnapshot snap{w.clock.now() * 1000, {}};
    for (auto [id, title] : {std::pair<const char*, const char*>{"codex:a", "Login redirect"}, {"codex:b", "Login page copy"},
                             {"codex:c", "Billing"}}) {
        FrontierSession s{id, "codex", "running", title, w.clock.now() * 1000, {}};
        s.surface = "desktop";
        s.nativeId = std::string("n-") + id;
        snap.sessions.push_back(s);
    }
    w.panel.model.snapshot.set(snap);
    w.panel.model.now.set(w.clock.now());
    w.panel.show(std::nullopt);
    EXPECT_FALSE(t::pressKey(*w.panel.window, "down")) << "not key: the driver refuses";
    w.panel.focusLine(false);
    ASSERT_TRUE(w.panel.window->isKeyWindow());
    auto& bar = w.panel.bar();
    ASSERT_TRUE(t::typeText(*w.panel.window, "Logiz"));
    ASSERT_TRUE(t::pressKey(*w.panel.window, "delete"));
    EXPECT_EQ(bar.capture.draft.get().text, "Logi");
    ASSERT_TRUE(t::typeText(*w.panel.window, "n 登录"));
    EXPECT_EQ(bar.capture.draft.get().text, "Login 登录");
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(t::pressKey(*w.panel.window, "delete"));
    ASSERT_EQ(bar.capture.draft.get().text, "Login");
    ASSERT_EQ(bar.openableHits().size(), 2u) << "the two sessions whose titles hold it";
    EXPECT_EQ(bar.chosen.get(), std::nullopt);
    ASSERT_TRUE(t::pressKey(*w.panel.window, "down"));
    ASSERT_TRUE(t::pressKey(*w.panel.window, "down", ak::ModifierFlags::none, true));
    EXPECT_EQ(bar.chosen.get(), std::optional<int>(1)) << "held down, the arrow steps on";
    ASSERT_TRUE(t::pressKey(*w.panel.window, "up"));
    EXPECT_EQ(bar.chosen.get(), std::optional<int>(0));
    auto chosen = bar.chosenHit();
    ASSERT_TRUE(chosen && chosen->sessionKey);
    ASSERT_TRUE(t::pressKey(*w.panel.window, "return"));
    EXPECT_EQ(w.panel.model.lastOpened, chosen->sessionKey) << "Return opens the chosen hit";
    EXPECT_FALSE(w.panel.isVisible());
    EXPECT_FALSE(t::typeText(*w.panel.window, "x")) << "a hidden float is not key";
}

// The question whether to set an attempt aside stays up over a click elsewhere; Escape takes it down first.
TEST(FrontierPanel, TheFloatStaysOpenUnderItsConfirmationDialog) {
    FrontierPanelWorld w;
    w.panel.start([](const std::string&) {});
    w.panel.focusLine(false);
    VondCaptureModel::Draft attempt;
    attempt.text = "Buy oat milk";
    attempt.started = true;
    attempt.outcome = "unknown";
    w.panel.bar().capture.draft.set(attempt);
    auto& tree = w.panel.host->host();
    tree.update();
    auto abandon = t::screenPointOf(*w.panel.window, platform::ui::byId("attempt-abandon"));
    ASSERT_TRUE(abandon);
    t::click(*abandon);
    tree.update();
    ASSERT_EQ(tree.presentations().size(), 1u) << "asks before setting the attempt aside";
    t::click({10, 10});
    EXPECT_TRUE(w.panel.isVisible()) << "a click elsewhere leaves the question up";
    ASSERT_EQ(tree.presentations().size(), 1u);
    ASSERT_TRUE(t::pressKey(*w.panel.window, "escape"));
    tree.update();
    EXPECT_TRUE(tree.presentations().empty()) << "Escape dismisses the dialog";
    EXPECT_TRUE(w.panel.isVisible()) << "and only the dialog";
    EXPECT_TRUE(w.panel.bar().capture.draft.get().started);
    EXPECT_TRUE(w.panel.bar().capture.parked.get().empty());
    ASSERT_TRUE(t::pressKey(*w.panel.window, "escape"));
    EXPECT_FALSE(w.panel.isVisible()) << "then Escape closes the float";
}
}  // namespace
}  // namespace mv
