// The stage and the video surface as one unit, on the logical player and the manual clock: which clip plays
// when, the held motion, hub changes, idle pauses, the cross-fade that waits for the new clip's own first frame,
// the layout of the video, and the window's visibility.
#include <gtest/gtest.h>

#include "main/Companion/ZuliMoving.hpp"
#include "main/Companion/ZuliPlayerSurface.hpp"
#include "main/Companion/ZuliScript.hpp"
#include "main/Companion/ZuliStage.hpp"
#include "platform/appkit/Media.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"

namespace ak = platform::appkit;
namespace b = platform::base;
namespace media = platform::appkit::media::testing;
using mv::ZuliHub;
using mv::ZuliMotion;

namespace {

using StageClips = std::vector<std::string>;

// rest, work and doze loops; transitions rest>work, work>rest and work>doze; a takeover from rest to work, a
// celebrate (done) from work to work, a stuck that ends in rest; the rest loop also dyed for the wild mode.
mv::ZuliPackage stagePackage(const std::string& root) {
    mv::ZuliPackage p;
    p.root = root;
    auto clip = [&](const std::string& name, const char* from, const char* to, double seconds) {
        p.clips[name] = {name, from, to, seconds, {{"", "clips/" + name + ".mov"}}};
        b::writeAtomic(root + "/clips/" + name + ".mov", "clip " + name + " " + std::to_string(int(seconds * 1000)) + "\n");
    };
    b::makeDirs(root + "/clips", 0700);
    clip("rest", "rest", "rest", 2);
    clip("work", "work", "work", 4);
    clip("doze", "doze", "doze", 3);
    clip("rest-work", "rest", "work", 0.8);
    clip("work-rest", "work", "rest", 0.8);
    clip("work-doze", "work", "doze", 1);
    clip("takeover", "rest", "work", 1.5);
    clip("celebrate", "work", "work", 1.2);
    clip("stuck", "work", "rest", 1);
    p.clips["rest"].movs["wild"] = "clips/rest-wild.mov";
    b::writeAtomic(root + "/clips/rest-wild.mov", "clip rest-wild 2000\n");
    p.hubs = {{ZuliHub::rest, "rest"}, {ZuliHub::work, "work"}, {ZuliHub::doze, "doze"}};
    p.between = {{"rest>work", "rest-work"}, {"work>rest", "work-rest"}, {"work>doze", "work-doze"}};
    p.motions = {{ZuliMotion::takeover, "takeover"}, {ZuliMotion::done, "celebrate"}, {ZuliMotion::stuck, "stuck"}};
    p.frame = {642, 500};
    p.figure = {80, 40, 480, 460};
    return p;
}

struct ZuliStageTest : ::testing::Test {
    platform::loop::ManualClock clock;
    std::string root = b::Places::userTemp() + "/zuli-stage";
    std::shared_ptr<mv::ZuliStage> stage;
    std::shared_ptr<mv::ZuliPlayerSurface> surface = mv::ZuliPlayerSurface::make();
    std::vector<std::pair<ZuliMotion, double>> played;

    ZuliStageTest() {
        media::reset();
        b::removeTree(root);
        stage = mv::ZuliStage::make(stagePackage(root));
        stage->onPlayed = [this](ZuliMotion m, double at) { played.push_back({m, at}); };
    }
    ~ZuliStageTest() override {
        mv::ZuliStage::onMissing() = nullptr;
        media::reset();
        b::removeTree(root);
    }
    // The clip the front slot shows, by the stand-in's name ("" when none).
    std::string front() const {
        auto item = surface->slots[surface->front]->player->currentItem();
        return item ? item->clip() : "";
    }
    void seen(bool on) {
        surface->setWindowVisible(on);
        clock.advance(0);
    }
    void bound() {
        surface->bind(stage);
        seen(true);
    }
    double now() const { return platform::loop::Clock::current().now(); }
};

}  // namespace

TEST(ZuliScript, PathsAndMotionsAsATable) {
    auto p = stagePackage(b::Places::userTemp() + "/zuli-script");
    struct Way {
        std::string from;
        ZuliHub to;
        std::optional<StageClips> clips;
    };
    for (const auto& w : std::vector<Way>{{"rest", ZuliHub::rest, StageClips{}},
                                          {"rest", ZuliHub::work, StageClips{"rest-work"}},
                                          {"rest", ZuliHub::doze, StageClips{"rest-work", "work-doze"}},
                                          {"doze", ZuliHub::rest, std::nullopt},
                                          {"sleep", ZuliHub::work, std::nullopt}})
        EXPECT_EQ(mv::ZuliScript::path(p, w.from, w.to), w.clips) << w.from << " to " << mv::rawName(w.to);
    p.between["rest>doze"] = "rest-work";   // a direct entry wins over the two-step way
    EXPECT_EQ(mv::ZuliScript::path(p, "rest", ZuliHub::doze), StageClips{"rest-work"});

    struct Act {
        ZuliMotion motion;
        ZuliHub hub;
        std::optional<StageClips> clips;
    };
    for (const auto& a : std::vector<Act>{{ZuliMotion::done, ZuliHub::work, StageClips{"celebrate"}},
                                          {ZuliMotion::done, ZuliHub::rest, StageClips{"celebrate", "work-rest"}},
                                          {ZuliMotion::takeover, ZuliHub::doze, StageClips{"takeover", "work-doze"}},
                                          {ZuliMotion::stuck, ZuliHub::doze, StageClips{"stuck", "rest-work"}},   // by the direct entry above
                                          {ZuliMotion::call, ZuliHub::rest, std::nullopt}})
        EXPECT_EQ(mv::ZuliScript::motion(p, a.motion, a.hub), a.clips) << mv::rawName(a.motion);
    p.motions[ZuliMotion::call] = "gone";
    EXPECT_FALSE(mv::ZuliScript::motion(p, ZuliMotion::call, ZuliHub::rest)) << "a motion naming no clip";
}

TEST_F(ZuliStageTest, SeenItLoopsItsHubAMotionPlaysThroughItsWayBackAndUnseenItStops) {
    EXPECT_FALSE(stage->play(ZuliMotion::done, now())) << "no surface yet: held, not played";
    clock.advance(1.5);
    bound();
    EXPECT_TRUE(stage->showing.get());
    EXPECT_EQ(front(), "rest");
    EXPECT_TRUE(stage->looping);
    EXPECT_TRUE(played.empty()) << "a motion asked long before is not replayed";

    EXPECT_FALSE(stage->play(ZuliMotion::call, now())) << "a motion the package has not";
    ASSERT_TRUE(stage->play(ZuliMotion::done, now()));
    clock.advance(0);
    EXPECT_EQ(front(), "celebrate");
    EXPECT_EQ(stage->queue, (std::deque<std::string>{"work-rest"}));
    clock.advance(1.2);
    clock.advance(0);
    EXPECT_EQ(front(), "work-rest");
    clock.advance(0.8);
    clock.advance(0);
    EXPECT_EQ(front(), "rest");
    EXPECT_TRUE(stage->looping);
    clock.advance(30);
    EXPECT_EQ(front(), "rest") << "a loop never ends";

    seen(false);
    EXPECT_FALSE(stage->showing.get());
    EXPECT_FALSE(surface->slots[0]->player->currentItem());
    EXPECT_FALSE(surface->slots[1]->player->currentItem());
    seen(true);
    EXPECT_EQ(front(), "rest") << "seen again: the hub loop";
}

TEST_F(ZuliStageTest, AMotionAskedWhileUnseenIsHeldForOneAndAHalfSecondsTheLaterOneWinningAndStopKeepsIt) {
    bound();
    seen(false);
    EXPECT_FALSE(stage->play(ZuliMotion::done, now()));
    double asked = now();
    EXPECT_FALSE(stage->play(ZuliMotion::takeover, asked));
    stage->stop();
    ASSERT_TRUE(stage->pending);
    EXPECT_EQ(stage->pending->motion, ZuliMotion::takeover) << "the later motion is the one held, through stop";
    clock.advance(1.4);
    seen(true);
    EXPECT_EQ(front(), "takeover");
    EXPECT_EQ(played, (std::vector<std::pair<ZuliMotion, double>>{{ZuliMotion::takeover, asked}}));
    EXPECT_EQ(stage->queue, (std::deque<std::string>{"work-rest"}));

    seen(false);
    stage->play(ZuliMotion::done, now());
    clock.advance(1.5);
    seen(true);
    EXPECT_EQ(front(), "rest") << "1.5 s later the hub loop plays instead";
    EXPECT_EQ(played.size(), 1u);
    EXPECT_FALSE(stage->pending);
}

TEST_F(ZuliStageTest, AHubChangeWaitsForTheMotionThenTakesTheWayFromWhereItEnds) {
    bound();
    stage->setHub(ZuliHub::work);
    clock.advance(0);
    EXPECT_EQ(front(), "rest-work") << "from a loop the way starts at once";
    clock.advance(0.8);
    clock.advance(0);
    EXPECT_EQ(front(), "work");

    ASSERT_TRUE(stage->play(ZuliMotion::stuck, now()));   // ends in rest, then the way back to work
    clock.advance(0);
    EXPECT_EQ(front(), "stuck");
    stage->setHub(ZuliHub::doze);
    clock.advance(0.5);
    EXPECT_EQ(front(), "stuck") << "the motion finishes first";
    EXPECT_EQ(stage->queue, (std::deque<std::string>{"rest-work", "work-doze"})) << "then the way from where it ends";
    for (auto [seconds, clip] : std::vector<std::pair<double, std::string>>{{0.5, "rest-work"}, {0.8, "work-doze"}, {1, "doze"}}) {
        clock.advance(seconds);
        clock.advance(0);
        EXPECT_EQ(front(), clip);
    }

    stage->setHub(ZuliHub::work);
    clock.advance(0);
    EXPECT_EQ(front(), "work") << "no way from doze either: the new loop directly";
}

TEST_F(ZuliStageTest, AHubLoopPausesAfterAQuietWhileAndAMotionStartsTheCountAgain) {
    bound();
    auto& player = *surface->slots[surface->front]->player;
    clock.advance(19.9);
    EXPECT_EQ(player.rate(), 1);
    clock.advance(0.1);
    EXPECT_EQ(player.rate(), 0) << "a 2 s loop pauses after 20 s, on its last frame";
    EXPECT_EQ(front(), "rest");

    stage->setHub(ZuliHub::work);
    clock.advance(0.8);
    clock.advance(0);
    ASSERT_EQ(front(), "work");
    clock.advance(10);
    ASSERT_TRUE(stage->play(ZuliMotion::done, now()));
    clock.advance(1.2);
    clock.advance(0);
    ASSERT_EQ(front(), "work");
    auto& again = *surface->slots[surface->front]->player;
    clock.advance(31.9);
    EXPECT_EQ(again.rate(), 1) << "a 4 s loop, counted from its own start";
    clock.advance(0.1);
    EXPECT_EQ(again.rate(), 0) << "paused at 32 s";
}

TEST_F(ZuliStageTest, AModeChangeReshowsOnlyALoop) {
    bound();
    ASSERT_TRUE(stage->play(ZuliMotion::takeover, now()));
    clock.advance(0);
    stage->setMode("wild");
    clock.advance(0);
    EXPECT_EQ(front(), "takeover") << "a one-shot clip finishes in the old mode's file";
    stage->setHub(ZuliHub::work);
    clock.advance(1.5);
    clock.advance(0);
    ASSERT_EQ(front(), "work");
    stage->setHub(ZuliHub::rest);
    clock.advance(0.8);
    clock.advance(0);
    EXPECT_EQ(front(), "rest-wild") << "the next clip takes the new mode's file";
    stage->setMode("build");
    EXPECT_EQ(surface->slots[1 - surface->front]->player->currentItem()->path(), root + "/clips/rest.mov")
        << "the same loop in the mode's own file";
    clock.advance(0);
    EXPECT_EQ(front(), "rest");
    EXPECT_TRUE(surface->slots[surface->front]->layer->animation("opacity")) << "over 0.35 s";
    clock.advance(0.35);
    EXPECT_FALSE(surface->slots[1 - surface->front]->player->currentItem()) << "the old slot emptied after the fade";
}

TEST_F(ZuliStageTest, TheSwapWaitsForTheNewClipsOwnFrameAndALateCallbackDoesNothing) {
    bound();
    media::holdLoads(true);
    ASSERT_TRUE(stage->play(ZuliMotion::takeover, now()));   // fades 0.18 s over rest
    auto items = media::items();
    media::ready(*items.back());
    clock.advance(0);
    ASSERT_EQ(front(), "takeover");
    // Before the fade is over the slot still holding rest (ready) becomes the back slot of the next clip: its
    // readiness went with its item, so the swap waits for the new clip's first frame.
    stage->setHub(ZuliHub::work);
    stage->play(ZuliMotion::done, now());
    clock.advance(0.05);
    EXPECT_EQ(front(), "takeover") << "no cross-fade to an old frame";
    EXPECT_EQ(surface->slots[1 - surface->front]->player->currentItem()->clip(), "") << "celebrate is still loading";

    // Two plays in quick succession: the first's swap and end do nothing.
    stage->play(ZuliMotion::stuck, now());
    auto held = media::items();
    for (auto& i : held)
        if (i->status() == ak::PlayerItem::Status::unknown) media::ready(*i);
    clock.advance(0);
    EXPECT_EQ(front(), "stuck");
    media::holdLoads(false);
    clock.advance(1);
    clock.advance(0);
    EXPECT_EQ(front(), "rest-work") << "stuck's end moved on; celebrate's never came";
}

TEST_F(ZuliStageTest, AZeroFadeSwapsAtOnceAndAFailedClipNeverSwapsIn) {
    bound();
    for (auto& s : surface->slots) EXPECT_TRUE(s->layer->animationKeys().empty()) << "the first loop showed without a fade";
    EXPECT_EQ(surface->slots[surface->front]->layer->model().opacity, 1);
    std::vector<std::pair<ZuliMotion, double>> failed;
    stage->onFailed = [&](ZuliMotion m, double at) { failed.push_back({m, at}); };
    media::holdLoads(true);
    const double asked = now();
    stage->play(ZuliMotion::done, asked);
    media::fail(*media::items().back());
    clock.advance(0);
    EXPECT_EQ(front(), "rest") << "the old clip stays in front";
    EXPECT_EQ(failed, (std::vector<std::pair<ZuliMotion, double>>{{ZuliMotion::done, asked}})) << "the motion is over, uncounted";
    EXPECT_TRUE(stage->queue.empty()) << "its way back is dropped with it";
    EXPECT_EQ(stage->playing, std::optional<std::string>("rest")) << "the stage moves on to its hub";
    media::ready(*media::items().back());
    clock.advance(0);
    EXPECT_TRUE(stage->looping);
    EXPECT_EQ(front(), "rest");
}

TEST_F(ZuliStageTest, AFailedClipLaterInAMotionOrOfAHubEndsItAndAHubOrModeChangeMovesOn) {
    bound();
    std::vector<ZuliMotion> failed;
    stage->onFailed = [&](ZuliMotion m, double) { failed.push_back(m); };
    // The motion's first clip plays; its way back fails: the motion ends there, back to the hub.
    ASSERT_TRUE(stage->play(ZuliMotion::done, now()));   // celebrate, then work-rest
    clock.advance(0);
    ASSERT_EQ(front(), "celebrate");
    media::holdLoads(true);
    clock.advance(1.2);
    media::fail(*media::items().back());
    clock.advance(0);
    EXPECT_EQ(failed, std::vector<ZuliMotion>{ZuliMotion::done});
    EXPECT_EQ(stage->playing, std::optional<std::string>("rest"));
    media::ready(*media::items().back());
    clock.advance(0);
    EXPECT_EQ(front(), "rest");

    // The new hub's own loop fails: no retry without end (the still pose shows), and nothing is counted.
    stage->setHub(ZuliHub::doze);   // rest-work, work-doze, then the doze loop
    for (int i = 0; i < 2; ++i) {
        for (auto& item : media::items())
            if (item->status() == platform::appkit::PlayerItem::Status::unknown) media::ready(*item);
        clock.advance(0);
        clock.advance(1);
        clock.advance(0);
    }
    ASSERT_EQ(stage->playing, std::optional<std::string>("doze"));
    const size_t made = media::items().size();
    media::fail(*media::items().back());
    clock.advance(5);
    EXPECT_FALSE(stage->playing);
    EXPECT_EQ(media::items().size(), made) << "the failing loop is not loaded again and again";
    EXPECT_EQ(failed.size(), 1u);
    // A hub change or a mode change moves her on again.
    stage->setHub(ZuliHub::rest);
    EXPECT_EQ(stage->playing, std::optional<std::string>("rest"));
    media::fail(*media::items().back());
    clock.advance(0);
    EXPECT_FALSE(stage->playing);
    stage->setMode("wild");
    EXPECT_EQ(stage->playing, std::optional<std::string>("rest"));
    media::ready(*media::items().back());
    clock.advance(0);
    EXPECT_EQ(front(), "rest-wild");
    media::holdLoads(false);
}

TEST_F(ZuliStageTest, AClipGoneFromDiskAsksForTheInstalledPackageAgain) {
    int missing = 0;
    mv::ZuliStage::onMissing() = [&] { ++missing; };
    b::remove(root + "/clips/rest.mov");
    bound();
    EXPECT_EQ(missing, 1);
    EXPECT_FALSE(stage->showing.get());
    EXPECT_FALSE(stage->playing);
}

TEST(ZuliPlayerSurface, TheFigureFillsTheHeightCentredWithItsFeetOnTheBottomEdge) {
    struct Case {
        mv::ZuliRect figure;
        platform::ui::Rect layer;   // layer space, y upward, in a 64 x 64 surface
    };
    for (const auto& c : std::vector<Case>{
             {{40, 20, 240, 230}, {-12.522, -69.565, 178.643, 139.130}},   // scale 64 / 230; 250 px of frame under her feet
             {{0, 0, 642, 500}, {-9.088, 0, 82.176, 64}},        // the whole frame
             {{100, 500, 50, 0}, {-7968, 0, 41088, 32000}},      // a figure of height 0 divides by 1
             {{0, 0, 1e308, 500}, {0, 0, 0, 0}},                 // sizes past any number: nothing placed
         }) {
        auto s = mv::ZuliPlayerSurface::make();
        mv::ZuliPackage p;
        p.frame = {c.figure.width == 1e308 ? std::numeric_limits<double>::infinity() : 642, 500};
        p.figure = c.figure;
        s->package = p;
        s->layout({64, 64});
        auto f = s->slots[0]->layer->model().frame();
        EXPECT_NEAR(f.x, c.layer.x, 0.05) << c.figure.height;
        EXPECT_NEAR(f.y, c.layer.y, 0.05) << c.figure.height;
        EXPECT_NEAR(f.width, c.layer.width, 0.05) << c.figure.height;
        EXPECT_NEAR(f.height, c.layer.height, 0.05) << c.figure.height;
        EXPECT_EQ(s->slots[1]->layer->model().frame(), f);
    }
}

TEST_F(ZuliStageTest, CoveringTheWindowStopsHerAndUncoveringPlaysAgain) {
    ak::testing::Stage desk;
    ak::Window w({100, 100, 88, 88}, ak::styleMask::borderless);
    auto hosting = std::make_shared<ak::HostingView>(mv::ZuliMoving{stage, mv::ZuliStill::rest, 64}, ak::Rect{0, 0, 88, 88});
    w.setContentView(hosting);
    hosting->host().layout({88, 88});
    clock.advance(0);
    EXPECT_FALSE(stage->visible) << "a window not yet shown";
    w.orderFront();
    hosting->host().update();
    clock.advance(0);
    EXPECT_TRUE(stage->visible);
    EXPECT_TRUE(stage->showing.get());
    auto figure = hosting->host().find(platform::ui::byLabel("Zuli"));
    ASSERT_TRUE(figure) << "one element named Zuli";

    ak::testing::setOccluded(w, true);
    hosting->host().update();
    clock.advance(0);
    EXPECT_FALSE(stage->visible);
    EXPECT_FALSE(stage->showing.get()) << "covered wholly: playback stops";
    ak::testing::setOccluded(w, false);
    hosting->host().update();
    clock.advance(0);
    EXPECT_TRUE(stage->showing.get());
    EXPECT_EQ(stage->playing, std::optional<std::string>("rest"));

    w.setContentView(nullptr);
    hosting.reset();
    clock.advance(0);
    EXPECT_TRUE(stage->surface.expired()) << "the surface left the tree: the stage forgets it";
    EXPECT_FALSE(stage->visible);
    EXPECT_FALSE(stage->showing.get());
}
