// The stand-in desktop's permission store, reset tool, re-confirmation dialog and System Settings window.
#include <gtest/gtest.h>

#include "platform/desktop/Desktop.hpp"

using platform::base::Json;
using namespace platform::desktop;

namespace {

std::unique_ptr<Desktop> privacyWorld() {
    return localDesktop(Json{{"clock", {{"manual", true}, {"now", 1000}, {"uptime", 1}}},
                             {"screens", Json::array({{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}}, {"scale", 2}}})},
                             {"permissions", {{"byProgram", {{"platform_desktop_tests", {{"accessibility", true}, {"screenRecording", true}}},
                                                             {"helper", {{"accessibility", true}, {"screenRecording", true}, {"bundleId", "app.x"}}}}},
                                              {"reconfirm", {{"dueAt", 1500}}}}}});
}

std::vector<Json> logOf(Desktop& d, const std::string& kind) {
    std::vector<Json> out;
    const Json log = d.call("test.log", Json::object()).value_or(Json::array());
    for (const auto& e : log)
        if (e["kind"] == kind) out.push_back(e);
    return out;
}

bool dialogShown(Desktop& d) {
    const auto list = d.windowList(WindowListOptions{true, false, std::nullopt}).value_or(std::vector<WindowInfo>{});
    for (const auto& w : list)
        if (w.ownerName == "UserNotificationCenter") return true;
    return false;
}

TEST(WorldPrivacy, TheResetToolClearsTheBundlesGrantsAndRefusesWhatItCannotName) {
    auto d = privacyWorld();
    EXPECT_TRUE(d->accessibilityTrusted());
    EXPECT_TRUE(d->call("privacy.reset", Json{{"service", "Accessibility"}, {"bundleId", "app.x"}}));
    EXPECT_FALSE(d->accessibilityTrusted());
    EXPECT_TRUE(d->screenCaptureAllowed()) << "only the named service";
    auto resets = logOf(*d, "privacyReset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0]["programs"], Json::array({"platform_desktop_tests", "helper"}));
    std::string why;
    for (auto args : {Json{{"service", "Camera"}, {"bundleId", "app.x"}}, Json{{"service", "ScreenCapture"}}})
        EXPECT_FALSE(d->call("privacy.reset", args, &why)) << args.dump();
}

TEST(WorldPrivacy, TheReconfirmationDialogComesWhenDueAndTheAnswerMovesTheDate) {
    auto d = privacyWorld();
    CaptureRequest shot;
    shot.display = 1;
    shot.width = 16;
    shot.height = 16;
    std::string error;
    ASSERT_TRUE(d->screenshot(shot, &error)) << error;
    EXPECT_FALSE(dialogShown(*d)) << "not due yet";
    d->call("test.advance", Json{{"seconds", 600}});
    ASSERT_TRUE(d->screenshot(shot, &error)) << error;
    EXPECT_TRUE(dialogShown(*d));
    ASSERT_TRUE(d->screenshot(shot, &error));
    EXPECT_EQ(logOf(*d, "screenRecordingDialog").size(), 1u) << "one dialog at a time";
    EXPECT_TRUE(d->call("test.dialogAnswer", Json{{"allow", true}}));
    EXPECT_FALSE(dialogShown(*d));
    ASSERT_TRUE(d->screenshot(shot, &error));
    EXPECT_FALSE(dialogShown(*d)) << "a month until the next";
    EXPECT_FALSE(d->call("test.dialogAnswer", Json{{"allow", true}})) << "no dialog to answer";
}

TEST(WorldPrivacy, SystemSettingsOpensOnItsPaneTakesADroppedBundleAndFollowsTheSwitch) {
    auto d = privacyWorld();
    ASSERT_TRUE(d->call("settings.open", Json{{"url", "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}}));
    std::optional<int32_t> pid;
    const auto apps = d->runningApps();
    for (const auto& a : apps.value())
        if (a.bundleId == std::optional<std::string>("com.apple.systempreferences")) pid = a.pid;
    ASSERT_TRUE(pid);
    auto windows = *d->windowList(WindowListOptions{});
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().ownerPid, *pid) << "in front";
    EXPECT_EQ(windows.front().layer.value_or(-1), 0);
    EXPECT_GT(windows.front().bounds->width, 200);
    ASSERT_TRUE(d->call("settings.drop", Json{{"path", "/Applications/Mirravel Vond.app/"}, {"program", "helper"}}));
    EXPECT_EQ(*d->call("settings.drop", Json{{"path", "/Applications/Mirravel Vond.app"}, {"program", "helper"}}), false) << "listed once";
    ASSERT_TRUE(d->call("test.settingsSwitch", Json{{"program", "helper"}, {"on", false}}));
    ASSERT_TRUE(d->call("settings.open", Json{{"url", "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}}));
    EXPECT_EQ(d->windowList(WindowListOptions{})->size(), windows.size()) << "one window, brought forward";
    ASSERT_TRUE(d->call("settings.move", Json{{"bounds", {{"x", 10}, {"y", 20}, {"width", 600}, {"height", 400}}}}));
    EXPECT_EQ(d->windowList(WindowListOptions{})->front().bounds->x, 10);
    ASSERT_TRUE(d->call("settings.close", Json::object()));
    std::string why;
    EXPECT_FALSE(d->call("settings.drop", Json{{"path", "/x.app"}}, &why)) << "nothing to drop into";
    EXPECT_EQ(logOf(*d, "settingsSwitch").at(0)["service"], "screenRecording");
}

}  // namespace
