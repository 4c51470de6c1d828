// Previews of the Agent tab and of one host section.
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "main/Hosts/AgentsTab.hpp"
#include "main/Hosts/HostSamples.hpp"
#include "main/Hosts/HostSection.hpp"
#include "main/Sync/Failure.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;
namespace hs = hostsamples;

namespace {

std::vector<HostToolsModel::Change> hostPreviewWritten(const std::string& host, bool installed) {
    const std::string dir = host == "claude-code" ? "/.claude" : "/." + host;
    return {hs::change("mcp_server", hs::home(dir + (host == "codex" ? "/config.toml" : "/mcp.json")), "none", installed),
            hs::change("skill", hs::home(dir + "/skills/mirravel/SKILL.md"), "none", installed),
            hs::change("rules", hs::home(dir + (host == "codex" ? "/AGENTS.md" : "/CLAUDE.md")), "none", installed, host == "codex"),
            hs::change("hook", hs::home(dir + "/hooks.json"), "none", installed)};
}

// Claude Code connected, Codex asking for a repair, Cursor not on this Mac.
AgentsTab hostPreviewTabA(const std::string& lang) {
    auto& hooks = hs::hooks("tab-a" + lang);
    auto& setup = hs::setup("tab-a" + lang);
    // Kept past exit: a navigator's pairing model must not outlive the registry it leaves.
    static auto* navs = new std::map<std::string, SetupNavigator>;
    auto& nav = (*navs)[lang];
    if (hooks.hooks.peek().empty()) {
        auto claude = hs::hook("claude", hs::home("/.claude/settings.json"), true, true);
        auto codex = hs::hook("codex", hs::home("/.codex/hooks.json"), true, false);
        auto cursor = hs::hook("cursor", hs::home("/.cursor/extensions"), false, false);
        cursor.isExtension = true;
        cursor.configExists = false;
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"claude", claude}, {"codex", codex}, {"cursor", cursor}};
        setup.joined = true;
        auto* c = setup.host("claude-code");
        c->written = hostPreviewWritten("claude-code", true);
        c->checks = std::vector<HostToolsModel::Check>{{"config_registered", "ok", {}, {}, {}}, {"skill_installed", "ok", {}, {}, {}}};
        c->phase = HostToolsModel::Installed{};
        auto* x = setup.host("codex");
        x->written = hostPreviewWritten("codex", true);
        x->checks = std::vector<HostToolsModel::Check>{{"config_registered", "ok", {}, {}, {}}, {"host_lists_server", "failed", {}, {}, {}}};
        x->phase = HostToolsModel::Installed{};
    }
    SyncSnapshot sync;
    sync.skills = SkillsSync{true, std::string("ok"), 1797292800.0, 12, 1};
    sync.oldHelpers = {OldHelper{41, "cursor", std::string("/Users/me/src/myrepo"), 1797292800.0 - 7200}};
    return {&nav, &hooks, &setup, sync};
}

// Not joined yet: Claude Code being connected, Codex found, Cursor found with its extension to install.
AgentsTab hostPreviewTabB(const std::string& lang) {
    auto& hooks = hs::hooks("tab-b" + lang);
    auto& setup = hs::setup("tab-b" + lang);
    // Kept past exit: a navigator's pairing model must not outlive the registry it leaves.
    static auto* navs = new std::map<std::string, SetupNavigator>;
    auto& nav = (*navs)[lang];
    if (hooks.hooks.peek().empty()) {
        nav.setGuided(true);
        auto claude = hs::hook("claude", hs::home("/.claude/settings.json"), false, false);
        auto codex = hs::hook("codex", hs::home("/.codex/hooks.json"), false, false);
        auto cursor = hs::hook("cursor", hs::home("/.cursor/extensions"), false, false);
        cursor.isExtension = true;
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"claude", claude}, {"codex", codex}, {"cursor", cursor}};
        hooks.busy = std::string("claude");
        setup.joined = false;
        setup.host("claude-code")->phase = HostToolsModel::Working{HostToolsModel::checkingText()};
    }
    return {&nav, &hooks, &setup, SyncSnapshot{}};
}

// Samples are made per language, so that what the models word (working texts, errors) is in the picture's.
template <class Make>
ui::View hostPreviewIn(Make make) {
    return mvInLanguage([make](MvLanguage l) {
        WordingLanguage speak(l == MvLanguage::zh);
        return ui::view(make(l == MvLanguage::zh ? "zh" : "en"));
    });
}

UI_PREVIEW("AgentsTab/connected, repair, not installed", ui::Size{700, 0}, [] { return hostPreviewIn(hostPreviewTabA); });
UI_PREVIEW("AgentsTab/first day, working, found", ui::Size{700, 0}, [] { return hostPreviewIn(hostPreviewTabB); });

// One section with every piece open: the approvals row with an error, the task-tracking row with a failed
// check, the piece rows.
HostSection hostPreviewSection(const std::string& lang) {
    auto& hooks = hs::hooks("section" + lang);
    auto& tools = hs::tools("section" + lang, "codex");
    if (hooks.hooks.peek().empty()) {
        auto codex = hs::hook("codex", hs::home("/.codex/hooks.json"), true, true);
        codex.trustRecorded = false;
        hooks.hooks = std::map<std::string, HooksModel::Hook>{{"codex", codex}};
        // The sync service's own refusal, worded as the model words it.
        hooks.error = HooksModel::Error{
            "codex", Failure::explainIn(WordingLanguage::chinese(),
                                        "EACCES: permission denied, open '" + hs::home("/.codex/hooks.json") + "'")};
        auto written = hostPreviewWritten("codex", true);
        written[1].action = "update";
        tools.written = written;
        tools.checks = std::vector<HostToolsModel::Check>{{"config_registered", "ok", {}, {}, {}},
                                                          {"host_lists_server", "failed", std::string("codex mcp list: no mirravel"), {}, {}},
                                                          {"skill_trigger", "not_run", {}, std::string("no_record"), {}}};
        tools.phase = HostToolsModel::Installed{};
    }
    SyncSnapshot sync;
    sync.codexApp = "connected";
    return {&hooks, &tools, true, "codex", std::nullopt, sync};
}

UI_PREVIEW("HostSection/each piece", ui::Size{700, 0}, [] { return ui::Form({hostPreviewIn(hostPreviewSection)}); }, [](ui::Host& h) {
    if (!h.find(ui::byId("approvals-row-codex"))) h.tap(ui::byText(h.find(ui::byText("每一项")) ? "每一项" : "Each piece"));
});

}  // namespace

}  // namespace mv
