// A person at the stand-in desktop (desktopd) scrolls the Settings window with desk as they would with a wheel:
// the Overview to its last line, with the window's title bar and tabs drawn where they are and the Privacy tab
// answering a click; then the scope sheet of 10,004 folders to its last folder, where None and All leave the sheet
// drawn whole over the page. Each time the desktop's picture of the window is the window's whole drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/VondSetupView.hpp"
#include "main/Shell/SettingsWindowController.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

namespace {

namespace ak = platform::appkit;
namespace dk = platform::desktop;
namespace ui = platform::ui;
using platform::base::Json;

constexpr double kSettingsScreenHeight = 900;

struct SettingsScrollScene {
    ak::testing::Stage stage;
    testing_desktop::DesktopWorld desktopd{Json{
        {"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", kSettingsScreenHeight}}},
                                      {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 1440}, {"height", kSettingsScreenHeight - 25}}},
                                      {"scale", 1}}})},
        {"permissions", {{"screenRecording", true}, {"accessibility", true}}}}};
    std::unique_ptr<dk::Desktop> client = dk::connectDesktop(desktopd.socket());
    mv::SetupNavigator nav;
    mv::SyncStatusModel sync;
    mv::ScopeModel scope;
    mv::HooksModel hooks;
    mv::AgentSetupModel setup;
    mv::PermissionsModel perms;
    mv::InboxRunner inbox;
    std::unique_ptr<mv::SettingsWindowController> controller;

    SettingsScrollScene() {
        platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
        ak::testing::setScreens({ak::Screen::make({0, 0, 1440, kSettingsScreenHeight}, 25, "Built-in", 1)});
        ak::WindowServer::shared().start(client.get());
        hooks.fixed = true;
        controller = std::make_unique<mv::SettingsWindowController>(nav, [this] {
            return ui::view(mv::VondSetupView{&nav, &sync, &scope, &hooks, &setup, &perms, &inbox});
        });
    }
    ~SettingsScrollScene() {
        controller.reset();
        ak::WindowServer::shared().stop();
    }
    ak::Window& window() { return *controller->window(); }
    ui::Host& host() { return dynamic_cast<ak::HostingView&>(*window().contentView()).host(); }
    void settle() {
        platform::loop::RunLoop::main().drain();
        ak::WindowServer::shared().commit();
        platform::loop::RunLoop::main().drain();
    }
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 4000; ++i) {
            settle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    int desk(const std::vector<std::string>& args) {
        std::string cmd = "MIRRAVEL_DESKTOP='" + desktopd.socket() + "' timeout -s KILL 60 '" + std::string(MV_BINARY_DIR) + "/tools/desk'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A point of the window's tree as desk names it (points from the screen's top left).
    std::pair<std::string, std::string> deskPoint(ui::Point p) {
        auto& v = *window().contentView();
        const ak::Rect tree = window().convertToScreen(v.convertToWindow(ak::Rect{0, 0, v.frame().width, v.frame().height}));
        return {std::to_string(tree.x + p.x), std::to_string(kSettingsScreenHeight - tree.maxY() + p.y)};
    }
    // Whether a view is inside every scroll view around it.
    bool inView(const ui::Found& f) {
        if (!f) return false;
        const ui::Rect r = f.frame();
        for (ui::Found x = f.parent(); x; x = x.parent())
            if (x.kind() == "ScrollView") {
                const ui::Rect s = x.frame();
                if (r.y < s.y - 0.5 || r.maxY() > s.maxY() + 0.5) return false;
            }
        return true;
    }
    // The desktop's picture of the window against its whole drawing (the rows of the rounded corners aside).
    std::string pictureDifference() {
        settle();
        auto number = ak::WindowServer::shared().numberOf(window());
        if (!number) return "not on the desktop";
        dk::CaptureRequest req;
        req.window = *number;
        req.width = int(window().frame().width);
        req.height = int(window().frame().height);
        std::string why;
        auto shot = client->screenshot(req, &why);
        if (!shot) return "no picture: " + why;
        const ak::WindowPixels whole = ak::detail::drawWindowPixels(window(), 1);
        if (shot->rgba.size() != whole.rgba.size()) return "sizes differ";
        const size_t row = size_t(whole.width) * 4;
        size_t differ = 0, first = 0;
        for (size_t i = row * 12; i < whole.rgba.size() - row * 12; ++i)
            if (shot->rgba[i] != whole.rgba[i] && differ++ == 0) first = i / 4;
        return differ ? std::to_string(differ) + " bytes differ, the first at (" + std::to_string(first % size_t(whole.width)) + ", " +
                            std::to_string(first / size_t(whole.width)) + ")"
                      : "";
    }
    // The title bar and the tabs as drawn: the picture's top rows.
    std::string chrome() {
        const ak::WindowPixels whole = ak::detail::drawWindowPixels(window(), 1);
        return whole.rgba.substr(size_t(whole.width) * 4 * 12, size_t(whole.width) * 4 * size_t(window().contentInsetTop() - 12));
    }
};

}  // namespace

TEST(SettingsScroll, APersonScrollsTheOverviewToItsEndAndTheScopeSheetToItsLastFolder) {
    SettingsScrollScene s;
    Json repos = Json::array();
    for (int i = 0; i < 10004; ++i) repos.push_back(Json{{"repo", "/r/" + std::to_string(i)}, {"sessions", 1}});
    s.scope.apply(std::nullopt, mv::ScopeModel::Saved{7, {"claude"}, {}}, Json{{"repos", repos}});
    s.nav.page.set(mv::SetupPage::overview);
    s.controller->show(true);
    ASSERT_TRUE(s.until([&] { return ak::WindowServer::shared().numberOf(s.window()).has_value(); }));
    const std::string chromeBefore = s.chrome();
    const std::string lastLine = "Something wrong? Help menu › Export Diagnostics";
    ASSERT_TRUE(s.host().find(ui::byText(lastLine)));
    EXPECT_FALSE(s.inView(s.host().find(ui::byText(lastLine)))) << "the Overview is longer than its window";

    const ui::Size size = s.host().size();
    const auto [x, y] = s.deskPoint({size.width / 2, size.height / 2});
    ASSERT_EQ(s.desk({"scroll", x, y, "100000"}), 0);
    EXPECT_TRUE(s.until([&] { return s.inView(s.host().find(ui::byText(lastLine))); })) << "the last line is reached";
    EXPECT_EQ(s.pictureDifference(), "");
    EXPECT_EQ(s.chrome(), chromeBefore) << "the title bar and the tabs stay where they were";

    // The Privacy tab, clicked where it is drawn.
    std::optional<ak::Rect> privacy;
    for (auto& [item, frame] : s.window().toolbarItemFrames())
        if (item->itemIdentifier() == "privacy") privacy = frame;
    ASSERT_TRUE(privacy);
    ASSERT_EQ(s.desk({"click", std::to_string(privacy->midX()), std::to_string(kSettingsScreenHeight - privacy->midY())}), 0);
    ASSERT_TRUE(s.until([&] { return s.nav.page.get() == mv::SetupPage::privacy; }));

    // The scope sheet, to its last folder; None and All leave it drawn whole, its bottom bar too.
    auto button = s.host().find(ui::byId("privacy-scope-button"));
    ASSERT_TRUE(button);
    const auto [bx, by] = s.deskPoint({button.frame().midX(), button.frame().midY()});
    ASSERT_EQ(s.desk({"click", bx, by}), 0);
    ASSERT_TRUE(s.until([&] { return !s.host().presentations().empty(); }));
    const ui::Rect sheet = s.host().presentations().back().frame();
    const auto [sx, sy] = s.deskPoint({sheet.midX(), sheet.midY()});
    ASSERT_EQ(s.desk({"scroll", sx, sy, "1000000"}), 0);
    EXPECT_TRUE(s.until([&] { return s.inView(s.host().find(ui::byId("folder-/r/10003"))); })) << "the last folder is reached";
    EXPECT_EQ(s.pictureDifference(), "");
    EXPECT_NE(s.desk({"click", "--label", "None"}), 0) << "scrolled out of view, not there to click";
    ASSERT_EQ(s.desk({"scroll", sx, sy, "-1000000"}), 0);
    ASSERT_TRUE(s.until([&] { return s.inView(s.host().find(ui::byId("scope-none"))); }));
    for (const char* label : {"None", "All"}) {
        SCOPED_TRACE(label);
        ASSERT_EQ(s.desk({"click", "--label", label}), 0);
        const size_t left = std::string(label) == "None" ? 10004 : 0;
        EXPECT_TRUE(s.until([&] { return s.scope.excluded().size() == left; })) << s.scope.excluded().size();
        EXPECT_EQ(s.pictureDifference(), "");
    }
    EXPECT_TRUE(s.inView(s.host().find(ui::byId("scope-primary")))) << "the sheet's bottom bar";
}
