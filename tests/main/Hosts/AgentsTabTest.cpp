#include "main/Hosts/AgentsTab.hpp"
#include "platform/base/Defaults.hpp"
#include "main/Hosts/HostSection.hpp"
#include "main/Hosts/OldHelpersNotice.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace pb = platform::base;

class AgentsTabTest : public hostviews::HostViewWorld {
protected:
    AgentsTabTest() { hooks.fixed = true; }
    std::string credential() const { return pb::joinPath(KernelPaths::supportDir(), "content.json"); }
    std::unique_ptr<ui::Host> draw() { return host(AgentsTab{&nav, &hooks, &setup, sync}, 700); }

    platform::loop::ManualClock clock{1.7e9};
    SetupNavigator nav;
    HooksModel hooks;
    AgentSetupModel setup;
    SyncSnapshot sync;
};

TEST_F(AgentsTabTest, TheJoinGateGoesOnceTheCredentialAppearsWithoutReopening) {
    pb::remove(credential());
    AgentsTab::checkJoined(setup);
    sync.skills = SkillsSync{true, std::string("ok"), 1.7e9, 3, 0};
    hooks.fixed = false;   // a live tab: it asks for the hook status and watches for the credential
    auto h = draw();
    EXPECT_TRUE(h->find(ui::byId("join-gate")));
    EXPECT_FALSE(h->find(ui::byId("skills-line")));
    EXPECT_TRUE(h->find(ui::byId("host-section-claude")));
    EXPECT_TRUE(h->find(ui::byId("host-section-codex")));
    EXPECT_TRUE(h->find(ui::byId("host-section-cursor")));
    EXPECT_TRUE(h->find(ui::byId("agents-explanation")));

    pb::makeDirs(KernelPaths::supportDir());
    ASSERT_TRUE(pb::writeAtomic(credential(), "{}"));
    clock.advance(1.9);
    h->update();
    EXPECT_TRUE(h->find(ui::byId("join-gate")));
    clock.advance(0.2);
    h->update();
    EXPECT_FALSE(h->find(ui::byId("join-gate")));
    EXPECT_TRUE(setup.joined.peek());
    EXPECT_TRUE(h->find(ui::byId("skills-line")));
    pb::remove(credential());
}

TEST_F(AgentsTabTest, AddPhoneGoesToTheOverviewWithPairingStarted) {
    pb::remove(credential());
    AgentsTab::checkJoined(setup);
    nav.page = SetupPage::agents;
    auto h = draw();
    ASSERT_TRUE(h->tap(ui::byId("settings-banner-action")));
    EXPECT_EQ(nav.page.peek(), SetupPage::overview);
    nav.pairing.stop();
}

TEST_F(AgentsTabTest, SkillLibraryLines) {
    struct Case {
        const char* name;
        bool joined;
        std::optional<SkillsSync> skills;
        std::optional<std::string> line;
    } cases[] = {
        {"not joined", false, SkillsSync{true, std::string("ok"), std::nullopt, 1, 0}, std::nullopt},
        {"no record", true, std::nullopt, std::nullopt},
        {"off", true, SkillsSync{false, std::string("failed"), std::nullopt, 1, 0}, "Skill library: sync is off"},
        {"partial", true, SkillsSync{true, std::string("partial"), std::nullopt, 12, 0}, "Skill library: 12 synced to all three agents ()"},
        {"conflicts", true, SkillsSync{true, std::string("ok"), std::nullopt, 12, 2},
         "Skill library: 12 synced to all three agents (); 2 share a name with your own skill and were left alone"},
        {"failed", true, SkillsSync{true, std::string("failed"), std::nullopt, 0, 0}, "Skill library: the last sync failed (); it will retry"},
        {"other state", true, SkillsSync{true, std::string("running"), std::nullopt, 4, 0}, std::nullopt},
    };
    WordingLanguage en(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentsTab::skillsLine(c.joined, c.skills), c.line);
    }
    pb::Env::Override tz("TZ", "UTC");
    UILanguage::Override region(false, std::string("US"));
    // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(AgentsTab::skillsLine(true, SkillsSync{true, std::string("ok"), 1.7e9, 5, 0}),
              "Skill library: 5 synced to all three agents (10:13\u202fPM)");
    WordingLanguage zh(true);
    EXPECT_EQ(AgentsTab::skillsLine(true, SkillsSync{true, std::string("ok"), std::nullopt, 5, 1}),
              "Skill 库：5 个已同步到三家 Agent（）；1 个和你自己的 Skill 重名，没有覆盖");
}

TEST_F(AgentsTabTest, OldToolServers) {
    pb::Env::Override tz("TZ", "UTC");
    // Tuesday 2026-12-15 09:30 UTC
    const double tuesday = 1797327000;
    OldHelper cursor{41, "cursor", std::string("/home/me/src/myrepo"), tuesday};
    OldHelper claude{42, "claude-code", std::nullopt, tuesday};
    OldHelper codex{43, "codex", std::string(""), tuesday};
    EXPECT_EQ(OldHelpersNotice::item(cursor, false), "Cursor · myrepo · since Tue 09:30");
    EXPECT_EQ(OldHelpersNotice::item(claude, false), "Claude Code · since Tue 09:30");
    EXPECT_EQ(OldHelpersNotice::item(codex, true), "Codex · 周二 09:30 起");

    auto one = host(OldHelpersNotice{{cursor}, false});
    EXPECT_THAT(one->texts(), ::testing::ElementsAre(
                                  "1 agent window still runs an older Mirravel. Reload it once and it will update with Vond from then on.",
                                  "Cursor · myrepo · since Tue 09:30", "Cursor: reload Mirravel in MCP settings."));
    auto two = host(OldHelpersNotice{{codex, claude}, false});
    EXPECT_THAT(two->find(ui::byId("old-helpers-headline")).text(), ::testing::StartsWith("2 agent windows still run"));
    EXPECT_EQ(two->find(ui::byId("old-helpers-sessions")).text(), "Claude Code / Codex: start a new session.");
    EXPECT_EQ(OldHelpersNotice::headline(3, true), "有 3 个 Agent 窗口还在用旧版 Mirravel，重载一次之后就会随 Vond 自动更新。");
    EXPECT_TRUE(host(OldHelpersNotice{{}, false})->texts().empty());
}

TEST_F(AgentsTabTest, TheGuidedWalkButton) {
    nav.setGuided(true);
    nav.page = SetupPage::agents;
    bool walked = false;
    nav.onAgentsWalked = [&] { walked = true; };
    auto h = draw();
    EXPECT_EQ(h->find(ui::byId("agents-walk")).text(), "Not Now");
    HooksModel::Hook hk;
    hk.agent = "codex";
    hk.installed = hk.current = true;
    hooks.hooks = std::map<std::string, HooksModel::Hook>{{"codex", hk}};
    h->update();
    EXPECT_EQ(h->find(ui::byId("agents-walk")).text(), "Done");
    ASSERT_TRUE(h->tap(ui::byId("agents-walk")));
    EXPECT_TRUE(walked);
    EXPECT_EQ(nav.page.peek(), SetupPage::privacy);
    nav.setGuided(false);
    h->update();
    EXPECT_FALSE(h->find(ui::byId("agents-walk")));
}

TEST_F(AgentsTabTest, AStatusErrorWithoutAHostIsSaidOnce) {
    hooks.error = HooksModel::Error{"", "The sync service didn't answer."};
    pb::Defaults::standard().setBool(HostSection::kShowsEachKey, true);
    auto h = draw();
    EXPECT_EQ(h->findAll(ui::byText("The sync service didn't answer.")).size(), 1u);
    EXPECT_TRUE(h->find(ui::byId("hooks-error")));
    pb::Defaults::standard().remove(HostSection::kShowsEachKey);
}

}  // namespace
}  // namespace mv
