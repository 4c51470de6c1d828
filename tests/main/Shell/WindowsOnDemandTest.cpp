#include <gtest/gtest.h>

#include <filesystem>

#include "main/Shell/AppDelegate.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/RunLoop.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

TEST(WindowsOnDemand, SessionToOpen) {
    using C = mv::AppDelegate::Candidate;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<C> candidates;
        std::optional<std::string> want;
    } cases[] = {
        {"claude-code key matches claude session", {"claude-code:abc"}, {{"codex:1", 5}, {"claude:abc", 1}}, "claude:abc"},
        {"most recent of two matches", {"codex:1", "codex:2"}, {{"codex:1", 10}, {"codex:2", 20}}, "codex:2"},
        {"tie keeps candidate order", {"codex:1", "codex:2"}, {{"codex:1", 10}, {"codex:2", 10}}, "codex:1"},
        {"no match opens the first key", {"cursor:9", "codex:3"}, {{"codex:1", 1}}, "cursor:9"},
        {"no keys: nothing", {}, {{"codex:1", 1}}, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(mv::AppDelegate::sessionToOpen(c.keys, c.candidates), c.want) << c.name;
}

TEST(WindowsOnDemand, SetupTest) {
    auto dir = std::filesystem::temp_directory_path() / ("mv-setup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::base::Env::Override env("MIRRAVEL_SUPPORT_DIR", dir.string());
    auto write = [&](const char* name, const char* text) { platform::base::writeAtomic((dir / name).string(), text); };
    EXPECT_FALSE(mv::AppDelegate::setupDone());
    write("devices.json", "[{\"id\":\"p\"}]");
    EXPECT_FALSE(mv::AppDelegate::setupDone()) << "no scope.json";
    write("scope.json", "{}");
    EXPECT_TRUE(mv::AppDelegate::setupDone());
    for (const char* bad : {"[]", "{\"id\":1}", "not json"}) {
        write("devices.json", bad);
        EXPECT_FALSE(mv::AppDelegate::setupDone()) << bad;
    }
    std::filesystem::remove_all(dir);
}

TEST(WindowsOnDemand, ControllersAreMadeOnceAndShowOnRequest) {
    t::Stage stage;
    mv::AppDelegate d;
    auto* first = &d.mainWindow();
    EXPECT_EQ(&d.mainWindow(), first);
    EXPECT_FALSE(first->window()) << "asking does not show";
    d.menuOpenMain();
    ASSERT_TRUE(first->window());
    EXPECT_TRUE(first->window()->isKeyWindow());
    EXPECT_TRUE(ak::Application::shared().isActive());
    EXPECT_EQ(first->window()->contentSize().width, 900);
}

TEST(WindowsOnDemand, ShowSetupPagesAndTheGuidedWalk) {
    t::Stage stage;
    mv::AppDelegate d;
    d.setupNav.page.set(mv::SetupPage::privacy);
    d.showSetup(std::nullopt, false, true);
    EXPECT_EQ(d.setupNav.page.get(), mv::SetupPage::privacy);
    EXPECT_EQ(d.settingsWindow().selectedIdentifier(), "privacy");
    EXPECT_TRUE(d.settingsWindow().window()->isKeyWindow());
    d.settingsWindow().window()->close();
    d.setupNav.walked = {mv::SetupPage::agents};
    d.showSetup(mv::SetupPage::overview, true, false);
    EXPECT_TRUE(d.setupNav.walked.empty());
    d.setupNav.walked = {mv::SetupPage::agents};
    d.showSetup(mv::SetupPage::overview, true, false);
    EXPECT_EQ(d.setupNav.walked.size(), 1u) << "still guided: kept";
    d.settingsWindow().choose("zuli");
    platform::loop::RunLoop::main().drain();   // the page reaches the window on the run loop's next turn
    EXPECT_EQ(d.settingsWindow().window()->title, "Zuli");
}
