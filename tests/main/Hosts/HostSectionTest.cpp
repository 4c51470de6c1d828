#include <set>

#include "MirravelUI/Controls/MvBoundedList.hpp"
#include "main/Hosts/HostSection.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Hosts/HostViewTestKit.hpp"

namespace mv {
namespace {

namespace hv = hostviews;
namespace ui = platform::ui;
using hostviews::Json;
using SectionHook = HooksModel::Hook;

SectionHook sectionHook(std::string agent, bool installed, bool current, std::string file = "/etc/hooks.json") {
    SectionHook h;
    h.agent = std::move(agent);
    h.file = std::move(file);
    h.configExists = true;
    h.installed = installed;
    h.current = current;
    return h;
}

class HostSectionTest : public hostviews::HostViewWorld {
protected:
    HostSectionTest() {
        hooks.fixed = true;
        hooks.loaded = true;
        platform::base::Defaults::standard().remove(HostSection::kShowsEachKey);
    }
    void setHook(const SectionHook& h) { hooks.hooks = std::map<std::string, SectionHook>{{h.agent, h}}; }
    HostSection section(bool joined) { return {&hooks, &tools, joined, agent, seen, sync}; }
    std::unique_ptr<ui::Host> draw(bool joined) { return host(section(joined), 640); }
    void installTools() {
        tools.written = std::vector<HostToolsModel::Change>{hv::change("skill", "/etc/skill.md", "none", true)};
        tools.phase = HostToolsModel::Installed{};
    }
    // The hook commands the section had the sync service run (its allow-rule loading aside).
    std::vector<Json> ferrantCalls() const {
        std::vector<Json> out;
        for (auto& c : world.calls("ferrant"))
            if (c["args"].is_array() && !c["args"].empty() && c["args"][0].get<std::string>().ends_with("-hooks")) out.push_back(c);
        return out;
    }
    bool waitForHookCalls(size_t n) {
        return platform::loop::RunLoop::main().runUntil([&] { return ferrantCalls().size() >= n; }, 30);
    }

    platform::loop::ManualClock clock{1.7e9};
    HooksModel hooks;
    HostToolsModel tools{"claude-code"};
    std::string agent = "claude";
    std::optional<double> seen;
    SyncSnapshot sync;
};

TEST_F(HostSectionTest, ConnectRowStates) {
    auto trustless = sectionHook("codex", true, true);
    trustless.trustRecorded = false;
    auto cursorAbsent = sectionHook("cursor", false, false);
    cursorAbsent.isExtension = true;
    cursorAbsent.configExists = false;
    struct Case {
        const char* name;
        std::string agent;
        std::optional<SectionHook> hook;
        bool joined, toolsOn;
        std::optional<std::string> word;
        const char* tone;
        bool on, detail, hasSwitch;
    } cases[] = {
        {"nothing, not joined", "claude", sectionHook("claude", false, false), false, false, "Not connected", "plain", false, true, true},
        {"healthy, not joined", "claude", sectionHook("claude", true, true), false, false, "Connected", "ok", true, false, true},
        {"healthy, joined, no tracking", "claude", sectionHook("claude", true, true), true, false, "Approvals connected", "plain", false, true, true},
        {"healthy, joined, tracking", "claude", sectionHook("claude", true, true), true, true, "Connected", "ok", true, false, true},
        {"outdated", "claude", sectionHook("claude", true, false), true, true, "Needs attention", "attention", false, true, true},
        {"untrusted", "codex", trustless, false, false, "Needs attention", "attention", false, true, true},
        {"tracking only", "claude", sectionHook("claude", false, false), true, true, "Task tracking connected", "plain", false, true, true},
        {"cursor missing", "cursor", cursorAbsent, true, false, "Not installed", "plain", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agent = c.agent;
        setHook(*c.hook);
        tools.phase = HostToolsModel::Idle{};
        if (c.toolsOn) installTools();
        auto h = draw(c.joined);
        const std::string id = "host-state-" + c.agent;
        EXPECT_EQ(h->find(ui::byId(id)).text(), c.word.value_or(""));
        EXPECT_EQ(hv::toneOf(*h, id), c.tone);
        auto sw = h->find(ui::byId("host-switch-" + c.agent));
        EXPECT_EQ(bool(sw), c.hasSwitch);
        if (sw) {
            EXPECT_EQ(sw.value(), c.on ? "1" : "0");
            EXPECT_EQ(sw.label(), "Connect " + HooksModel::displayName(c.agent));
        }
        EXPECT_EQ(bool(h->find(ui::byId("connect-row-" + c.agent)).find(ui::byTextContaining("reaches your phone"))), c.detail);
    }
    // Before the first hook status, a host with nothing connected says nothing rather than "Not connected".
    agent = "claude";
    hooks.hooks = std::map<std::string, SectionHook>{};
    hooks.loaded = false;
    tools.phase = HostToolsModel::Idle{};
    EXPECT_FALSE(draw(true)->find(ui::byId("host-state-claude")));
}

TEST_F(HostSectionTest, TheSwitchProposesWhatIsMissingAndNothingElse) {
    // Not joined, nothing on: only the hook is proposed.
    setHook(sectionHook("claude", false, false));
    auto h = draw(false);
    ASSERT_TRUE(h->tap(ui::byId("host-switch-claude")));
    EXPECT_EQ(hooks.busy.peek(), std::optional<std::string>("claude"));
    EXPECT_FALSE(tools.reviewing.peek());
    EXPECT_EQ(h->find(ui::byId("host-switch-claude")).value(), "0");
    ASSERT_TRUE(waitForHookCalls(1));
    EXPECT_EQ(ferrantCalls()[0]["args"], Json::array({"install-hooks", "claude", "--dry-run"}));
    platform::loop::RunLoop::main().runUntil([&] { return !hooks.busy.peek(); }, 30);

    // Joined with a healthy hook: the hook is not proposed again; the tools review starts.
    setHook(sectionHook("claude", true, true));
    hooks.review = std::nullopt;
    scenario({{"plans", {{"claude-code", hv::plan(Json::array({hv::changeJson("skill", "/s")}))}}}});
    auto joined = draw(true);
    ASSERT_TRUE(joined->tap(ui::byId("host-switch-claude")));
    EXPECT_FALSE(hooks.busy.peek());
    EXPECT_TRUE(tools.reviewing.peek());
    EXPECT_TRUE(tools.isWorking());
    ASSERT_TRUE(settle(tools));
    EXPECT_TRUE(section(true).presentsSheet());

    // Off, joined and all connected: the hook removal and the whole-host removal are pending together.
    tools.reviewing = false;
    installTools();
    auto on = draw(true);
    EXPECT_EQ(on->find(ui::byId("host-switch-claude")).value(), "1");
    ASSERT_TRUE(on->tap(ui::byId("host-switch-claude")));
    EXPECT_EQ(hooks.busy.peek(), std::optional<std::string>("claude"));
    EXPECT_TRUE(tools.confirmingUninstall.peek());
    ASSERT_TRUE(waitForHookCalls(2));
    EXPECT_EQ(ferrantCalls()[1]["args"], Json::array({"uninstall-hooks", "claude", "--dry-run"}));
    platform::loop::RunLoop::main().runUntil([&] { return !hooks.busy.peek(); }, 30);

    // Off, not joined (so nothing of task tracking is in place): only the hook removal.
    tools.confirmingUninstall = false;
    tools.phase = HostToolsModel::Idle{};
    auto notJoined = draw(false);
    ASSERT_TRUE(notJoined->tap(ui::byId("host-switch-claude")));
    EXPECT_FALSE(tools.confirmingUninstall.peek());
    platform::loop::RunLoop::main().runUntil([&] { return !hooks.busy.peek(); }, 30);
}

TEST_F(HostSectionTest, TaskTrackingStatusLines) {
    using Check = HostToolsModel::Check;
    struct Case {
        const char* name;
        HostToolsModel::Phase phase;
        std::vector<Check> checks;
        std::optional<std::string> status;
        size_t changes;
        std::optional<std::string> en, zh;
    } cases[] = {
        {"idle", HostToolsModel::Idle{}, {}, {}, 0, std::nullopt, std::nullopt},
        {"working", HostToolsModel::Working{"Checking…"}, {}, {}, 0, "Checking…", "Checking…"},
        {"conflict", HostToolsModel::Review{false}, {}, "conflict", 1, "Conflict", "有冲突"},
        {"review, none on", HostToolsModel::Review{false}, {}, {}, 1, "Not connected", "未接入"},
        {"removed", HostToolsModel::Uninstalled{}, {}, {}, 0, "Removed", "已移除"},
        {"failed", HostToolsModel::Failed{"x"}, {}, {}, 0, "Didn't finish", "没能完成"},
        {"installed, only informational", HostToolsModel::Installed{}, {{"skill_trigger", "failed", {}, {}, {}}}, {}, 0, "Connected", "已接入"},
        {"installed, all passed", HostToolsModel::Installed{}, {{"config_registered", "ok", {}, {}, {}}, {"skill_installed", "ok", {}, {}, {}}},
         {}, 0, "Connected · All 2 checks passed", "已接入 · 2 项检查都通过"},
        {"installed, one not run", HostToolsModel::Installed{},
         {{"config_registered", "ok", {}, {}, {}}, {"skill_installed", "ok", {}, {}, {}}, {"rules_installed", "not_run", {}, {}, {}}}, {}, 0,
         "Connected · 2 checks passed, 1 not run", "已接入 · 2 项检查通过，1 项没检查"},
        {"installed, failed", HostToolsModel::Installed{}, {{"config_registered", "failed", {}, {}, {}}}, {}, 0,
         "Connected, but a check failed", "已接入，但有检查没通过"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools.phase = c.phase;
        tools.checks = c.checks;
        tools.status = c.status;
        tools.changes = std::vector<HostToolsModel::Change>(c.changes, hv::change("skill", "/s", "create", false));
        {
            WordingLanguage en(false);
            EXPECT_EQ(section(true).statusLine(), c.en);
        }
        WordingLanguage zh(true);
        EXPECT_EQ(section(true).statusLine(), c.zh);
    }
    tools.phase = HostToolsModel::Review{false};
    tools.status = std::nullopt;
    tools.written = std::vector<HostToolsModel::Change>{hv::change("skill", "/s", "none", true), hv::change("rules", "/r", "create", false),
                                                        hv::change("hook", "/h", "create", false)};
    EXPECT_EQ(section(true).statusLine(), "1 of 3 pieces connected");
}

TEST_F(HostSectionTest, TaskTrackingActionsAndNotes) {
    platform::base::Defaults::standard().setBool(HostSection::kShowsEachKey, true);
    tools.phase = HostToolsModel::Review{false};
    tools.changes = std::vector<HostToolsModel::Change>{hv::change("skill", "/s", "create", false)};
    auto h = draw(true);
    EXPECT_EQ(h->find(ui::byId("tools-note")).text(),
              "Lets Claude Code keep track of your tasks. One change, each shown to you before anything is written.");
    tools.changes = std::vector<HostToolsModel::Change>(2, hv::change("skill", "/s", "create", false));
    h->update();
    EXPECT_THAT(h->find(ui::byId("tools-note")).text(), ::testing::HasSubstr(". 2 changes, each shown"));
    ASSERT_TRUE(h->tap(ui::byId("tools-connect")));
    EXPECT_TRUE(tools.reviewing.peek());
    EXPECT_FALSE(h->find(ui::byId("tools-note")));
    EXPECT_FALSE(h->find(ui::byId("tools-connect")));

    tools.reviewing = false;
    tools.phase = HostToolsModel::Failed{"It broke."};
    h->update();
    EXPECT_EQ(h->find(ui::byId("tools-note")).text(), "It broke.");
    EXPECT_TRUE(h->find(ui::byId("tools-check-again")));

    // Installed: a failed repairable check opens the checks unasked and offers a repair.
    tools.phase = HostToolsModel::Installed{};
    tools.checks = std::vector<HostToolsModel::Check>{{"config_registered", "failed", {}, {}, {}}, {"skill_trigger", "ok", {}, {}, {}}};
    h->update();
    EXPECT_TRUE(h->find(ui::byId("tools-repair")));
    EXPECT_FALSE(h->find(ui::byId("tools-show-each")));
    EXPECT_TRUE(h->find(ui::byId("check-config_registered")));
    EXPECT_TRUE(h->find(ui::byId("check-skill_trigger")));
    EXPECT_TRUE(h->find(ui::byId("tools-remove")));

    // All passing: the checks fold until asked; "Remove…" asks once.
    tools.checks = std::vector<HostToolsModel::Check>{{"config_registered", "ok", {}, {}, {}}};
    h->update();
    EXPECT_FALSE(h->find(ui::byId("tools-repair")));
    EXPECT_FALSE(h->find(ui::byId("check-config_registered")));
    ASSERT_TRUE(h->tap(ui::byId("tools-show-each")));
    EXPECT_TRUE(h->find(ui::byId("check-config_registered")));
    EXPECT_EQ(h->find(ui::byId("tools-show-each")).text(), "Hide");
    ASSERT_TRUE(h->tap(ui::byId("tools-remove")));
    EXPECT_TRUE(tools.confirmingUninstall.peek());
    EXPECT_FALSE(h->find(ui::byId("tools-remove")));
    tools.checks = std::vector<HostToolsModel::Check>{};
    h->update();
    EXPECT_FALSE(h->find(ui::byId("tools-show-each")));

    // Not joined: the join hint, no actions, no piece rows.
    tools.written = std::vector<HostToolsModel::Change>{hv::change("skill", "/s", "none", true)};
    auto out = draw(false);
    EXPECT_TRUE(out->find(ui::byId("tools-row")).find(ui::byTextContaining("once this Mac joins your account")));
    EXPECT_FALSE(out->find(ui::byId("tools-verify")));
    EXPECT_FALSE(out->find(ui::byId("piece-skill")));
    EXPECT_TRUE(draw(true)->find(ui::byId("piece-skill")));

    // One piece in two files is two rows, each with its own file.
    tools.written = std::vector<HostToolsModel::Change>{hv::change("rules", "/a/AGENTS.md", "none", true), hv::change("rules", "/b/AGENTS.md", "none", true)};
    auto two = draw(true);
    auto rows = two->findAll(ui::byId("piece-path-rules"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(), "/a/AGENTS.md");
    EXPECT_EQ(rows[1].text(), "/b/AGENTS.md");
}

TEST_F(HostSectionTest, WrittenPlaces) {
    const std::string home = platform::base::Places::home();
    auto hk = sectionHook("claude", true, true, home + "/.claude/settings.json");
    setHook(hk);
    installTools();
    auto marked = hv::change("mcp_server", "/opt/claude.json", "none", true);
    marked.marker = "mcpServers.mirravel";
    tools.written = std::vector<HostToolsModel::Change>{marked, hv::change("skill", home + "/.claude/skills/mirravel/SKILL.md", "none", true)};
    EXPECT_EQ(section(true).writtenPlaces(),
              (std::vector<std::string>{"~/.claude/settings.json (hooks.PermissionRequest)", "/opt/claude.json (mcpServers.mirravel)",
                                        "~/.claude/skills/mirravel/SKILL.md"}));
    EXPECT_EQ(draw(true)->find(ui::byId("written-places-claude")).text(),
              "Mirravel wrote in: ~/.claude/settings.json (hooks.PermissionRequest), /opt/claude.json (mcpServers.mirravel), "
              "~/.claude/skills/mirravel/SKILL.md");

    agent = "cursor";
    auto ext = sectionHook("cursor", true, true, home + "/.cursor/extensions");
    ext.isExtension = true;
    setHook(ext);
    tools.phase = HostToolsModel::Review{false};
    tools.written = std::vector<HostToolsModel::Change>{hv::change("skill", "/s", "create", false), hv::change("rules", "/r", "none", true)};
    EXPECT_EQ(section(true).writtenPlaces(), (std::vector<std::string>{"~/.cursor/extensions (mirravel.ferrant)", "/r"}));
    {
        WordingLanguage zh(true);
        EXPECT_EQ(section(true).writtenPlaces()[0], "~/.cursor/extensions（mirravel.ferrant）");
    }
    hooks.hooks = std::map<std::string, SectionHook>{};
    tools.written = std::vector<HostToolsModel::Change>{hv::change("skill", "/s", "create", false)};
    EXPECT_TRUE(section(true).writtenPlaces().empty());
    EXPECT_FALSE(draw(true)->find(ui::byId("written-places-cursor")));
}

TEST_F(HostSectionTest, EachPieceIsOneSettingForAllSections) {
    HostToolsModel codex("codex");
    auto h = host(ui::VStack({section(true), ui::view(HostSection{&hooks, &codex, true, "codex", std::nullopt, sync})}));
    EXPECT_FALSE(h->find(ui::byId("approvals-row-claude")));
    EXPECT_FALSE(h->find(ui::byId("approvals-row-codex")));
    ASSERT_TRUE(h->tap(ui::byText("Each piece")));
    EXPECT_TRUE(h->find(ui::byId("approvals-row-claude")));
    EXPECT_TRUE(h->find(ui::byId("approvals-row-codex")));
    EXPECT_EQ(platform::base::Defaults::standard().boolean(HostSection::kShowsEachKey), std::optional<bool>(true));
}

TEST_F(HostSectionTest, DismissingTheSheetClearsThisSectionsReviewsOnly) {
    auto h = draw(true);
    EXPECT_TRUE(h->presentations().empty());
    hooks.review = HooksModel::Review{HooksModel::Review::Kind::install, "codex", "/f", true, "p", std::nullopt, false};
    h->update();
    EXPECT_TRUE(h->presentations().empty());
    tools.confirmingUninstall = true;
    tools.reviewing = true;
    h->update();
    ASSERT_EQ(h->presentations().size(), 1u);
    EXPECT_TRUE(h->presentations()[0].find(ui::byId("sheet-title")));
    ASSERT_TRUE(h->dismiss());
    EXPECT_FALSE(tools.confirmingUninstall.peek());
    EXPECT_FALSE(tools.reviewing.peek());
    EXPECT_TRUE(hooks.review.peek());   // another agent's
    EXPECT_TRUE(h->presentations().empty());

    hooks.review = HooksModel::Review{HooksModel::Review::Kind::install, "claude", "/f", true, "p", std::nullopt, false};
    h->update();
    ASSERT_EQ(h->presentations().size(), 1u);
    ASSERT_TRUE(h->dismiss());
    EXPECT_FALSE(hooks.review.peek());
}

// Cancel closes the sheet for good: the hook's dry run that answers after it opens nothing.
TEST_F(HostSectionTest, AHookDryRunAnsweredAfterCancelOpensNothing) {
    setHook(sectionHook("claude", false, false));
    world.scenario("ferrant", {{"rules", Json::array({{{"when", {{"args", Json::array({"install-hooks", "claude", "--dry-run"})}}},
                                                        {"sleepMs", 700},
                                                        {"json", {{"results", Json::array({{{"changed", true}, {"preview", "{hook}"}}})}}}}})}});
    scenario({{"plans", {{tools.host, hv::plan(Json::array({hv::changeJson("skill", "/s")}))}}}});
    auto h = draw(true);
    section(true).setSwitch(true);   // the hook's dry run and the plan, as the switch starts them
    ASSERT_TRUE(settle(tools));
    h->update();
    ASSERT_EQ(h->presentations().size(), 1u);
    ASSERT_TRUE(hooks.busy.peek());   // the dry run is still on its way
    ASSERT_TRUE(h->tap(ui::byId("sheet-cancel")));
    h->update();
    EXPECT_TRUE(h->presentations().empty());
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !hooks.busy.peek(); }, 30));
    h->update();
    EXPECT_FALSE(hooks.review.peek());
    EXPECT_TRUE(h->presentations().empty());
    EXPECT_FALSE(hooks.error.peek());
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The script's lists of pieces and checks can be of any length: the section makes a page of rows and one line
// counts the rest, in either language.
TEST_F(HostSectionTest, LongListsOfPiecesAndChecksShowAPageAndCountTheRest) {
    std::vector<HostToolsModel::Change> written;
    std::vector<HostToolsModel::Check> checks;
    for (int i = 0; i < 1000; ++i) {
        written.push_back(hv::change("rules", "/many/" + std::to_string(i), "none", true));
        checks.push_back({"check" + std::to_string(i), "failed", std::nullopt, std::nullopt, {}});
    }
    tools.written = written;
    tools.checks = checks;
    tools.phase = HostToolsModel::Installed{};
    for (bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        chinese = zh;
        auto h = draw(true);
        ASSERT_TRUE(h->tap(ui::byText(zh ? "每一项" : "Each piece")));
        const auto paths = h->findAll(ui::byId("piece-path-rules"));
        ASSERT_EQ(paths.size(), MvBoundedList::kRows);
        EXPECT_EQ(paths.front().text(), "/many/0");
        EXPECT_EQ(paths.back().text(), "/many/99");
        const auto more = h->findAll(ui::byId("list-more"));
        ASSERT_EQ(more.size(), 2u) << "one line under the checks, one under the pieces";
        for (const auto& m : more) EXPECT_EQ(m.text(), zh ? "另有 900 项没有列出" : "900 more not listed");
        std::set<std::string> madeChecks;
        for (const auto& f : h->findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().starts_with("check-check"); })))
            madeChecks.insert(f.identifier());
        EXPECT_EQ(madeChecks.size(), MvBoundedList::kRows);
        EXPECT_TRUE(madeChecks.count("check-check99"));
        EXPECT_FALSE(madeChecks.count("check-check100"));
        platform::base::Defaults::standard().remove(HostSection::kShowsEachKey);
    }
    chinese = false;
}

}  // namespace
}  // namespace mv
