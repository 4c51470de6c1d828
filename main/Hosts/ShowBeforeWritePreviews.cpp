// Previews of the show-before-write sheet.
#include "main/Hosts/HostSamples.hpp"
#include "main/Hosts/ShowBeforeWriteSheet.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;
namespace hs = hostsamples;

namespace {

ShowBeforeWriteSheet sheetConnectSample(const std::string& name) {
    auto& hooks = hs::hooks(name);
    auto& tools = hs::tools(name, "claude-code");
    if (!hooks.review.peek()) {
        auto h = hs::hook("claude", hs::home("/.claude/settings.json"), false, false);
        h.otherHooks = 2;
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"claude", h}};
        hooks.review = HooksModel::Review{HooksModel::Review::Kind::install, "claude", h.file, true,
                                          "\"PermissionRequest\": [{\"matcher\": \"*\", \"hooks\": [{\"command\": \"mirravel-hook\"}]}]",
                                          std::string("{\n  \"permissions\": {\"allow\": [\"Bash(npm test)\"]}\n}"), false};
        auto skill = hs::change("skill", hs::home("/.claude/skills/mirravel/SKILL.md"), "create", false);
        auto rules = hs::change("rules", hs::home("/.claude/CLAUDE.md"), "update", false);
        rules.current = "# My notes\nAlways run the tests.";
        tools.changes = std::vector<HostToolsModel::Change>{skill, rules};
        tools.written = tools.changes.peek();
        tools.conflicts = std::vector<HostToolsModel::Conflict>{hs::conflict("existing_rules", rules.path, "rules")};
        tools.notes = std::vector<std::string>{"restart"};
        tools.phase = HostToolsModel::Review{false};
        tools.reviewing = true;
    }
    return {&hooks, &tools, "claude"};
}

ShowBeforeWriteSheet sheetPieceSample() {
    auto& hooks = hs::hooks("sheet-piece");
    auto& tools = hs::tools("sheet-piece", "codex");
    if (!tools.pieceReview.peek()) {
        auto mcp = hs::change("mcp_server", hs::home("/.codex/config.toml"), "update", true);
        mcp.current = "[mcp_servers.mirravel]\ncommand = \"node\"";
        tools.pieceReview = HostToolsModel::PieceReview{HostToolsModel::PieceReview::Kind::install, "mcp_server", {mcp},
                                                        {hs::conflict("edited_config", mcp.path, "mcp_server")}, true};
    }
    return {&hooks, &tools, "codex"};
}

ShowBeforeWriteSheet sheetTurnOffSample() {
    auto& hooks = hs::hooks("sheet-off");
    auto& tools = hs::tools("sheet-off", "codex");
    if (!hooks.review.peek()) {
        auto h = hs::hook("codex", hs::home("/.codex/hooks.json"), true, true);
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"codex", h}};
        hooks.review = HooksModel::Review{HooksModel::Review::Kind::uninstall, "codex", h.file, true, *h.written, std::nullopt, false};
        tools.written = std::vector<HostToolsModel::Change>{hs::change("mcp_server", hs::home("/.codex/config.toml"), "none", true),
                                                            hs::change("skill", hs::home("/.codex/skills/mirravel/SKILL.md"), "none", true, true),
                                                            hs::change("rules", hs::home("/.codex/AGENTS.md"), "none", true)};
        tools.phase = HostToolsModel::Installed{};
        tools.confirmingUninstall = true;
    }
    return {&hooks, &tools, "codex"};
}

ShowBeforeWriteSheet sheetCursorSample() {
    auto& hooks = hs::hooks("sheet-cursor");
    auto& tools = hs::tools("sheet-cursor", "cursor");
    if (!hooks.review.peek()) {
        auto h = hs::hook("cursor", hs::home("/.cursor/extensions"), false, false);
        h.isExtension = true;
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"cursor", h}};
        hooks.review = HooksModel::Review{HooksModel::Review::Kind::install, "cursor", h.file, true, "", std::nullopt, false};
    }
    return {&hooks, &tools, "cursor"};
}

UI_PREVIEW("ShowBeforeWriteSheet/connect", ui::Size{560, 0}, [] { return ui::view(sheetConnectSample("sheet-connect")); });
UI_PREVIEW("ShowBeforeWriteSheet/conflict chosen", ui::Size{560, 0}, [] {
    auto& hooks = hs::hooks("sheet-chosen");
    auto& tools = hs::tools("sheet-chosen", "codex");
    if (!tools.reviewing.peek()) {
        auto rules = hs::change("rules", hs::home("/.codex/AGENTS.md"), "update", false);
        rules.current = "# House rules\nRun the tests before you push.";
        tools.changes = std::vector<HostToolsModel::Change>{rules};
        tools.written = tools.changes.peek();
        auto c = hs::conflict("existing_rules", rules.path, "rules");
        tools.conflicts = std::vector<HostToolsModel::Conflict>{c, hs::conflict("edited_config", hs::home("/.codex/config.toml"), "mcp_server")};
        tools.replace = HostToolsModel::ReplaceSet{HostToolsModel::ConflictKey::of(c)};
        tools.notes = std::vector<std::string>{"restart"};
        tools.phase = HostToolsModel::Review{false};
        tools.reviewing = true;
    }
    return ui::view(ShowBeforeWriteSheet{&hooks, &tools, "codex"});
});
UI_PREVIEW("ShowBeforeWriteSheet/piece, stale, conflict", ui::Size{560, 0}, [] { return ui::view(sheetPieceSample()); });
UI_PREVIEW("ShowBeforeWriteSheet/turn off", ui::Size{560, 0}, [] { return ui::view(sheetTurnOffSample()); });
UI_PREVIEW("ShowBeforeWriteSheet/cursor extension", ui::Size{560, 0}, [] { return ui::view(sheetCursorSample()); });

}  // namespace

}  // namespace mv
