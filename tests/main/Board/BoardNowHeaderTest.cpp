// The float's now header: the mark, the mode strip from the board model, and the put-back entry of a dragged float.
#include <gtest/gtest.h>

#include "main/Shell/VondNowHeader.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace ak = platform::appkit;

// The application's delegate for the test: counts the put-back messages that reach it.
struct BoardNowHeaderDelegate final : ak::ApplicationDelegate, ak::Responder {
    int unpinned = 0;
    BoardNowHeaderDelegate() { setAction(VondNowHeader::kUnpinAction, [this](const void*) { ++unpinned; }); }
};

struct BoardNowHeaderTest : ::testing::Test {
    platform::base::Defaults defaults{"app.mirravel.now-header-test"};
    VondAsksModel model{defaults};
    ui::Host host{ui::View(VondNowHeader{&model, &defaults})};
    BoardNowHeaderTest() { host.layout({340, 0}); }
    ~BoardNowHeaderTest() override { defaults.removeAll(); }
    bool selected(const std::string& id) {
        auto f = host.find(ui::byId(id));
        return f && (static_cast<unsigned>(f.traits()) & static_cast<unsigned>(ui::AccessibilityTrait::isSelected));
    }
};

TEST_F(BoardNowHeaderTest, TheStripFollowsTheBoardsModeAndShowsBuildWithoutOne) {
    EXPECT_TRUE(host.find(ui::byKind("MirravelMark")));
    EXPECT_TRUE(selected("mode.build")) << "no mode reported yet";
    EXPECT_FALSE(selected("mode.wild"));

    model.mode.set(VondMode{"wild"});
    host.update();
    EXPECT_TRUE(selected("mode.wild"));
    EXPECT_FALSE(selected("mode.build"));

    model.mode.set(VondMode{"sleep"});
    host.update();
    EXPECT_FALSE(host.find(ui::byId("mode.build"))) << "Sleep shows its label instead of the segments";
    EXPECT_EQ(host.find(ui::byId("mode.sleepLabel")).text(), VondMode{"sleep"}.line());
    EXPECT_TRUE(host.find(ui::byId("mode.wake")));

    model.mode.set(VondMode{"lunch"});
    host.update();
    EXPECT_FALSE(selected("mode.build"));
    EXPECT_FALSE(selected("mode.wild")) << "an unknown word selects nothing";
}

TEST_F(BoardNowHeaderTest, OnlyADraggedFloatOffersToGoBack) {
    UILanguage::Override english(false);
    BoardNowHeaderDelegate delegate;
    auto& app = ak::Application::shared();
    auto* previous = app.delegate();
    app.setDelegate(&delegate);

    EXPECT_TRUE(host.contextMenuItems(ui::byId("now.header")).empty());
    defaults.setBool(VondNowHeader::kPinnedKey, true);   // the person dragged the float away
    host.update();
    const auto items = host.contextMenuItems(ui::byId("now.header"));
    ASSERT_EQ(items, std::vector<std::string>{"Put the float back under the menu bar"});
    EXPECT_TRUE(host.chooseContextMenuItem(ui::byId("now.header"), items[0]));
    EXPECT_EQ(delegate.unpinned, 1) << "sent up the responder chain to the delegate";

    defaults.setBool(VondNowHeader::kPinnedKey, false);
    host.update();
    EXPECT_TRUE(host.contextMenuItems(ui::byId("now.header")).empty());
    app.setDelegate(previous);
}

TEST_F(BoardNowHeaderTest, TheEntryInChinese) {
    UILanguage::Override chinese(true);
    defaults.setBool(VondNowHeader::kPinnedKey, true);
    host.update();
    EXPECT_EQ(host.contextMenuItems(ui::byId("now.header")), std::vector<std::string>{"浮窗贴回菜单栏"});
}

}  // namespace
}  // namespace mv
