#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Shell/MainWindowView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;

namespace {
struct MainWindowViewTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    mv::UILanguage::Override en{false};
    mv::MainWindowModel nav;
    mv::LocalSessionsModel sessions;
    mv::VondCaptureModel capture{false};
    mv::VondCommandModel bar{capture, sessions};
    ui::Host host{ui::view(mv::MainWindowView{&nav, &mv::VondAsksModel::shared(), &bar})};
    ~MainWindowViewTest() override { mv::VondAsksModel::shared().mode.set(std::nullopt); }
    ui::Host& laid(ui::Size s = {900, 680}) {
        host.layout(s);
        return host;
    }
};
}  // namespace

TEST_F(MainWindowViewTest, BlankSearchKeepsThePageAndEscapeBringsItBack) {
    EXPECT_TRUE(laid().find(ui::byId("main-brief")));
    host.setText(ui::byId("main-search"), "  \n ");
    EXPECT_TRUE(laid().find(ui::byId("main-brief"))) << "white space only";
    host.setText(ui::byId("main-search"), "login");
    EXPECT_TRUE(laid().find(ui::byId("main-search-results")));
    EXPECT_EQ(capture.draft.get().text, "login");
    host.focus(ui::byId("main-search"));
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_EQ(capture.draft.get().text, "");
    EXPECT_TRUE(laid().find(ui::byId("main-brief")));
}

TEST_F(MainWindowViewTest, SwitchingThePageClearsTheOpenResult) {
    sessions.note.set(std::string("Brought Codex forward."));
    EXPECT_TRUE(laid().find(ui::byId("main-open-result")));
    nav.place.set(mv::VondPlace::made);
    laid();
    EXPECT_FALSE(sessions.note.get());
    EXPECT_FALSE(laid().find(ui::byId("main-open-result")));
    EXPECT_TRUE(host.find(ui::byId("main-made")));
}

TEST_F(MainWindowViewTest, SleepIsDarkAndTheContentNeverShrinksBelowItsMinimum) {
    auto dark = [&] { laid(); return host.dump().find("dark") != std::string::npos; };
    EXPECT_FALSE(dark());
    mv::VondAsksModel::shared().mode.set(mv::VondMode{"sleep"});
    EXPECT_TRUE(dark());
    auto size = host.fittingSize();
    EXPECT_GE(size.width, 720);
    EXPECT_GE(size.height, 480);
}
