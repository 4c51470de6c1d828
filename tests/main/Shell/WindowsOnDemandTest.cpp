#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "main/Board/VondAsksModel.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace ui = platform::ui;

TEST(WindowsOnDemand, OpenTaskBringsItsMostRecentSessionForward) {
    t::Stage stage;
    mv::UILanguage::Override en(false);
    mv::AppDelegate d;
    using S = mv::FrontierSession;
    auto board = [](const std::string& id, std::vector<std::string> keys) {
        mv::VondAsk task;
        task.ask_id = id;
        task.title = "Task";
        for (auto& k : keys) {
            mv::VondAskWho w;
            w.session.mirror_key = k;
            w.session.host = k.substr(0, k.find(':'));
            w.session.verified = true;   // only verified sessions are brought forward
            task.who.push_back(w);
        }
        mv::VondAsksSnapshot snap;
        snap.asks = mv::VondAsksList{};
        snap.asks->asks = {task};
        mv::VondAsksModel::shared().snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(snap));
    };
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<S> sessions;
        std::optional<std::string> opened;
    } cases[] = {
        {"claude-code key matches a claude child session", {"claude-code:abc"},
         {{"codex:1", "codex", "running", "", 5, {}}, {"codex:2", "codex", "running", "", 1, {{"claude:abc", "claude", "running", "", 1, {}}}}},
         "claude:abc"},
        {"the most recent of two matches", {"codex:1", "codex:2"},
         {{"codex:1", "codex", "", "", 10, {}}, {"codex:2", "codex", "", "", 20, {}}}, "codex:2"},
        {"a tie keeps candidate order", {"codex:1", "codex:2"},
         {{"codex:1", "codex", "", "", 10, {}}, {"codex:2", "codex", "", "", 10, {}}}, "codex:1"},
        {"no match opens the first key", {"cursor:9", "codex:3"}, {{"codex:1", "codex", "", "", 1, {}}}, "cursor:9"},
    };
    for (auto& c : cases) {
        board("t1", c.keys);
        d.frontier.model.snapshot.set(mv::FrontierSnapshot{0, c.sessions});
        d.frontier.model.lastOpened.reset();
        d.openTask("t1");
        EXPECT_EQ(d.frontier.model.lastOpened, c.opened) << c.name;
    }
    // A task without sessions, and one the board does not know, show the brief page instead.
    board("t2", {});
    d.frontier.model.lastOpened.reset();
    d.openTask("t2");
    EXPECT_FALSE(d.frontier.model.lastOpened);
    ASSERT_TRUE(d.hasMainWindow() && d.mainWindow().window());
    EXPECT_TRUE(d.mainWindow().window()->isVisible());
    EXPECT_EQ(d.mainWindow().nav.place.get(), mv::VondPlace::brief);
    d.openTask("missing");
    EXPECT_EQ(d.frontier.model.message.get(), std::optional<std::string>("This task has no session to open on this Mac yet."))
        << "the brief page already shows: it says so instead";
    mv::VondAsksModel::shared().snapshot.set(nullptr);
}

TEST(WindowsOnDemand, SetupTest) {
    auto dir = std::filesystem::temp_directory_path() / ("mv-setup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::base::Env::Override env("MIRRAVEL_SUPPORT_DIR", dir.string());
    mv::KernelPaths::resetForTesting();   // the support folder is resolved once a process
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
    // Past its cap a well-formed list reads as none (it is never parsed on the main thread); a FIFO at once.
    std::string many = "[{\"id\":\"p\"}";
    while (static_cast<int64_t>(many.size()) <= mv::AppDelegate::kDevicesFileCap) many += ",{\"id\":\"p\"}";
    write("devices.json", (many + "]").c_str());
    EXPECT_FALSE(mv::AppDelegate::setupDone());
    EXPECT_FALSE(mv::AppDelegate::pairedOnce());
    write("devices.json", "[{\"id\":\"p\"}]");
    EXPECT_TRUE(mv::AppDelegate::pairedOnce());
    platform::base::remove((dir / "devices.json").string());
    ASSERT_EQ(::mkfifo((dir / "devices.json").c_str(), 0600), 0);
    EXPECT_FALSE(mv::AppDelegate::setupDone());
    EXPECT_FALSE(mv::AppDelegate::pairedOnce());
    std::filesystem::remove_all(dir);
    mv::KernelPaths::resetForTesting();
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
    // What the windows host: the main window's view with its search, the companion's two roots.
    auto* content = dynamic_cast<ak::HostingView*>(first->window()->contentView());
    ASSERT_TRUE(content);
    content->host().layout({900, 680});
    EXPECT_TRUE(content->host().find(ui::byId("main-search")));
    EXPECT_TRUE(content->host().find(ui::byId("main-brief")));
    d.buildPanel();
    d.figureHost->host().layout({0, 0});
    EXPECT_TRUE(d.figureHost->host().find(ui::byId("zuli-figure")));
    d.model.said.set(mv::ConsoleModel::Said{"Codex finished", std::nullopt, 0, 1e12});
    d.model.card.set(mv::ConsoleModel::Card::say);
    d.host->host().layout({0, 0});
    EXPECT_TRUE(d.host->host().find(ui::byId("zuli-said")));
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
