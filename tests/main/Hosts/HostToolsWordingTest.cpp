#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv {
namespace {

using WordingCheck = HostToolsModel::Check;

HostToolsModel::Change wordingChange(std::string id, std::string path, std::string action = "create", std::string summary = "") {
    HostToolsModel::Change c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.action = std::move(action);
    c.summary = std::move(summary);
    return c;
}

HostToolsModel::Conflict wordingConflict(std::string id, std::string path, bool edited = false, std::string message = "") {
    HostToolsModel::Conflict c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.edited = edited;
    c.message = std::move(message);
    return c;
}

class HostToolsWordingTest : public ::testing::Test {
protected:
    UILanguage::Override english{false};
};

TEST_F(HostToolsWordingTest, PiecesAndChanges) {
    EXPECT_EQ(HostToolsModel::pieceName("hook"), "Source hook");
    EXPECT_EQ(HostToolsModel::pieceName("mystery"), "mystery");
    EXPECT_EQ(HostToolsModel::approvalsName("cursor"), "Approval extension");
    EXPECT_EQ(HostToolsModel::approvalsName("gemini"), "Approval hook");
    struct Case {
        std::string host;
        HostToolsModel::Change change;
        std::string start, end;
    } cases[] = {
        {"codex", wordingChange("rules", "/p/AGENTS.override.md"), "A short reminder so the agent remembers your tasks in every chat: in AGENTS.override.md", "only Mirravel's part"},
        {"codex", wordingChange("rules", "/p/AGENTS.md"), "A short reminder so the agent remembers your tasks in every chat: in your AGENTS.md", "only Mirravel's part"},
        {"claude-code", wordingChange("rules", "/p/AGENTS.override.md"), "A short reminder", "a file of its own; CLAUDE.md is untouched"},
        {"cursor", wordingChange("rules", "/p/r.mdc"), "A short reminder", "a rule in a file of its own"},
        {"cursor", wordingChange("skill", "/h/.agents/skills/mirravel/SKILL.md"), "Instructions telling", "one shared copy in ~/.agents/skills"},
        {"claude-code", wordingChange("skill", "/h/.claude/skills/x"), "Instructions telling", "(a skill)"},
        {"codex", wordingChange("mcp_server", "/c", "replace"), "Registers Mirravel", "nothing else in the file changes (update)"},
        {"codex", wordingChange("mcp_server", "/c", "replace-block"), "Registers Mirravel", " (update)"},
        {"cursor", wordingChange("hook", "/h"), "Tells which chat is working", "(a hook)"},
        {"codex", wordingChange("hook", "/h"), "Tells which session is working", "(a hook)"},
        {"codex", wordingChange("extra", "/x", "replace", "the script's line"), "the script's line", "the script's line"},
        {"codex", wordingChange("extra", "/x", "merge"), "merge", "merge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + " " + c.change.id + " " + c.change.path);
        HostToolsModel m(c.host);
        const std::string text = m.describe(c.change);
        EXPECT_THAT(text, ::testing::StartsWith(c.start));
        EXPECT_THAT(text, ::testing::EndsWith(c.end));
    }
    HostToolsModel codex("codex");
    {
        WordingLanguage zh(true);
        EXPECT_THAT(codex.describe(wordingChange("mcp_server", "/c", "replace")), ::testing::EndsWith("（更新）"));
    }
    EXPECT_EQ(codex.restartNote(), std::nullopt);
    codex.notes = std::vector<std::string>{"restart"};
    EXPECT_EQ(codex.restartNote(), "Codex sessions already open pick it up after a restart; Mirravel doesn't open new ones for you.");
    HostToolsModel cursor("cursor");
    cursor.notes = std::vector<std::string>{"x"};
    EXPECT_THAT(*cursor.restartNote(), ::testing::StartsWith("New Agent chats pick it up"));
}

TEST_F(HostToolsWordingTest, ConflictsAndKeptReasons) {
    HostToolsModel m("codex");
    struct Case {
        HostToolsModel::Conflict conflict;
        std::string text;
    } cases[] = {
        {wordingConflict("existing_skill", "/a/SKILL.md", true), "You edited what Mirravel wrote here; Mirravel won't overwrite it."},
        {wordingConflict("existing_skill", "/a/SKILL.md"), "Different mirravel instructions (a skill) are already there"},
        {wordingConflict("existing_server", "/a/config.toml"), "config.toml already has a server named mirravel that Mirravel didn't install"},
        {wordingConflict("existing_rules", "AGENTS.md"), "AGENTS.md already exists and Mirravel didn't write it"},
        {wordingConflict("edited_rules", "/a/AGENTS.md"), "You edited Mirravel's part of AGENTS.md; Mirravel won't overwrite it."},
        {wordingConflict("unreadable_hooks", "/a/hooks.json"), "hooks.json isn't plain JSON, so Mirravel won't rewrite it. Fix the file, then check again."},
        {wordingConflict("brand_new", "/a", false, "The script's own sentence."), "The script's own sentence."},
    };
    for (const auto& c : cases) EXPECT_EQ(m.describe(c.conflict), c.text) << c.conflict.id;

    EXPECT_EQ(HostToolsModel::keptReason("edited after install"), "edited after install, so it was kept");
    EXPECT_EQ(HostToolsModel::keptReason("still used by claude-code,, \tcodex "), "still used by Claude Code, Codex, so it was kept");
    EXPECT_EQ(HostToolsModel::keptReason("still used by "), "still used by , so it was kept");
    EXPECT_EQ(HostToolsModel::keptReason("locked by the OS"), "locked by the OS");
    WordingLanguage zh(true);
    EXPECT_EQ(HostToolsModel::keptReason("still used by cursor,codex"), "Cursor、Codex 还在用，留着");
    EXPECT_EQ(HostToolsModel::keptReason("still used by "), " 还在用，留着");
}

TEST_F(HostToolsWordingTest, ChecksTheirDetailsAndAdvice) {
    struct Case {
        WordingCheck check;
        std::string host, name;
        std::optional<std::string> detail;
    } cases[] = {
        {{"rules_installed", "failed", {}, {}, {}}, "Codex", "Reminder in place for every chat", "Click Repair… to write it again."},
        {{"rules_installed", "failed", std::string("v1"), {}, {}}, "Codex", "The reminder is an older version", "Click Repair… to write it again.\nDetails: v1"},
        {{"content_auth", "failed", std::string("401"), {}, {}}, "Codex", "Can't reach your account's tasks",
         "This Mac hasn't joined your account yet, or can't reach Mirravel right now. Add this Mac from your phone, then click Verify Again "
         "once online.\nDetails: 401"},
        {{"content_auth", "failed", std::string(""), {}, {}}, "Codex", "Can't reach your account's tasks",
         "This Mac hasn't joined your account yet, or can't reach Mirravel right now. Add this Mac from your phone, then click Verify Again "
         "once online."},
        {{"host_lists_server", "ok", {}, {}, {}}, "Cursor", "Cursor lists Mirravel", std::nullopt},
        {{"host_lists_server", "failed", {}, {}, {}}, "Cursor", "Cursor lists Mirravel",
         "Cursor doesn't list Mirravel. Reopen Cursor and click Verify Again; if it still fails, click Repair…."},
        {{"host_lists_server", "not_run", {}, {}, {}}, "Codex", "Codex lists Mirravel: Codex's command line not found, not checked",
         "This can't be checked without Codex's command line (only the desktop app is installed); it doesn't affect use."},
        {{"skill_trigger", "ok", {}, {}, {{"passed", "9"}, {"total", "10"}}}, "Claude Code", "How the instructions tested",
         "Evaluated on Claude Code (): 9/10 cases right, misuses ?. A test result, not a promise for every session on this Mac."},
        {{"skill_trigger", "ok", {}, std::string("host_version_differs"), {}}, "Codex", "How the instructions tested",
         " This Mac runs a different Codex version (unreadable); the result is only a guide."},
        {{"skill_trigger", "ok", {}, std::string("guidance_changed"), {{"passed", "9"}}}, "Codex", "How the instructions tested",
         "The installed guidance isn't the evaluated version; no result applies."},
        {{"skill_trigger", "ok", {}, std::string("odd"), {}}, "Codex", "How the instructions tested", std::nullopt},
        {{"native_identity", "failed", std::string("x"), {}, {}}, "Codex",
         "Recent calls weren't matched to a session; contributions show as unmapped", std::nullopt},
        {{"native_identity", "weird", {}, {}, {}}, "Codex",
         "Session matching: no session has called Mirravel yet; confirmed on the next call", std::nullopt},
        {{"brand_new_check", "failed", {}, {}, {}}, "Codex", "brand_new_check", "Click Repair… to write it again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check.id + "/" + c.check.state);
        EXPECT_EQ(HostToolsModel::checkName(c.check, c.host), c.name);
        EXPECT_EQ(HostToolsModel::checkDetail(c.check, c.host), c.detail);
    }
    WordingLanguage zh(true);
    EXPECT_EQ(HostToolsModel::checkDetail({"content_auth", "failed", std::string("401"), {}, {}}, "Codex"),
              HostToolsModel::advice("content_auth", "Codex") + "\n详情：401");
    EXPECT_EQ(HostToolsModel::checkName({"config_registered", "ok", {}, {}, {}}, "Codex"), "Codex 配置里已登记");
}

}  // namespace
}  // namespace mv
