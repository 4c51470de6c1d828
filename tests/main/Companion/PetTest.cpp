// The figure on the desktop as a person meets it: the pose she shows, the result glyph and the badge, what her
// element says, her menu, and a click on her moving figure that reaches her.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "main/Companion/Buddy.hpp"
#include "main/Companion/Pet.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Companion/ZuliTab.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/RunReader.hpp"
#include "main/Records/PersistedState.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Records/OperationResult.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Media.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace b = platform::base;

namespace {

struct PetTest : ::testing::Test {
    platform::loop::ManualClock clock;
    mv::UILanguage::Override en{false};
    mv::RunReader reader{"/nonexistent"};
    mv::ConsoleModel console{mv::PersistedState{}, reader};
    mv::Buddy& buddy = mv::Buddy::shared();
    mv::ZuliMoments& moments = mv::ZuliMoments::shared();
    int frontiers = 0, hides = 0, resets = 0;
    bool moved = false;
    mv::PanelActions actions{[](bool) {}, [this] { ++frontiers; }, [this] { ++hides; }, [this] { ++resets; },
                             [this] { return moved; }};
    std::shared_ptr<platform::loop::ManualExecutor> loads = platform::loop::makeManualExecutor();
    PetTest() {
        buddy.worker = loads->queue("buddy-loads");
        buddy.resetForTesting();
        moments.resetForTesting();
        b::Defaults::standard().remove(mv::ZuliTab::scaleKey);
    }
    ~PetTest() override {
        buddy.worker = platform::loop::Queue::global(platform::loop::Qos::utility);
        mv::ZuliVault::setOpened(std::nullopt);
        buddy.resetForTesting();
        moments.resetForTesting();
        b::Defaults::standard().remove(mv::ZuliTab::scaleKey);
    }
    ui::Host host{ui::view(mv::Pet{&console, &buddy, &moments, actions, 76})};
    ui::Host& laid() {
        host.layout({76, 76});
        return host;
    }
    std::string pose() {
        auto still = laid().find(ui::byId("zuli-figure")).find(ui::byKind("Image"));
        return still ? still.prop("imageName").value_or("?") : "";
    }
};

}  // namespace

TEST_F(PetTest, HerPoseTheBadgeAndWhatHerElementSays) {
    auto& h = laid();
    auto pet = h.find(ui::byId("zuli-pet"));
    EXPECT_EQ(pet.label(), "Zuli");
    EXPECT_EQ(pet.value(), "");
    EXPECT_FALSE(h.find(ui::byId("zuli-needs-you")));
    EXPECT_FALSE(h.find(ui::byId("zuli-result")));
    EXPECT_EQ(h.find(ui::byId("zuli-figure")).frame().width, 64) << "64 points at scale 1";

    buddy.setAsks(false, 2);
    EXPECT_TRUE(laid().find(ui::byId("zuli-needs-you")));
    EXPECT_EQ(host.find(ui::byId("zuli-pet")).value(), "Needs you");
    {
        mv::UILanguage::Override zh{true};
        ui::Host chinese(ui::view(mv::Pet{&console, &buddy, &moments, actions, 76}));
        chinese.layout({76, 76});
        EXPECT_EQ(chinese.find(ui::byId("zuli-pet")).value(), "需要你");
    }

    console.phase.set(mv::ConsoleModel::Phase::running);
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "") << "running with no run: empty even with the badge";
    mv::RunState run;
    run.kind = "type";
    run.hostKind = "";
    run.appBundleId = "com.example.editor";
    console.current.set(run);
    EXPECT_NE(laid().find(ui::byId("zuli-pet")).value(), "") << "a sentence about the run";
    console.phase.set(mv::ConsoleModel::Phase::finished);
    auto result = laid().find(ui::byId("zuli-result"));
    ASSERT_TRUE(result) << "a finished run shows its glyph";
    EXPECT_FALSE(result.label().empty());
    console.current.set(std::nullopt);
    EXPECT_FALSE(laid().find(ui::byId("zuli-result"))) << "finished with no run: no glyph";

    buddy.setOperating(true);
    EXPECT_EQ(pose(), "zuli-pose-work-sleep");
    buddy.setOperating(false);
    EXPECT_EQ(pose(), "zuli-pose-rest-build");
    moments.show(mv::ZuliMoments::Moment::takeover, 1.8);
    EXPECT_EQ(pose(), "zuli-pose-work-sleep") << "on duty while the takeover shows";
    clock.advance(1.8);
    EXPECT_EQ(pose(), "zuli-pose-rest-build");
}

TEST_F(PetTest, TheResultGlyphTheBadgeInTheirCornersAndWhatHerElementSays) {
    using Phase = mv::ConsoleModel::Phase;
    console.phase.set(Phase::finished);
    EXPECT_FALSE(laid().find(ui::byId("zuli-result"))) << "finished without a run: no glyph";
    mv::RunState run;
    run.kind = "send";
    run.status = mv::RunStatus::done;
    console.current.set(run);
    auto glyph = laid().find(ui::byId("zuli-result"));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph.label(), mv::OperationResult::of(run, clock.now()).title);
    EXPECT_FALSE(glyph.label().empty());
    EXPECT_EQ(glyph.frame(), (ui::Rect{58, 58, 18, 18})) << "bottom-trailing in the whole area";
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "");

    buddy.setAsks(false, 2);
    auto badge = laid().find(ui::byId("zuli-needs-you"));
    ASSERT_TRUE(badge);
    const double inset = 0.08 * 64;   // the 12-point circle, inset from the top-trailing corner
    EXPECT_NEAR(badge.frame().width, 12 + 2 * inset, 1e-9);
    EXPECT_NEAR(badge.frame().maxX(), 76, 1e-9);
    EXPECT_NEAR(badge.frame().y, 0, 1e-9);
    EXPECT_TRUE(badge.isAccessibilityHidden());
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "Needs you");
    EXPECT_TRUE(laid().find(ui::byId("zuli-pet")).hasTrait(ui::AccessibilityTrait::isButton));
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).label(), "Zuli");

    console.phase.set(Phase::running);
    console.current.set(std::nullopt);
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "") << "running without a run says nothing, though she is needed";
    EXPECT_FALSE(laid().find(ui::byId("zuli-result")));
    run.status.reset();
    run.hostKind = "";
    run.appBundleId = "com.example.Editor";
    console.current.set(run);
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "Vond is typing in Editor for you") << "an empty host: the app";
    run.hostKind = "codex";
    console.current.set(run);
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "Vond is typing in Codex for you");

    console.phase.set(Phase::idle);
    mv::UILanguage::Override zh{true};
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "需要你");
    buddy.setAway(mv::AwayGuard::State::covered);
    EXPECT_FALSE(laid().find(ui::byId("zuli-needs-you"))) << "covered: no badge";
    EXPECT_EQ(laid().find(ui::byId("zuli-pet")).value(), "");
}

TEST_F(PetTest, AttendingEnlargesHerUnlessMotionIsReducedAndTheSpringOnlyWhenItMayPlay) {
    auto& app = platform::appkit::Application::shared();
    auto& workspace = platform::appkit::Workspace::shared();
    // The animation recorded for the attending change: a change without one when the spring may not play.
    auto springOf = [&](ui::Host& h) -> std::optional<std::optional<ui::Animation>> {
        for (const auto& m : h.motion())
            if (m.kind == ui::MotionRecord::Kind::implicitAnimation) return m.animation;
        return std::nullopt;
    };
    const std::optional<std::optional<ui::Animation>> unanimated{std::in_place, std::nullopt};
    app.activate();
    laid();
    host.clearMotion();
    console.attending.set(true);
    EXPECT_EQ(laid().find(ui::byId("zuli-figure")).prop("scale"), "1.035,1.035");
    EXPECT_EQ(springOf(host), std::optional(std::optional(ui::Animation::spring(0.42, 0.84, 0))));

    workspace.setAccessibility(true, false, false, false);
    host.clearMotion();
    console.attending.set(false);
    EXPECT_EQ(laid().find(ui::byId("zuli-figure")).prop("scale"), "1,1");
    EXPECT_EQ(springOf(host), unanimated) << "the workspace's reduce motion: no spring";
    host.clearMotion();
    console.attending.set(true);
    EXPECT_EQ(laid().find(ui::byId("zuli-figure")).prop("scale"), "1.035,1.035") << "but she still grows";
    workspace.setAccessibility(false, false, false, false);

    app.deactivate();
    host.clearMotion();
    console.attending.set(false);
    laid();
    EXPECT_EQ(springOf(host), unanimated) << "not the active application: no spring";
    app.activate();

    console.attending.set(true);
    ui::Host reduced(ui::view(mv::Pet{&console, &buddy, &moments, actions, 76}).environment(ui::env::reduceMotion, true));
    reduced.layout({76, 76});
    EXPECT_EQ(reduced.find(ui::byId("zuli-figure")).prop("scale"), "1,1");
    reduced.clearMotion();
    console.attending.set(false);
    reduced.layout({76, 76});
    EXPECT_EQ(springOf(reduced), unanimated);
}

TEST_F(PetTest, DraggingHerMovesHerWindowAndAShortPressIsStillAClick) {
    std::vector<bool> drags;
    actions.drag = [&](bool ended) { drags.push_back(ended); };
    ui::Host h{ui::view(mv::Pet{&console, &buddy, &moments, actions, 76})};
    h.layout({76, 76});
    EXPECT_EQ(h.find(ui::byId("zuli-pet")).prop("dragGesture"), "3 global");
    ASSERT_TRUE(h.drag(ui::byId("zuli-figure"), {40, 12}, 4));
    EXPECT_EQ(drags, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(frontiers, 0) << "a drag is no click";
    drags.clear();
    ASSERT_TRUE(h.drag(ui::byId("zuli-figure"), {2, 1}, 2));
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(frontiers, 1) << "under 3 points: the click";
}

TEST_F(PetTest, HerMenuAndAClick) {
    auto items = laid().contextMenuItems(ui::byId("zuli-pet"));
    EXPECT_EQ(items, (std::vector<std::string>{"Size", "    Small", "✓ Medium", "    Large", "",
                                               "Hide (right-click the menu bar mark to show her again)"}))
        << "no corner entry before she was moved; Medium when no size is stored";
    EXPECT_FALSE(host.contextMenuItemEnabled(ui::byId("zuli-pet"), "Size"));
    ASSERT_TRUE(host.chooseContextMenuItem(ui::byId("zuli-pet"), "    Large"));
    EXPECT_EQ(b::Defaults::standard().real(mv::ZuliTab::scaleKey), std::optional<double>(1.35));
    b::Defaults::standard().setDouble(mv::ZuliTab::scaleKey, 2.0);
    moved = true;
    items = laid().contextMenuItems(ui::byId("zuli-pet"));
    EXPECT_EQ(items, (std::vector<std::string>{"Size", "    Small", "    Medium", "    Large", "", "Move Back to Corner",
                                               "Hide (right-click the menu bar mark to show her again)"}))
        << "a size outside the table ticks none";
    ASSERT_TRUE(host.chooseContextMenuItem(ui::byId("zuli-pet"), "Move Back to Corner"));
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(host.chooseContextMenuItem(ui::byId("zuli-pet"), "Hide (right-click the menu bar mark to show her again)"));
    EXPECT_EQ(hides, 1);

    // Moving, on a stage: the click goes through the video to her.
    std::string root = b::Places::userTemp() + "/pet-package";
    b::removeTree(root);
    b::makeDirs(root + "/clips", 0700);
    nlohmann::json clips = nlohmann::json::object(), files = nlohmann::json::object();
    for (const char* n : {"rest", "work", "doze"}) {
        std::string mov = std::string("clips/") + n + ".mov";
        clips[n] = {{"from", n}, {"to", n}, {"video", {{"mov", mov}}}};
        files[mov] = std::string(64, '0');
        b::writeAtomic(root + "/" + mov, std::string("clip ") + n + " 2000\n");
    }
    b::writeAtomic(root + "/manifest.json",
                   nlohmann::json({{"clips", clips}, {"hubs", {{"rest", "rest"}, {"work", "work"}, {"doze", "doze"}}},
                                   {"files", files}})
                       .dump());
    mv::ZuliVault::setOpened(root);
    buddy.loadPackage();
    loads->runAll();   // the worker loads the folder no verification saw, then hands it back
    clock.advance(0);
    ASSERT_TRUE(buddy.stage.get());
    laid();
    clock.advance(0);
    EXPECT_TRUE(laid().find(ui::byKind("ZuliPlayerSurface"))) << "her moving figure";
    EXPECT_TRUE(buddy.stage.get()->showing.get());
    ASSERT_TRUE(host.tap(ui::byId("zuli-figure")));
    EXPECT_EQ(frontiers, 1);

    // Low Power Mode or reduced motion: her still pose only, the package there all the same.
    buddy.lowPower.set(true);
    EXPECT_FALSE(laid().find(ui::byKind("ZuliPlayerSurface"))) << "Low Power Mode";
    EXPECT_EQ(pose(), "zuli-pose-rest-build");
    buddy.lowPower.set(false);
    ui::Host reduced(ui::view(mv::Pet{&console, &buddy, &moments, actions, 76}).environment(ui::env::reduceMotion, true));
    reduced.layout({76, 76});
    EXPECT_FALSE(reduced.find(ui::byKind("ZuliPlayerSurface"))) << "reduced motion";
    EXPECT_TRUE(laid().find(ui::byKind("ZuliPlayerSurface")));
    b::removeTree(root);
}
