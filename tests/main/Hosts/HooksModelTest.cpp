#include <gtest/gtest.h>

#include "main/Hosts/HooksModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
using testkit::PeerWorld;

class HooksModelTest : public ::testing::Test {
protected:
    void rules(Json list) { world.scenario("ferrant", {{"rules", list}}); }
    std::vector<Json> calls() const { return world.calls("ferrant"); }
    PeerWorld world;
    UILanguage::Override english{false};
};

TEST_F(HooksModelTest, StatusAnswerReadLeniently) {
    const Json answer = Json::array({
        {{"agent", "claude"}, {"installed", true}, {"current", true}, {"file", "/h/.claude/settings.json"}, {"otherHooks", 2}},
        {{"agent", "codex"}, {"unreadable", true}, {"installed", true}},
        {{"agent", "cursor"}, {"kind", "extension"}, {"cliFound", true}, {"extensionsDir", "/h/.cursor/extensions"},
         {"installed", "yes"}, {"trustRecorded", false}},
        Json::object(),
        {{"installed", true}},
    });
    auto hooks = HooksModel::parseStatus(answer);
    ASSERT_TRUE(hooks);
    EXPECT_EQ(hooks->size(), 2u);
    EXPECT_FALSE(hooks->count("codex"));
    const auto& cursor = hooks->at("cursor");
    EXPECT_TRUE(cursor.isExtension);
    EXPECT_TRUE(cursor.configExists);   // cliFound stands in for an extension
    EXPECT_EQ(cursor.file, "/h/.cursor/extensions");
    EXPECT_FALSE(cursor.installed);     // a string is no Boolean
    EXPECT_EQ(cursor.trustRecorded, std::optional<bool>(false));
    EXPECT_EQ(hooks->at("claude").otherHooks, 2);
    EXPECT_FALSE(hooks->at("claude").trustRecorded);
    // A non-extension never takes cliFound; neither file nor folder gives "".
    auto plain = HooksModel::parseStatus(Json::array({{{"agent", "codex"}, {"cliFound", true}}}));
    EXPECT_FALSE(plain->at("codex").configExists);
    EXPECT_EQ(plain->at("codex").file, "");
    for (const Json& wrong : {Json::object(), Json::array({1}), Json(3)}) EXPECT_FALSE(HooksModel::parseStatus(wrong));
}

TEST_F(HooksModelTest, ConnectedAndInstalledNames) {
    HooksModel m;
    m.hooks = std::map<std::string, HooksModel::Hook>{
        {"codex", {.agent = "codex", .installed = true, .current = true, .trustRecorded = false}},
        {"cursor", {.agent = "cursor", .installed = true, .current = false}}};
    EXPECT_FALSE(m.anyConnected());
    EXPECT_EQ(m.installedNames(), "Codex, Cursor");
    {
        UILanguage::Override chinese(true);
        EXPECT_EQ(m.installedNames(), "Codex、Cursor");
    }
    m.hooks.modify([](auto& h) { h["claude"] = {.agent = "claude", .installed = true, .current = true}; });
    EXPECT_TRUE(m.anyConnected());   // no trust record counts as trusted
    m.hooks = std::map<std::string, HooksModel::Hook>{};
    EXPECT_EQ(m.installedNames(), "");
}

TEST_F(HooksModelTest, RefreshKeepsEntriesOnFailureAndAGoodOneClearsItsError) {
    rules(Json::array({{{"when", {{"verb", "hooks-status"}, {"call", 1}}}, {"json", Json::array({{{"agent", "claude"}, {"installed", true}}})}},
                       {{"when", {{"verb", "hooks-status"}, {"call", 2}}}, {"stdout", "oops"}, {"exit", 1}},
                       {{"when", {{"verb", "hooks-status"}}}, {"json", Json::array({{{"agent", "codex"}}})}}}));
    HooksModel m;
    m.refresh();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.loaded.peek(); }, 30));
    EXPECT_EQ(calls()[0]["args"], Json::array({"hooks-status", "claude", "codex", "cursor"}));
    EXPECT_TRUE(m.hooks.peek().count("claude"));
    m.refresh();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.error.peek().has_value(); }, 30));
    EXPECT_EQ(m.error.peek()->agent, "");
    EXPECT_TRUE(m.hooks.peek().count("claude"));
    m.refresh();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.error.peek(); }, 30));
    EXPECT_EQ(m.hooks.peek().size(), 1u);
    EXPECT_TRUE(m.hooks.peek().count("codex"));
    // An agent's own failure is not the refresh's to clear.
    m.error = HooksModel::Error{"codex", "refused"};
    m.refresh();
    ASSERT_TRUE(world.waitForCalls("ferrant", 4));
    platform::loop::RunLoop::main().runUntil([] { return false; }, 1);
    EXPECT_EQ(m.error.peek(), (HooksModel::Error{"codex", "refused"}));
}

TEST_F(HooksModelTest, DryRuns) {
    using Kind = HooksModel::Review::Kind;
    struct Case { const char* name; Kind kind; Json rule; bool review; std::string errorHas; };
    const Json ok = {{"results", Json::array({{{"changed", true}, {"preview", "{hook}"}, {"edited", true}}})}};
    const std::vector<Case> cases = {
        {"install review, file from the entry", Kind::install, {{"json", ok}}, true, ""},
        {"uninstall answer is the array itself", Kind::uninstall, {{"json", Json::array({{{"file", "/f"}}})}}, true, ""},
        {"empty uninstall array", Kind::uninstall, {{"json", Json::array()}}, false, "gave no reason"},
        {"install without results", Kind::install, {{"json", {{"ok", true}}}}, false, "gave no reason"},
        {"refused", Kind::install, {{"json", {{"results", Json::array({{{"refused", "cursor_cli_not_found"}}})}}}}, false,
         "Cursor wasn't found"},
        {"nonzero exit opens no review", Kind::install, {{"json", ok}, {"exit", 2}}, false, "Something unexpected"},
        {"not JSON", Kind::install, {{"stdout", "half"}}, false, "Something unexpected"},
        {"only another agent's result", Kind::uninstall, {{"json", Json::array({{{"agent", "claude"}, {"file", "/f"}}})}},
         false, "gave no reason"},
        {"its own result after another's", Kind::uninstall,
         {{"json", Json::array({{{"agent", "claude"}, {"file", "/other"}}, {{"agent", "codex"}, {"file", "/f"}}})}}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::base::remove(world.logPath("ferrant"));
        Json rule = c.rule;
        rule["when"] = {{"args", Json::array({c.kind == Kind::install ? "install-hooks" : "uninstall-hooks", "codex", "--dry-run"})}};
        rules(Json::array({rule}));
        HooksModel m;
        m.hooks = std::map<std::string, HooksModel::Hook>{{"codex", {.agent = "codex", .file = "/h/.codex/hooks.json"}}};
        m.error = HooksModel::Error{"", "old"};
        m.replaceEdited = true;
        m.propose(c.kind, "codex");
        EXPECT_EQ(m.busy.peek(), std::optional<std::string>("codex"));
        EXPECT_FALSE(m.error.peek());
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.busy.peek(); }, 30));
        EXPECT_EQ(m.review.peek().has_value(), c.review);
        if (c.review) {
            EXPECT_FALSE(m.replaceEdited.peek());
            EXPECT_EQ(m.review.peek()->file, c.kind == Kind::install ? "/h/.codex/hooks.json" : "/f");
        } else {
            ASSERT_TRUE(m.error.peek());
            EXPECT_EQ(m.error.peek()->agent, "codex");
            EXPECT_NE(m.error.peek()->message.find(c.errorHas), std::string::npos) << m.error.peek()->message;
        }
    }
}

TEST_F(HooksModelTest, ConfirmedCommands) {
    using Kind = HooksModel::Review::Kind;
    struct Case { const char* name; Json rule; bool replaceEdited; bool replaceArg; bool installed; bool refreshed; };
    const Json done = {{"results", Json::array({{{"ok", true}}})}};
    const std::vector<Case> cases = {
        {"done", {{"json", done}}, false, false, true, true},
        {"edited entry replaced only when chosen", {{"json", done}}, true, true, true, true},
        {"exit 1: no refresh", {{"json", done}, {"exit", 1}}, false, false, false, false},
        {"exit 0 without JSON: no refresh", {{"stdout", ""}}, false, false, false, false},
        {"another shape is no success", {{"json", {{"done", true}}}}, false, false, false, true},
        {"ok false", {{"json", {{"results", Json::array({{{"ok", false}, {"error", "EACCES"}}})}}}}, false, false, false, true},
        {"another agent's success is none of ours", {{"json", {{"results", Json::array({{{"agent", "codex"}, {"ok", true}}})}}}},
         false, false, false, true},
        {"its own success after another's failure",
         {{"json", {{"results", Json::array({{{"agent", "codex"}, {"ok", false}, {"error", "EACCES"}},
                                             {{"agent", "claude"}, {"ok", true}}})}}}}, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::base::remove(world.logPath("ferrant"));
        Json rule = c.rule;
        rule["when"] = {{"verb", "install-hooks"}};
        rules(Json::array({rule, {{"when", {{"verb", "hooks-status"}}}, {"json", Json::array()}}}));
        HooksModel m;
        m.review = HooksModel::Review{Kind::install, "claude", "/f", true, "x", std::nullopt, true};
        m.replaceEdited = c.replaceEdited;
        m.confirm();
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.busy.peek() && !m.review.peek(); }, 30));
        platform::loop::RunLoop::main().runUntil([&] { return calls().size() >= 2; }, c.refreshed ? 30 : 1);
        auto log = calls();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0]["args"], c.replaceArg ? Json::array({"install-hooks", "claude", "--replace"})
                                               : Json::array({"install-hooks", "claude"}));
        EXPECT_EQ(m.justInstalled.peek().count("claude") == 1, c.installed);
        EXPECT_EQ(m.error.peek().has_value(), !c.installed);
        EXPECT_EQ(log.size() == 2, c.refreshed);
    }
    HooksModel none;
    none.confirm();
    EXPECT_FALSE(none.busy.peek());
}

TEST_F(HooksModelTest, ACommandThatEndsClearsOnlyItsOwnBusyMark) {
    using Kind = HooksModel::Review::Kind;
    // Claude's dry run hangs; Codex's, started while it runs, answers at once.
    rules(Json::array({{{"when", {{"args", Json::array({"install-hooks", "claude", "--dry-run"})}}}, {"sleepMs", 600000}},
                       {{"when", {{"verb", "install-hooks"}}}, {"json", {{"results", Json::array({{{"changed", true}}})}}}}}));
    platform::loop::ManualClock clock;
    HooksModel m;
    m.propose(Kind::install, "claude");
    m.propose(Kind::install, "codex");
    ASSERT_TRUE(world.waitForCalls("ferrant", 2));
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.review.peek().has_value(); }, 30));
    EXPECT_EQ(m.review.peek()->agent, "codex");
    EXPECT_EQ(m.busy.peek(), std::optional<std::string>("claude")) << "Claude's row keeps its progress and its switch stays off";
    clock.advance(HooksModel::kTimeLimit);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !m.busy.peek(); }, 30));
    ASSERT_TRUE(m.error.peek());
    EXPECT_EQ(m.error.peek()->agent, "claude");
}

TEST_F(HooksModelTest, AWriteThatEndsClosesOnlyItsOwnReview) {
    using Kind = HooksModel::Review::Kind;
    rules(Json::array({{{"when", {{"verb", "install-hooks"}}}, {"json", {{"results", Json::array({{{"ok", true}}})}}}},
                       {{"when", {{"verb", "hooks-status"}}}, {"json", Json::array()}}}));
    HooksModel m;
    m.review = HooksModel::Review{Kind::install, "claude", "/c", true, "x", std::nullopt, false};
    m.confirm();
    // Codex's dry run answered while Claude's write ran.
    const HooksModel::Review codex{Kind::install, "codex", "/x", true, "y", std::nullopt, false};
    m.review = codex;
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return m.justInstalled.peek().count("claude") == 1; }, 30));
    EXPECT_EQ(m.review.peek(), std::optional<HooksModel::Review>(codex));
}

}  // namespace
}  // namespace mv
