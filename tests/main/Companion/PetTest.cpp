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
#include "main/Shell/PersistedState.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Media.hpp"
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
    PetTest() {
        buddy.resetForTesting();
        moments.resetForTesting();
        b::Defaults::standard().remove(mv::ZuliTab::scaleKey);
    }
    ~PetTest() override {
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

TEST_F(PetTest, AttendingEnlargesHerUnlessMotionIsReducedAndTheSpringOnlyWhenItMayPlay) {
    console.attending.set(true);
    EXPECT_EQ(laid().find(ui::byId("zuli-figure")).prop("scale"), "1.035,1.035");
    ui::Host reduced(ui::view(mv::Pet{&console, &buddy, &moments, actions, 76}).environment(ui::env::reduceMotion, true));
    reduced.layout({76, 76});
    EXPECT_EQ(reduced.find(ui::byId("zuli-figure")).prop("scale"), "1,1");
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
    ASSERT_TRUE(buddy.stage.get());
    laid();
    clock.advance(0);
    EXPECT_TRUE(laid().find(ui::byKind("ZuliPlayerSurface"))) << "her moving figure";
    EXPECT_TRUE(buddy.stage.get()->showing.get());
    ASSERT_TRUE(host.tap(ui::byId("zuli-figure")));
    EXPECT_EQ(frontiers, 1);
    b::removeTree(root);
}
