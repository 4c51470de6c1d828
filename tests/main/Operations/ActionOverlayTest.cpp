// The action overlay over a real pointer file on the manual clock: which steps it takes up (each key once,
// only the opened run's, never one numbered back, never one off every screen), how kernel points land in the
// panel of their screen on layouts with negative origins, the window frame it keeps, and the files it refuses
// without waiting or reading twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "main/Operations/ActionOverlay.hpp"
#include "main/Operations/OpenedOperation.hpp"
#include "main/Operations/PointerPanel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace pb = platform::base;
namespace ui = platform::ui;
namespace desk = platform::desktop;
using pb::Json;
using platform::loop::ManualClock;

constexpr int64_t kPid = 4312;

struct ActionOverlayWorld {
    ak::testing::Stage stage;
    testkit::PeerWorld world;
    ManualClock clock;
    std::unique_ptr<ActionOverlay> overlay;

    explicit ActionOverlayWorld(bool enabled = true) {
        pb::Defaults::standard().setBool("actionOverlay", enabled);
        pb::makeDirs(KernelPaths::runDir(), 0700);
        // Three screens: the primary, one to its left and one below it (negative origins in screen space).
        ak::Screen::configure({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({-1280, 100, 1280, 800}, 0, "Left"),
                               ak::Screen::make({0, -1080, 1920, 1080}, 0, "Below")});
        windows({{7, true}});
        OpenedOperation::shared().run.set(std::string("run-1"));
        OpenedOperation::shared().pid = kPid;
        overlay = std::make_unique<ActionOverlay>();
    }
    ~ActionOverlayWorld() {
        overlay.reset();
        OpenedOperation::shared().close();
        desk::Desktop::setShared(nullptr);
    }
    void windows(std::vector<std::pair<int, bool>> list) {
        Json ws = Json::array();
        for (auto [n, on] : list)
            ws.push_back({{"number", n}, {"pid", 77}, {"ownerName", "Claude"}, {"onScreen", on},
                          {"bounds", {{"x", 100}, {"y", 100}, {"width", 800}, {"height", 600}}}});
        desk::Desktop::setShared(desk::localDesktop(Json{{"windows", ws}}));
    }
    void write(const std::string& bytes) const { pb::writeAtomic(ActionOverlay::path(), bytes); }
    void step(Json j) const { write(pb::dump(j)); }
    static Json at(int64_t seq, const char* kind, double x, double y, int64_t pid = kPid) {
        return Json{{"pid", pid}, {"seq", seq}, {"kind", kind}, {"x", x}, {"y", y}};
    }
    // What the application's loop does in 50 ms: inotify's news of a written file first, then the clock.
    void tick() {
        platform::loop::RunLoop::main().runOnce(0);
        clock.advance(0.05);
    }
    PointerPanel* panelOf(const std::string& name) const {
        for (auto& s : ak::Screen::screens())
            if (s.name == name)
                for (auto& p : overlay->panels())
                    if (p->frame() == s.frame) return p.get();
        return nullptr;
    }
    static bool showing(PointerPanel* p) { return p && p->pointer->group()->model().opacity == 1; }
};

TEST(ActionOverlay, StepsParseOnlyWithIntegralPidAndSeqAndAStringKind) {
    struct Case { const char* name; std::string file; bool step; } cases[] = {
        {"whole", R"({"pid":12,"seq":3,"kind":"click","x":1,"y":2})", true},
        {"seq written as 3.0", R"({"pid":12,"seq":3.0,"kind":"click"})", true},
        {"truncated", R"({"pid":12,"seq":3,"kind":"cl)", false},
        {"an array", R"([1,2])", false},
        {"pid 12.5", R"({"pid":12.5,"seq":3,"kind":"click"})", false},
        {"seq as text", R"({"pid":12,"seq":"3","kind":"click"})", false},
        {"kind a number", R"({"pid":12,"seq":3,"kind":5})", false},
        {"no kind", R"({"pid":12,"seq":3})", false},
        {"x of 1e308", R"({"pid":12,"seq":3,"kind":"click","x":1e308,"y":2})", false},
        {"x of NaN", R"({"pid":12,"seq":3,"kind":"click","x":NaN,"y":2})", false},
        {"to of -1e300", R"({"pid":12,"seq":3,"kind":"drag","x":1,"y":2,"to":[-1e300,0]})", false},
        {"window of 1e308", R"({"pid":12,"seq":3,"kind":"window","window":{"id":1,"x":0,"y":0,"width":1e308,"height":1}})", false},
        {"pid past 64 bits", R"({"pid":18446744073709551615,"seq":3,"kind":"click"})", false},
    };
    for (auto& c : cases) EXPECT_EQ(ActionOverlay::parse(c.file).has_value(), c.step) << c.name;

    auto s = ActionOverlay::parse(
        R"({"pid":4312,"seq":7,"kind":"drag","x":"1","y":2,"to":[5],"keys":["cmd+c",3],"direction":4,
            "window":{"id":4294967296,"x":0,"y":0,"width":10,"height":10}})");
    ASSERT_TRUE(s) << "optional fields of the wrong type are left out, the step stays";
    EXPECT_EQ(s->key, "4312:7");
    EXPECT_FALSE(s->point);
    EXPECT_FALSE(s->to);
    EXPECT_FALSE(s->keys);
    EXPECT_FALSE(s->direction);
    EXPECT_FALSE(s->window) << "a window number past 32 bits";
    EXPECT_EQ(s->label, std::optional<std::string>("Dragging"));
    EXPECT_FALSE(ActionOverlay::parse(R"({"pid":1,"seq":1,"kind":"drag","to":[1,2,3]})")->to);
    auto w = ActionOverlay::parse(R"({"pid":1,"seq":1,"kind":"window","window":{"id":9,"x":1,"y":2,"width":3,"height":4}})");
    ASSERT_TRUE(w && w->window);
    EXPECT_EQ(w->window->id, 9u);
    EXPECT_EQ(w->window->frame, (ui::Rect{1, 2, 3, 4}));
    EXPECT_FALSE(ActionOverlay::parse(R"({"pid":1,"seq":1,"kind":"x","window":{"id":9,"x":1,"y":2,"width":3}})")->window);

    // Ten thousand chords in one step: a bounded note.
    Json many = Json::array();
    for (int i = 0; i < 10000; ++i) many.push_back("cmd+shift+option+ctrl+fn+k+l+m+n+o+p");
    auto big = ActionOverlay::parse(pb::dump(Json{{"pid", 1}, {"seq", 1}, {"kind", "key"}, {"keys", many}}));
    ASSERT_TRUE(big && big->keys);
    EXPECT_EQ(big->keys->size(), ActionOverlay::kMaxChords);
    for (auto& chord : *big->keys) EXPECT_LE(chord.size(), ActionOverlay::kMaxKeysPerChord);
}

TEST(ActionOverlay, KeyGlyphsAndCaptions) {
    struct Case { std::string chord; std::vector<std::string> glyphs; } cases[] = {
        {"cmd+shift+k", {"⌘", "⇧", "K"}},
        {"Escape", {"esc"}},
        {"f5", {"F5"}},
        {"PageDown", {"PAGEDOWN"}},
        {"cmd+ä", {"⌘", "Ä"}},   // a letter of another alphabet in its upper case too
        {"cmd++", {"⌘"}},
        {"ctrl+alt+delete", {"⌃", "⌥", "⌫"}},
        {"return+tab+space+up+down+left+right", {"↩", "⇥", "space", "↑", "↓", "←", "→"}},
        {"a\x01\u202e" "b", {"AB"}},   // control and direction-changing characters left out
        {"", {}},
        {std::string(200, 'x'), {std::string(ActionOverlay::kMaxKeyNameBytes, 'X')}},
    };
    for (auto& c : cases) EXPECT_EQ(ActionOverlay::keyGlyphs(c.chord), c.glyphs) << c.chord;
    EXPECT_EQ(ActionOverlay::label("attach"), std::optional<std::string>("Attaching"));
    EXPECT_EQ(ActionOverlay::label("right_click"), std::optional<std::string>("Right-click"));
    EXPECT_EQ(ActionOverlay::label("double_click"), std::optional<std::string>("Double-click"));
    EXPECT_FALSE(ActionOverlay::label("click"));
}

TEST(ActionOverlay, TakesUpEachNewStepOfTheOpenedRunOnceAndNotTheOneThereAtActivation) {
    ActionOverlayWorld o;
    o.step(ActionOverlayWorld::at(1, "click", 200, 200));
    o.overlay->setActive(true);
    EXPECT_TRUE(o.overlay->polling());
    o.tick();
    EXPECT_TRUE(o.overlay->panels().empty()) << "a step from before the operation is not drawn";
    o.step(ActionOverlayWorld::at(2, "click", 200, 200));
    o.tick();
    auto* main = o.panelOf("Built-in Display");
    ASSERT_TRUE(main);
    EXPECT_TRUE(ActionOverlayWorld::showing(main));
    EXPECT_TRUE(main->isVisible());
    // The kernel's y runs down from the primary screen's top: 900 - 200.
    EXPECT_EQ(main->pointer->group()->model().position, (ui::Point{200, 700}));

    // The same pid and seq rewritten with other content draws nothing new.
    auto same = ActionOverlayWorld::at(2, "click", 900, 500);
    o.step(same);
    o.tick();
    EXPECT_EQ(main->pointer->group()->model().position, (ui::Point{200, 700}));
}

TEST(ActionOverlay, BadStepsChangeNothingAndGoodOnesAreFollowedAfterThem) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    o.step(ActionOverlayWorld::at(5, "click", 300, 300));
    o.tick();
    auto* main = o.panelOf("Built-in Display");
    ASSERT_TRUE(main);
    ui::Point shown = main->pointer->group()->model().position;
    pb::Log::Capture log;
    struct Case { const char* name; Json step; } cases[] = {
        {"a seq that goes back", ActionOverlayWorld::at(4, "click", 600, 600)},
        {"another run's pid", ActionOverlayWorld::at(9, "click", 600, 600, 999)},
        {"a point off every screen", ActionOverlayWorld::at(10, "click", 5000, 5000)},
        {"a drag that ends off every screen", Json{{"pid", kPid}, {"seq", 11}, {"kind", "drag"}, {"x", 10}, {"y", 10}, {"to", {99999, 0}}}},
        {"wrong types", Json{{"pid", "4312"}, {"seq", 12}, {"kind", "click"}}},
    };
    for (auto& c : cases) {
        o.step(c.step);
        for (int i = 0; i < 3; ++i) o.tick();
        EXPECT_EQ(main->pointer->group()->model().position, shown) << c.name;
        EXPECT_EQ(o.overlay->panels().size(), 1u) << c.name;
        EXPECT_EQ(o.overlay->last(), std::optional<ui::Point>(ui::Point{300, 300})) << c.name;
    }
    int lines = 0;
    for (auto& l : log.lines()) lines += l.find("ActionOverlay") != std::string::npos;
    EXPECT_EQ(lines, 1) << "one line a minute at most";
    o.step(ActionOverlayWorld::at(13, "click", 400, 100));
    o.tick();
    EXPECT_EQ(main->pointer->group()->model().position, (ui::Point{400, 800})) << "the next good step is drawn";
}

TEST(ActionOverlay, AStepOrAWindowOffEveryScreenLeavesTheFrameWhereItWas) {
    auto win = [](double x, double y, double w, double h) {
        return Json{{"id", 7}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    };
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    o.step(Json{{"pid", kPid}, {"seq", 1}, {"kind", "window"}, {"window", win(100, 50, 800, 600)}});
    o.tick();
    ASSERT_TRUE(o.overlay->frame().shown());
    const ak::Rect framed = o.overlay->frame().shown()->window;
    struct Case { const char* name; Json step; } cases[] = {
        {"a click off every screen", Json{{"pid", kPid}, {"seq", 2}, {"kind", "click"}, {"x", 5000}, {"y", 5000},
                                          {"window", win(300, 200, 400, 300)}}},
        {"a drag that ends off every screen", Json{{"pid", kPid}, {"seq", 3}, {"kind", "drag"}, {"x", 10}, {"y", 10},
                                                   {"to", {99999, 0}}, {"window", win(300, 200, 400, 300)}}},
        {"a window far off", Json{{"pid", kPid}, {"seq", 4}, {"kind", "window"}, {"window", win(50000, 50000, 800, 600)}}},
        {"a window a million wide, left of every screen",
         Json{{"pid", kPid}, {"seq", 5}, {"kind", "click"}, {"x", 10}, {"y", 10}, {"window", win(-1e6, 0, 1e6 - 1300, 600)}}},
    };
    for (auto& c : cases) {
        o.step(c.step);
        for (int i = 0; i < 3; ++i) o.tick();
        ASSERT_TRUE(o.overlay->frame().shown()) << c.name;
        EXPECT_EQ(o.overlay->frame().shown()->window, framed) << c.name;
        EXPECT_TRUE(o.overlay->panels().empty()) << c.name;
    }

    // The first step's window is off every screen: no frame, neither when it is taken up nor after.
    o.overlay = std::make_unique<ActionOverlay>();
    o.overlay->setActive(true);
    o.step(Json{{"pid", kPid}, {"seq", 6}, {"kind", "window"}, {"window", win(50000, 100, 800, 600)}});
    for (int i = 0; i < 3; ++i) o.tick();
    EXPECT_FALSE(o.overlay->frame().shown());
    EXPECT_FALSE(o.overlay->window());
}

TEST(ActionOverlay, PointsLandInThePanelOfTheirScreenOnLayoutsWithNegativeOrigins) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    struct Case { const char* screen; double x, y; ui::Point local; } cases[] = {
        // Left screen: frame x -1280..0, y 100..900 (screen space): kernel (-1000, 100) -> q (-1000, 800).
        {"Left", -1000, 100, {280, 700}},
        // Below: frame y -1080..0; kernel y 1500 -> q -600 -> local 480.
        {"Below", 50, 1500, {50, 480}},
        {"Built-in Display", 1439, 1, {1439, 899}},
    };
    int seq = 1;
    for (auto& c : cases) {
        o.step(ActionOverlayWorld::at(++seq, "move", c.x, c.y));
        o.tick();
        auto* p = o.panelOf(c.screen);
        ASSERT_TRUE(p) << c.screen;
        EXPECT_EQ(p->pointer->group()->model().position, c.local) << c.screen;
        for (auto& other : o.overlay->panels())
            if (other.get() != p) EXPECT_EQ(other->pointer->group()->model().opacity, 0) << "hidden beside " << c.screen;
    }
    EXPECT_EQ(o.overlay->panels().size(), 3u);
    auto* left = o.panelOf("Left");
    EXPECT_EQ(left->level, ak::windowLevel::screenSaver);
    EXPECT_TRUE(left->ignoresMouseEvents());
    EXPECT_EQ(left->sharingType, ak::SharingType::none);
    EXPECT_EQ(left->collectionBehavior, 337u);
    EXPECT_FALSE(left->canBecomeKeyWindow());

    // A drag that ends on another screen is drawn in the panel of its start.
    o.step(Json{{"pid", kPid}, {"seq", 20}, {"kind", "drag"}, {"x", 100}, {"y", 100}, {"to", {-100, 100}}});
    o.tick();
    auto* main = o.panelOf("Built-in Display");
    EXPECT_TRUE(ActionOverlayWorld::showing(main));
    EXPECT_EQ(o.overlay->last(), std::optional<ui::Point>(ui::Point{-100, 100})) << "it rests where the drag ended";

    o.overlay->screensChanged();
    EXPECT_TRUE(o.overlay->panels().empty());
    o.step(ActionOverlayWorld::at(21, "move", 10, 10));
    o.tick();
    EXPECT_EQ(o.overlay->panels().size(), 1u) << "made again for the screens as they are";
}

TEST(ActionOverlay, FramesTheTargetWindowWhileItIsOnScreen) {
    ActionOverlayWorld o;
    o.overlay->sentence = [] { return std::optional<std::string>("Vond is typing in Claude for you"); };
    o.overlay->purpose = [] { return std::optional(std::pair<std::string, std::string>("Claude", "Fix the login")); };
    o.overlay->setActive(true);
    o.step(Json{{"pid", kPid}, {"seq", 1}, {"kind", "window"},
                {"window", {{"id", 7}, {"x", 100}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    o.tick();
    EXPECT_TRUE(o.overlay->panels().empty()) << "a window step draws no pointer";
    auto& shown = o.overlay->frame().shown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->window, (ak::Rect{100, 900 - 650, 800, 600})) << "flipped: y = 900 - (50 + 600)";
    EXPECT_EQ(shown->label, "Vond is typing in Claude for you · Fix the login");
    EXPECT_EQ(shown->runId, "run-1");

    // A step of another pid draws no pointer, and the frame stays.
    o.step(ActionOverlayWorld::at(2, "click", 300, 300, 999));
    o.tick();
    EXPECT_TRUE(o.overlay->frame().shown());
    EXPECT_TRUE(o.overlay->panels().empty());

    // The window leaves the screen: within half a second no frame and no pointer; no steps drawn meanwhile.
    o.step(ActionOverlayWorld::at(3, "click", 300, 300));
    o.tick();
    ASSERT_TRUE(ActionOverlayWorld::showing(o.panelOf("Built-in Display")));
    o.windows({{7, false}});
    for (int i = 0; i < 11; ++i) o.tick();
    EXPECT_FALSE(o.overlay->frame().shown());
    EXPECT_FALSE(ActionOverlayWorld::showing(o.panelOf("Built-in Display")));
    EXPECT_FALSE(o.overlay->last());
    o.step(ActionOverlayWorld::at(4, "click", 300, 300));
    o.tick();
    EXPECT_FALSE(ActionOverlayWorld::showing(o.panelOf("Built-in Display")));

    // Closing the opened operation clears it all on the next tick.
    o.windows({{7, true}});
    o.step(Json{{"pid", kPid}, {"seq", 5}, {"kind", "click"}, {"x", 200}, {"y", 200},
                {"window", {{"id", 7}, {"x", 100}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    o.tick();
    EXPECT_TRUE(o.overlay->frame().shown());
    // The task's title is another program's text: a megabyte of it gives the badge one short line.
    o.overlay->purpose = [] { return std::optional(std::pair<std::string, std::string>("Claude", std::string(1 << 20, 'T'))); };
    o.step(Json{{"pid", kPid}, {"seq", 6}, {"kind", "window"},
                {"window", {{"id", 7}, {"x", 120}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    o.tick();
    ASSERT_TRUE(o.overlay->frame().shown());
    EXPECT_LT(o.overlay->frame().shown()->label.size(), 1024u);

    OpenedOperation::shared().close();
    o.tick();
    EXPECT_FALSE(o.overlay->frame().shown());
    EXPECT_FALSE(o.overlay->window());
}

TEST(ActionOverlay, OpeningARunWhoseStepWasTakenUpFramesItsWindowWithoutAPointer) {
    ActionOverlayWorld o;
    o.step(Json{{"pid", kPid}, {"seq", 1}, {"kind", "click"}, {"x", 200}, {"y", 200},
                {"window", {{"id", 7}, {"x", 100}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    o.overlay->setActive(true);
    o.tick();
    EXPECT_TRUE(o.overlay->frame().shown()) << "the window of the step already there is taken up";
    EXPECT_TRUE(o.overlay->panels().empty());
}

TEST(ActionOverlay, AStillOverlayWakesForItsVisibilityTestAndAWrittenStepAtOnce) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    ASSERT_TRUE(o.overlay->watching());
    o.step(Json{{"pid", kPid}, {"seq", 1}, {"kind", "click"}, {"x", 200}, {"y", 200},
                {"window", {{"id", 7}, {"x", 100}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    std::this_thread::sleep_for(std::chrono::milliseconds(80));   // settled: its stamp now tells versions apart
    o.tick();
    ASSERT_EQ(o.overlay->seen(), std::optional<std::string>("4312:1"));
    int reads = o.overlay->fileReads(), polls = o.overlay->polls();
    o.clock.advance(5);
    EXPECT_EQ(o.overlay->fileReads(), reads) << "five seconds of an unchanged file: no reading";
    EXPECT_LE(o.overlay->polls() - polls, 10) << "and a turn only for each visibility test, not twenty a second";
    EXPECT_GE(o.overlay->polls() - polls, 8) << "the test falls due every 0.55 s";

    // A step written is taken up as the loop hears of it, before any timer.
    o.step(ActionOverlayWorld::at(2, "click", 250, 200));
    platform::loop::RunLoop::main().runOnce(0);
    EXPECT_EQ(o.overlay->fileReads(), reads + 1);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:2"));
    // A burst of writings: one reading each 50 ms at most, the burst's last step taken up at the end of its 50 ms.
    reads = o.overlay->fileReads();
    for (int seq = 3; seq <= 40; ++seq) {
        o.step(ActionOverlayWorld::at(seq, "click", 250, 200));
        platform::loop::RunLoop::main().runOnce(0);
    }
    EXPECT_EQ(o.overlay->fileReads(), reads) << "read just now: the burst waits for its 50 ms";
    o.clock.advance(0.05);
    EXPECT_EQ(o.overlay->fileReads(), reads + 1);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:40"));
    o.clock.advance(1);
    o.step(ActionOverlayWorld::at(41, "click", 250, 200));
    platform::loop::RunLoop::main().runOnce(0);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:41")) << "after a quiet while, at once again";

    // A writer inotify cannot see (written in place, never closed) is caught by the backstop within 0.55 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = ::open(ActionOverlay::path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string bytes = pb::dump(ActionOverlayWorld::at(42, "click", 260, 200));
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    platform::loop::RunLoop::main().runOnce(0);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:41"));
    o.clock.advance(0.55);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:42"));
    ::close(fd);
}

TEST(ActionOverlay, ARunFolderThatCannotBeWatchedIsPolledTwentyTimesASecondUntilItCanBe) {
    ActionOverlayWorld o;
    pb::removeTree(KernelPaths::runDir());
    o.overlay->setActive(true);
    EXPECT_FALSE(o.overlay->watching());
    int polls = o.overlay->polls();
    o.clock.advance(0.4);
    EXPECT_GE(o.overlay->polls() - polls, 7) << "a turn every 50 ms";
    pb::makeDirs(KernelPaths::runDir(), 0700);
    o.step(ActionOverlayWorld::at(1, "click", 200, 200));
    o.clock.advance(0.05);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:1")) << "seen within one turn of the poll";
    o.clock.advance(0.5);
    EXPECT_TRUE(o.overlay->watching()) << "watched again";

    // The folder goes while watched: polled again, then watched anew once it is back.
    pb::removeTree(KernelPaths::runDir());
    platform::loop::RunLoop::main().runOnce(0);
    EXPECT_FALSE(o.overlay->watching());
    pb::makeDirs(KernelPaths::runDir(), 0700);
    o.step(ActionOverlayWorld::at(2, "click", 200, 200));
    o.clock.advance(0.05);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:2"));
    o.clock.advance(0.5);
    EXPECT_TRUE(o.overlay->watching());
    o.step(ActionOverlayWorld::at(3, "click", 200, 200));
    platform::loop::RunLoop::main().runOnce(0);
    EXPECT_EQ(o.overlay->seen(), std::optional<std::string>("4312:3"));
}

TEST(ActionOverlay, AStillOverlayAsksForItsCaptionOnlyAtTheVisibilityTestAndFollowsChangesThen) {
    ActionOverlayWorld o;
    std::string said = "Vond is typing in Claude for you";
    o.overlay->sentence = [&] { return std::optional<std::string>(said); };
    o.overlay->setActive(true);
    o.step(Json{{"pid", kPid}, {"seq", 1}, {"kind", "window"},
                {"window", {{"id", 7}, {"x", 100}, {"y", 50}, {"width", 800}, {"height", 600}}}});
    o.tick();
    ASSERT_TRUE(o.overlay->frame().shown());
    int asked = o.overlay->captions();
    for (int i = 0; i < 100; ++i) o.tick();
    EXPECT_LE(o.overlay->captions() - asked, 11) << "five still seconds: at most one caption every half second";
    said = "Vond is reading Claude's settings for you";
    for (int i = 0; i < 11; ++i) o.tick();
    EXPECT_EQ(o.overlay->frame().shown()->label, said) << "a new caption shows within half a second";

    // The screens change (the notification alone): the next frame and step use the new layout.
    ak::Screen::configure({ak::Screen::make({0, 0, 1920, 1200})});
    o.step(ActionOverlayWorld::at(2, "click", 200, 200));
    o.tick();
    EXPECT_EQ(o.overlay->frame().shown()->window, (ak::Rect{100, 1200 - 650, 800, 600}));
}

TEST(ActionOverlay, FilesThatAreNoStepNeverHoldTheTick) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    std::string path = ActionOverlay::path();
    std::string elsewhere = o.world.path("elsewhere");
    pb::makeDirs(elsewhere, 0700);
    struct Case { const char* name; std::function<void()> make; } cases[] = {
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }},
        {"a link to a FIFO", [&] {
             ::mkfifo((elsewhere + "/fifo").c_str(), 0600);
             ::symlink((elsewhere + "/fifo").c_str(), path.c_str());
         }},
        {"10 MB", [&] {
             std::string big = pb::dump(ActionOverlayWorld::at(50, "click", 1, 1));
             big.insert(big.size() - 1, ",\"pad\":\"" + std::string(10 << 20, 'x') + "\"");
             o.write(big);
         }},
        {"truncated", [&] { o.write(R"({"pid":4312,"seq":51,"kind":"cli)"); }},
        {"a folder", [&] { pb::makeDirs(path, 0700); }},
    };
    for (auto& c : cases) {
        pb::removeTree(path);
        pb::remove(elsewhere + "/fifo");
        c.make();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) o.tick();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_TRUE(o.overlay->panels().empty()) << c.name;
    }
    pb::removeTree(path);
    o.step(ActionOverlayWorld::at(52, "click", 10, 10));
    o.tick();
    EXPECT_EQ(o.overlay->panels().size(), 1u) << "a good file afterwards is followed";
}

TEST(ActionOverlay, AFileStampedAnHourAheadIsReadOnceAndNotAtEveryTurn) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    o.step(ActionOverlayWorld::at(1, "click", 200, 200));
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_TRUE(pb::setMTime(ActionOverlay::path(), int64_t((now.tv_sec + 3600) * 1000000000LL)));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));   // its change time (now) settles
    o.tick();
    ASSERT_EQ(o.overlay->seen(), std::optional<std::string>("4312:1"));
    int reads = o.overlay->fileReads();
    for (int i = 0; i < 100; ++i) o.tick();
    EXPECT_LE(o.overlay->fileReads() - reads, 1);
}

TEST(ActionOverlay, APointerFileTooLargeIsToldInOneLineHoweverOftenItIsWritten) {
    ActionOverlayWorld o;
    o.overlay->setActive(true);
    pb::Log::Capture log;
    int reads = o.overlay->fileReads();
    for (int seq = 1; seq <= 20; ++seq) {
        std::string big = pb::dump(ActionOverlayWorld::at(seq, "click", 1, 1));
        big.insert(big.size() - 1, ",\"pad\":\"" + std::string(100 << 10, 'x') + "\"");
        o.write(big);
        o.tick();
    }
    EXPECT_GE(o.overlay->fileReads() - reads, 20) << "each version looked at";
    EXPECT_LE(log.lines().size(), 1u);
    EXPECT_TRUE(o.overlay->panels().empty());
}

TEST(ActionOverlay, SwitchedOffByTheSettingAndClosedOnDeactivation) {
    {
        ActionOverlayWorld o(false);
        o.overlay->setActive(true);
        EXPECT_FALSE(o.overlay->polling()) << "the setting is off: no timer";
        EXPECT_FALSE(OpenedOperation::shared().run.get()) << "and no opened operation";
    }
    {
        ActionOverlayWorld o;
        pb::Defaults::standard().setString("actionOverlay", "yes");
        EXPECT_FALSE(ActionOverlay::enabled()) << "only a boolean switches it on";
        pb::Defaults::standard().setBool("actionOverlay", true);
        o.overlay->setActive(true);
        o.step(ActionOverlayWorld::at(1, "click", 10, 10));
        o.tick();
        ASSERT_EQ(o.overlay->panels().size(), 1u);
        auto* panel = o.overlay->panels().front().get();
        o.overlay->setActive(false);
        EXPECT_FALSE(o.overlay->polling());
        EXPECT_FALSE(OpenedOperation::shared().run.get());
        EXPECT_FALSE(OpenedOperation::shared().pid);
        o.clock.advance(0.3);
        o.overlay->setActive(true);
        o.clock.advance(0.3);
        EXPECT_TRUE(panel->isVisible()) << "reactivated within half a second: the panels stay";
        o.overlay->setActive(false);
        o.clock.advance(0.5);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(o.overlay->panels().size(), 1u) << "kept for reuse";
    }
}

}  // namespace
}  // namespace mv
