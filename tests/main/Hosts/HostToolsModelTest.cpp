#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
using testkit::PeerWorld;
using Model = HostToolsModel;

Json hostToolsPlan(Json changes, Json conflicts = Json::array(), std::string status = "changes") {
    return {{"format", "mirravel-install-plan-v1"}, {"status", status}, {"changes", changes}, {"conflicts", conflicts},
            {"notes", Json::array()}};
}

Json hostToolsChange(std::string id, std::string path, std::string action = "create", bool installed = false) {
    return {{"id", id}, {"path", path}, {"action", action}, {"preview", "text of " + id}, {"installed", installed}};
}

class HostToolsModelTest : public ::testing::Test {
protected:
    HostToolsModelTest() {
        world.symlink(PeerWorld::peersDir() + "/mcp", "pkgs/mcp");
        world.setEnv("MIRRAVEL_MCP_SCENARIO", world.path("scenarios/mcp.json"));
        world.setEnv("MIRRAVEL_MCP_LOG", world.logPath("mcp"));
    }
    void scenario(const Json& s) { world.scenario("mcp", s); }
    std::vector<Json> calls(const std::string& verb = "install") const {
        std::vector<Json> out;
        for (auto& c : world.calls("mcp")) if (c.value("verb", "") == verb) out.push_back(c);
        return out;
    }
    std::vector<std::string> lastArgs() const {
        auto c = calls();
        return c.empty() ? std::vector<std::string>{} : c.back()["args"].get<std::vector<std::string>>();
    }
    std::vector<std::string> lastArgsOf(const std::string& sub) const {
        std::vector<std::string> out;
        for (auto& c : calls()) if (c["args"][1] == sub) out = c["args"].get<std::vector<std::string>>();
        return out;
    }
    bool settle(Model& m, double timeout = 30) {
        return platform::loop::RunLoop::main().runUntil(
            [&] { return Model::runsUnderWay() == 0 && !m.isWorking() && !m.pieceBusy.peek(); }, timeout);
    }
    std::vector<std::string> helper() const {
        return {"--helper-command", PeerWorld::nodePath(), "--helper-arg", Model::scriptPath()};
    }

    PeerWorld world;
    UILanguage::Override english{false};
};

TEST_F(HostToolsModelTest, EveryCommandLineInItsOrderWithTheHelperLast) {
    scenario({{"plans", {{"codex", hostToolsPlan(Json::array({hostToolsChange("mcp_server", "/c/config.toml")}),
                                                  Json::array({{{"id", "a"}, {"path", "/1"}}, {{"id", "b"}, {"path", "/2"}},
                                                               {{"id", "c"}, {"path", "/3"}}}))}}}});
    Model m("codex");
    m.makePlan();
    ASSERT_TRUE(settle(m));
    std::vector<std::string> want{"install", "plan", "--host", "codex"};
    { auto h = helper(); want.insert(want.end(), h.begin(), h.end()); }
    EXPECT_EQ(lastArgs(), want);
    EXPECT_EQ(calls().back()["cwd"], *platform::base::resolvePath(platform::base::dirName(platform::base::dirName(Model::scriptPath()))));

    m.replace = Model::ReplaceSet{{"c", "/3"}, {"a", "/1"}};
    m.apply();
    ASSERT_TRUE(settle(m));
    auto args = lastArgsOf("apply");
    ASSERT_GE(args.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
              (std::vector<std::string>{"install", "apply", "--host", "codex", "--plan-file"}));
    EXPECT_EQ(std::vector<std::string>(args.begin() + 6, args.end()),
              ([&] { std::vector<std::string> w{"--replace", "a,c"}; auto h = helper(); w.insert(w.end(), h.begin(), h.end()); return w; })());

    // The plan file: private, our own, holding the kept plan unchanged, and gone once the answer arrived.
    auto seen = calls("plan-file").back();
    EXPECT_EQ(seen["mode"], 0600);
    EXPECT_EQ(platform::base::dirName(seen["path"].get<std::string>()), platform::base::Places::userTemp());
    EXPECT_EQ(platform::base::parse(seen["content"].get<std::string>()), *m.plan());
    EXPECT_FALSE(platform::base::exists(seen["path"].get<std::string>()));
    EXPECT_EQ(platform::base::mode(platform::base::Places::userTemp()), 0700u);

    m.verify();
    ASSERT_TRUE(settle(m));
    want = {"install", "verify", "--host", "codex"};
    { auto h = helper(); want.insert(want.end(), h.begin(), h.end()); }
    EXPECT_EQ(lastArgs(), want);
    m.uninstall();
    ASSERT_TRUE(settle(m));
    want = {"install", "uninstall", "--host", "codex"};
    { auto h = helper(); want.insert(want.end(), h.begin(), h.end()); }
    EXPECT_EQ(lastArgs(), want);
}

TEST_F(HostToolsModelTest, ReplaceChoicesBelongToOneFileAndAnIdGoesOnce) {
    const Json conflicts = Json::array({{{"id", "existing_rules"}, {"path", "/a/AGENTS.md"}},
                                        {{"id", "existing_rules"}, {"path", "/b/AGENTS.md"}},
                                        {{"id", "existing_server"}, {"path", "/c.json"}}});
    auto cs = Model::conflictsIn(hostToolsPlan(Json::array(), conflicts));
    struct Case { const char* name; Model::ReplaceSet chosen; std::vector<std::string> ids; };
    const std::vector<Case> cases = {
        {"one file of a shared code consents for nothing", {{"existing_rules", "/a/AGENTS.md"}}, {}},
        {"both files: the code once", {{"existing_rules", "/a/AGENTS.md"}, {"existing_rules", "/b/AGENTS.md"}},
         {"existing_rules"}},
        {"plan order kept", {{"existing_server", "/c.json"}, {"existing_rules", "/b/AGENTS.md"}, {"existing_rules", "/a/AGENTS.md"}},
         {"existing_rules", "existing_server"}},
        {"a choice of another path is not a choice", {{"existing_server", "/elsewhere.json"}}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Model::replaceIds(cs, c.chosen), c.ids);
    }
}

// A code shared by files is consented to only with every file ticked and none edited; plans of many thousand
// conflicts give the same answers, the offending file found wherever it stands.
TEST(HostToolsCodes, SharedCodesSmallAndLarge) {
    auto conflict = [](std::string id, std::string path, bool edited = false) {
        Model::Conflict c;
        c.id = std::move(id);
        c.path = std::move(path);
        c.edited = edited;
        return c;
    };
    const std::vector<Model::Conflict> small = {conflict("rules", "/a"), conflict("rules", "/b"), conflict("server", "/c")};
    struct Case { const char* name; std::vector<Model::Conflict> conflicts; Model::ReplaceSet chosen; std::optional<std::string> caught; };
    const std::vector<Case> cases = {
        {"nothing ticked", small, {}, std::nullopt},
        {"a lone code", small, {{"server", "/c"}}, std::nullopt},
        {"one file of two", small, {{"rules", "/b"}}, "/b"},
        {"both files", small, {{"rules", "/a"}, {"rules", "/b"}}, std::nullopt},
        {"both ticked, the other edited", {conflict("rules", "/a"), conflict("rules", "/b", true)},
         {{"rules", "/a"}, {"rules", "/b"}}, "/a"},
        {"the same file twice is not another file", {conflict("rules", "/a"), conflict("rules", "/a", true)},
         {{"rules", "/a"}}, std::nullopt},
        {"two other files held", {conflict("rules", "/a"), conflict("rules", "/b"), conflict("rules", "/c")},
         {{"rules", "/a"}}, "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caught = Model::sharedCode(c.conflicts, c.chosen);
        EXPECT_EQ(caught ? std::optional<std::string>(caught->path) : std::nullopt, c.caught);
    }

    // 20,000 conflicts: 10,000 codes, each in two files, every one ticked.
    std::vector<Model::Conflict> large;
    Model::ReplaceSet all;
    std::vector<std::string> codes;
    for (int i = 0; i < 10000; ++i) {
        const std::string id = "code" + std::to_string(i);
        codes.push_back(id);
        for (const char* dir : {"/one/", "/two/"}) {
            large.push_back(conflict(id, dir + id));
            all.insert(Model::ConflictKey::of(large.back()));
        }
    }
    EXPECT_EQ(Model::replaceIds(large, all), codes);
    EXPECT_FALSE(Model::sharedCode(large, all));
    auto lastHalf = all;
    lastHalf.erase({"code9999", "/two/code9999"});
    auto without = codes;
    without.pop_back();
    EXPECT_EQ(Model::replaceIds(large, lastHalf), without);
    auto caught = Model::sharedCode(large, lastHalf);
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->path, "/one/code9999");
    auto edited = large;
    edited.front().edited = true;
    caught = Model::sharedCode(edited, all);
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->path, "/two/code0");
}

TEST_F(HostToolsModelTest, PlanAnswersAndTheirPhases) {
    const Json good = hostToolsPlan(Json::array({hostToolsChange("skill", "/s")}));
    std::string huge = "{\"format\":\"mirravel-install-plan-v1\",\"status\":\"changes\",\"changes\":[";
    for (int i = 0; i < 10000; ++i) huge += (i ? "," : "") + platform::base::dump(hostToolsChange("rules", "/r" + std::to_string(i)));
    huge += "]}";
    const std::string twentyMB = "{\"format\":\"mirravel-install-plan-v1\",\"status\":\"installed\",\"pad\":\"" +
                                 std::string(20u << 20, 'x') + "\"}";
    Json later = good;
    later["format"] = "mirravel-install-plan-v2";
    struct Case { const char* name; Json rule; std::string phase; size_t changes; };
    const std::vector<Case> cases = {
        {"exit 3 with the format", {{"json", good}, {"exit", 3}}, "review", 1},
        {"exit 1 with the format", {{"json", good}, {"exit", 1}}, "failed", 0},
        {"a later format", {{"json", later}}, "failed", 0},
        {"empty output", {{"stdout", ""}}, "failed", 0},
        {"not JSON", {{"stdout", "Installing…\n"}}, "failed", 0},
        {"truncated", {{"stdout", platform::base::dump(good).substr(0, 40)}}, "failed", 0},
        {"another shape", {{"stdout", "[1,2,3]"}}, "failed", 0},
        {"ten thousand changes", {{"stdout", huge}}, "review", 10000},
        {"twenty megabytes", {{"stdout", twentyMB}}, "installed", 0},
        // The script's helper keeps the pipes open after the script answered and ended: the answer stands.
        {"a grandchild holds the pipes", {{"json", good}, {"holdPipesMs", 120000}}, "review", 1},
        {"past the cap", {{"padBytes", Model::kMaxOutput + 1}}, "failed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json rule = c.rule;
        rule["when"] = {{"args", Json::array({"install", "plan", "--host", "cursor", "--helper-command",
                                              PeerWorld::nodePath(), "--helper-arg", Model::scriptPath()})}};
        scenario({{"rules", Json::array({rule})}});
        Model m("cursor");
        m.makePlan();
        ASSERT_TRUE(settle(m, 60));
        const auto& p = m.phase.peek();
        std::string got = std::holds_alternative<Model::Review>(p) ? "review"
                          : std::holds_alternative<Model::Failed>(p) ? "failed"
                          : std::holds_alternative<Model::Installed>(p) ? "installed" : "other";
        EXPECT_EQ(got, c.phase);
        EXPECT_EQ(m.changes.peek().size(), c.changes);
        if (got == "failed") EXPECT_FALSE(std::get<Model::Failed>(p).text.empty());
    }
}

TEST_F(HostToolsModelTest, FailuresAreWordedFromMessageThenExitCode) {
    scenario({{"rules", Json::array({{{"when", {{"call", 1}}}, {"json", {{"status", "failed"}, {"message", "node not found"}}}, {"exit", 1}},
                                     {{"when", {{"call", 2}}}, {"stdout", ""}, {"exit", 7}},
                                     {{"when", {{"call", 3}}}, {"stdout", ""}}})}});
    Model m("codex");
    m.reviewing = true;
    for (const char* want : {"Vond is missing one of its parts", "exit 7", "It didn't finish and gave no reason"}) {
        m.makePlan();
        ASSERT_TRUE(settle(m));
        ASSERT_TRUE(std::holds_alternative<Model::Failed>(m.phase.peek()));
        EXPECT_NE(std::get<Model::Failed>(m.phase.peek()).text.find(want), std::string::npos) << want;
        // A failed run leaves no review wanted, so a later plan does not open the sheet unasked.
        EXPECT_FALSE(m.reviewing.peek());
    }
}

TEST_F(HostToolsModelTest, NoRuntimeNoProcess) {
    world.setEnv("MIRRAVEL_NODE", "/nowhere/node");
    platform::base::remove(world.path("Mirravel Vond.app/Contents/Helpers/node"));
    Model m("claude-code");
    m.makePlan();
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(calls().empty());
    ASSERT_TRUE(std::holds_alternative<Model::Failed>(m.phase.peek()));
    EXPECT_NE(std::get<Model::Failed>(m.phase.peek()).text.find("missing one of its parts"), std::string::npos);
}

TEST_F(HostToolsModelTest, ApplyAnswersAndTheStalePlanLoop) {
    const Json first = hostToolsPlan(Json::array({hostToolsChange("mcp_server", "/m")}),
                                     Json::array({{{"id", "existing_server"}, {"path", "/m"}}, {{"id", "x"}, {"path", "/x"}}}),
                                     "conflict");
    const Json fresh = hostToolsPlan(Json::array({hostToolsChange("mcp_server", "/m"), hostToolsChange("skill", "/s")}),
                                     Json::array({{{"id", "existing_server"}, {"path", "/m"}}}), "conflict");
    scenario({{"plans", {{"claude-code", first}}},
              {"rules", Json::array({{{"when", {{"call", 2}}}, {"json", {{"status", "stale_plan"}, {"plan", fresh}}}},
                                     {{"when", {{"call", 3}}}, {"json", {{"status", "conflict"}, {"changes", Json::array()}}}},
                                     {{"when", {{"call", 4}}}, {"json", {{"status", "installed"}}}}})}});
    Model m("claude-code");
    int changed = 0;
    m.onChange = [&] { ++changed; };
    m.makePlan();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Review{false}));
    EXPECT_EQ(m.summary(), Model::AgentPieceSummary::needsAttention);
    m.reviewing = true;
    m.replace = Model::ReplaceSet{{"existing_server", "/m"}, {"x", "/x"}};

    m.apply();   // stale: the fresh plan under review, the choice for the conflict still there kept
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Review{true}));
    EXPECT_EQ(m.changes.peek().size(), 2u);
    EXPECT_EQ(m.replace.peek(), (Model::ReplaceSet{{"existing_server", "/m"}}));
    EXPECT_TRUE(m.reviewing.peek());

    m.apply();   // conflict without a plan: the answer itself is read as the plan
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Review{false}));
    EXPECT_TRUE(m.changes.peek().empty());

    m.apply();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Installed{}));
    EXPECT_FALSE(m.reviewing.peek());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(calls().back()["args"][1], "verify");
    EXPECT_EQ(m.checks.peek().size(), 2u);
}

TEST_F(HostToolsModelTest, VerifyAndUninstall) {
    scenario({{"plans", {{"codex", hostToolsPlan(Json::array({hostToolsChange("skill", "/s", "none", true)}), Json::array(), "installed")}}},
              {"verify", {{"codex", {{"checks", Json::array({{{"id", "skill_trigger"}, {"state", "failed"}, {"eval", {{"passed", 12}}}},
                                                           {{"id", "content_auth"}, {"state", "ok"}},
                                                           {{"state", "ok"}}})}}}}},
              {"uninstall", {{"codex", {{"status", "uninstalled"},
                                       {"kept", Json::array({{{"path", platform::base::Places::home() + "/x/AGENTS.md"}, {"reason", "edited after install"}},
                                                             {{"path", platform::base::Places::home() + "x"}}})}}}}}});
    Model m("codex");
    m.makePlan();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.checks.peek().size() == 2; }, 30));
    EXPECT_EQ(m.summary(), Model::AgentPieceSummary::connected);   // only an informational check failed
    EXPECT_FALSE(m.hasFailure());
    EXPECT_EQ(m.checks.peek()[0].eval.at("passed"), "12");
    EXPECT_EQ(m.changes.peek().size(), 0u);
    EXPECT_EQ(m.written.peek().size(), 1u);

    m.confirmingUninstall = true;
    m.uninstall();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Uninstalled{{"~/x/AGENTS.md · edited after install, so it was kept",
                                                               platform::base::Places::home() + "x · "}}));
    EXPECT_TRUE(m.checks.peek().empty());
    EXPECT_TRUE(m.written.peek().empty());
    EXPECT_FALSE(m.confirmingUninstall.peek());
}

TEST_F(HostToolsModelTest, AHungScriptIsTerminatedThenKilledAndUnconfirmed) {
    for (bool ignoresTerm : {false, true}) {
        SCOPED_TRACE(ignoresTerm ? "ignores SIGTERM" : "ends on SIGTERM");
        platform::base::remove(world.logPath("mcp"));
        scenario({{"ignoreTerm", ignoresTerm}, {"rules", Json::array({{{"when", {{"verb", "install"}}}, {"sleepMs", 600000}}})}});
        platform::loop::ManualClock clock;
        Model m("codex");
        m.makePlan();
        ASSERT_TRUE(world.waitForCalls("mcp", 1));   // the script is running before time moves
        clock.advance(5 * 60 - 1);   // five minutes
        EXPECT_TRUE(m.isWorking());
        clock.advance(1);
        if (ignoresTerm) {
            platform::loop::RunLoop::main().runUntil([] { return false; }, 0.5);
            EXPECT_TRUE(m.isWorking());
            clock.advance(Model::kKillGrace);
        }
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.isWorking(); }, 30));
        EXPECT_EQ(m.phase.peek(), Model::Phase(Model::Failed{"Status unavailable. Try again."}));
        EXPECT_EQ(Model::runsUnderWay(), 0u);
    }
}

TEST_F(HostToolsModelTest, QuittingEndsRunsAndTheirPlanFiles) {
    scenario({{"plans", {{"codex", hostToolsPlan(Json::array({hostToolsChange("skill", "/s")}))}}},
              {"rules", Json::array({{{"when", {{"verb", "install"}, {"call", 2}}}, {"sleepMs", 600000}}})}});
    Model m("codex");
    m.makePlan();
    ASSERT_TRUE(settle(m));
    m.apply();
    ASSERT_TRUE(world.waitForCalls("mcp", 3));
    auto file = calls("plan-file").back()["path"].get<std::string>();
    const int pid = calls().back()["pid"].get<int>();
    EXPECT_TRUE(platform::base::exists(file));
    Model::endAllRuns();
    EXPECT_EQ(Model::runsUnderWay(), 0u);
    EXPECT_FALSE(platform::base::exists(file));
    EXPECT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !platform::base::exists("/proc/" + std::to_string(pid) + "/cmdline") ||
                                                                   platform::base::readFile("/proc/" + std::to_string(pid) + "/cmdline")->empty(); }, 10));
}

TEST_F(HostToolsModelTest, LeftoverPlanFilesGoAtLaunch) {
    const std::string folder = Model::planFolder();
    platform::base::makeDirs(folder, 0700);
    platform::base::writeAtomic(folder + "/mirravel-plan-OLD.json", "{}", 0600);
    platform::base::writeAtomic(folder + "/keep.json", "{}", 0600);
    AgentSetupModel setup;
    EXPECT_FALSE(platform::base::exists(folder + "/mirravel-plan-OLD.json"));
    EXPECT_TRUE(platform::base::exists(folder + "/keep.json"));
}

TEST_F(HostToolsModelTest, PiecesOneByOne) {
    const Json piece = hostToolsPlan(Json::array({hostToolsChange("rules", "/r", "none")}),
                                     Json::array({{{"id", "y"}, {"path", "/y"}}, {{"id", "z"}, {"path", "/z"}}}), "conflict");
    scenario({{"plans", {{"codex:rules", piece}}},
              {"apply", {{"codex:rules", {{"status", "stale_plan"}, {"plan", piece}}}}},
              {"uninstall", {{"codex:skill", {{"status", "uninstalled"},
                                             {"kept", Json::array({{{"reason", "still used by cursor, codex"}},
                                                                   {{"piece", "rules"}, {"reason", "edited after install"}}})}}}}}});
    Model m("codex");
    m.pieceKept = std::map<std::string, std::string>{{"rules", "old"}};
    m.pieceReplace = Model::ReplaceSet{{"x", "/x"}, {"y", "/y"}};
    m.proposePiece("rules");
    EXPECT_FALSE(m.pieceKept.peek().count("rules"));
    EXPECT_EQ(m.pieceBusy.peek(), std::optional<std::string>("rules"));
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.pieceReview.peek());
    EXPECT_EQ(m.pieceReview.peek()->changes.size(), 1u);   // a "none" change still shows
    EXPECT_EQ(m.pieceReplace.peek(), (Model::ReplaceSet{{"y", "/y"}}));
    m.pieceReplace.modify([](auto& s) { s.insert({"z", "/z"}); });

    m.removePiece();   // an install review is not removed
    EXPECT_FALSE(m.pieceBusy.peek());
    m.applyPiece();
    auto args = lastArgs();
    ASSERT_TRUE(settle(m));
    args = lastArgs();
    EXPECT_EQ(args[4], "--only");
    EXPECT_EQ(args[5], "rules");
    EXPECT_EQ(args[8], "--replace");
    EXPECT_EQ(args[9], "y,z");
    ASSERT_TRUE(m.pieceReview.peek());
    EXPECT_TRUE(m.pieceReview.peek()->stale);

    // Cancelled while the write runs: the stale answer does not bring the review back.
    m.applyPiece();
    m.cancelPieceReview();
    ASSERT_TRUE(settle(m));
    EXPECT_FALSE(m.pieceReview.peek());
    EXPECT_EQ(m.piecePlan(), nullptr);

    int changed = 0;
    m.onChange = [&] { ++changed; };
    m.proposeRemovePiece("skill");
    ASSERT_TRUE(m.pieceReview.peek());
    EXPECT_TRUE(m.pieceReview.peek()->changes.empty());
    m.applyPiece();   // an uninstall review is not applied
    EXPECT_FALSE(m.pieceBusy.peek());
    m.removePiece();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return changed == 1; }, 30));
    EXPECT_EQ(m.pieceKept.peek(), (std::map<std::string, std::string>{
                                      {"skill", "still used by Cursor, Codex, so it was kept"},
                                      {"rules", "edited after install, so it was kept"}}));
    EXPECT_TRUE(m.isWorking());   // the whole host is planned again
    ASSERT_TRUE(settle(m));
}

TEST_F(HostToolsModelTest, APieceCommandThatEndsClearsOnlyItsOwnBusyMark) {
    // "rules" hangs; "skill" answers at once, started before or after it.
    for (bool hungFirst : {false, true}) {
        SCOPED_TRACE(hungFirst ? "the hung one first" : "the hung one second");
        platform::base::remove(world.logPath("mcp"));
        std::vector<std::string> hung{"install", "plan", "--host", "codex", "--only", "rules"};
        for (auto& a : helper()) hung.push_back(a);
        scenario({{"rules", Json::array({{{"when", {{"args", hung}}}, {"sleepMs", 600000}}})}});
        platform::loop::ManualClock clock;
        Model m("codex");
        if (hungFirst) m.proposePiece("rules");
        m.proposePiece("skill");
        if (!hungFirst) m.proposePiece("rules");
        ASSERT_TRUE(world.waitForCalls("mcp", 2));
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.pieceReview.peek().has_value(); }, 30));
        EXPECT_EQ(m.pieceReview.peek()->id, "skill");
        EXPECT_EQ(m.pieceBusy.peek(), std::optional<std::string>("rules")) << "the piece still running stays busy";
        clock.advance(Model::kTimeLimit);
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.pieceBusy.peek(); }, 30));
        EXPECT_EQ(Model::runsUnderWay(), 0u);
    }
}

TEST_F(HostToolsModelTest, AWantedReviewEndsWhenThePlanNeedsNothing) {
    // The person turned the switch on, and the host's plan says everything is in place already.
    scenario({{"rules", Json::array({{{"when", {{"verb", "install"}, {"call", 1}}},
                                      {"json", hostToolsPlan(Json::array({hostToolsChange("skill", "/s", "none", true)}),
                                                             Json::array(), "installed")}}})},
              {"plans", {{"codex", hostToolsPlan(Json::array({hostToolsChange("skill", "/s")}))}}}});
    Model m("codex");
    m.reviewing = true;
    m.makePlan();
    ASSERT_TRUE(settle(m));
    EXPECT_FALSE(m.reviewing.peek());
    // A later plan with changes is under review without the sheet opening by itself.
    m.makePlan();
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(m.inReview());
    EXPECT_FALSE(m.reviewing.peek());
}

TEST_F(HostToolsModelTest, APlanFolderOthersCouldReachTakesNoPlan) {
    const std::string privateFolder = world.path("private-tmp");
    platform::base::makeDirs(privateFolder, 0700);
    struct Case { const char* name; std::function<std::string()> folder; } cases[] = {
        {"readable by others", [&] { auto f = world.path("open-tmp"); platform::base::makeDirs(f, 0755); return f; }},
        {"a link to a private folder", [&] { world.symlink(privateFolder, "linked-tmp"); return world.path("linked-tmp"); }},
    };
    scenario({{"plans", {{"codex", hostToolsPlan(Json::array({hostToolsChange("skill", "/s")}))}}}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.folder();
        world.setEnv("MIRRAVEL_TMPDIR", folder);
        Model m("codex");
        m.makePlan();
        ASSERT_TRUE(settle(m));
        ASSERT_TRUE(m.inReview());
        m.apply();
        ASSERT_TRUE(settle(m));
        EXPECT_TRUE(std::holds_alternative<Model::Failed>(m.phase.peek()));
        EXPECT_TRUE(lastArgsOf("apply").empty()) << "the script never ran";
        EXPECT_TRUE(platform::base::listDir(folder).empty());
        EXPECT_TRUE(platform::base::listDir(privateFolder).empty());
    }
}

TEST_F(HostToolsModelTest, AgentSetupPlansIdleHostsAndReplansOpenReviews) {
    platform::base::writeAtomic(world.supportDir() + "/content.json", "{}");
    AgentSetupModel setup;
    EXPECT_TRUE(setup.joined.peek());
    ASSERT_EQ(setup.hosts.size(), 3u);
    EXPECT_EQ(setup.hosts[0]->host, "codex");
    EXPECT_EQ(setup.hosts[1]->host, "claude-code");
    EXPECT_EQ(setup.hosts[2]->host, "cursor");
    setup.host("claude-code")->phase = Model::Installed{};
    setup.makePlans();
    setup.makePlans();   // working hosts are not planned twice
    auto& codex = *setup.host("codex");
    auto& claude = *setup.host("claude-code");
    auto& cursor = *setup.host("cursor");
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return Model::runsUnderWay() == 0 && !codex.isWorking() && !cursor.isWorking(); }, 30));
    EXPECT_EQ(calls().size(), 2u);

    codex.phase = Model::Review{true};
    cursor.phase = Model::Installed{};
    claude.reviewing = true;
    claude.makePlan();
    ASSERT_TRUE(settle(claude));
    claude.apply();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return calls().size() >= 6 && Model::runsUnderWay() == 0; }, 30));
    std::vector<std::string> planned;
    for (auto& c : calls()) if (c["args"][1] == "plan") planned.push_back(c["args"][3]);
    // The first two plans run at once, so the script may log either first.
    ASSERT_GE(planned.size(), 2u);
    std::sort(planned.begin(), planned.begin() + 2);
    EXPECT_EQ(planned, (std::vector<std::string>{"codex", "cursor", "claude-code", "codex"}));
}

}  // namespace
}  // namespace mv
