// The approvals row of a host section: the approval hook (Claude Code, Codex) or the Cursor extension.
#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Hosts/CodeBox.hpp"
#include "main/Hosts/HostSection.hpp"
#include "main/Hosts/HostViewKit.hpp"
#include "main/Sync/Wordings.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string approvalsPick(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }

}  // namespace

std::vector<std::string> HostSection::cursorDetails(const HooksModel::Hook& h, double now) const {
    if (h.foreign) return {HooksModel::describeRefused("foreign_extension")};
    if (!h.installed && !h.configExists) return {HooksModel::describeRefused("cursor_cli_not_found")};
    if (!h.installed) {
        return {approvalsPick("装一个 Mirravel 的 Cursor 扩展：Cursor 自己弹出的运行确认也能在 Vond 面板和手机上答。不改 Cursor 的自动运行设置。",
                              "Installs Mirravel's Cursor extension: the run confirmations Cursor itself shows can also be answered "
                              "in Vond's panel and on your phone. Cursor's auto-run settings stay as they are.")};
    }
    std::vector<std::string> out;
    if (!h.current) out.push_back(approvalsPick("扩展和这一版 Vond 不同，建议更新", "The extension differs from this Vond; updating is recommended"));
    if (const auto& src = sync.cursorSource) {
        const std::string n = std::to_string(sync.cursorWindows);
        if (*src == "ready") {
            out.push_back(approvalsPick("已连上 " + n + " 个 Cursor 窗口。只转发打开着的会话标签里的确认。",
                                        sync.cursorWindows == 1
                                            ? std::string("Connected to 1 Cursor window. Only confirmations in open session tabs are forwarded.")
                                            : "Connected to " + n + " Cursor windows. Only confirmations in open session tabs are forwarded."));
        } else if (*src == "no_extension") {
            out.push_back(approvalsPick("还没有 Cursor 窗口连上扩展。打开或重新加载 Cursor 窗口后生效。",
                                        "No Cursor window has connected to the extension yet. Open or reload a Cursor window."));
        } else if (*src == "disabled:no_cursor_db") {
            out.push_back(approvalsPick("Cursor 还没在这台 Mac 上打开过。打开 Cursor 后，它的窗口会连上扩展。",
                                        "Cursor hasn't been opened on this Mac yet. Once you open it, its windows connect to the extension."));
        } else if (*src == "disabled:cursor_commands_missing") {
            out.push_back(approvalsPick("这一版 Cursor 没有需要的命令，确认留在 Cursor 里，不会误批。",
                                        "This Cursor version lacks the commands needed; confirmations stay in Cursor and nothing is approved by mistake."));
        } else if (src->starts_with("disabled")) {
            out.push_back(approvalsPick("现在读不到 Cursor 的状态，确认留在 Cursor 里，不会误批。",
                                        "Vond can't read Cursor's state right now; confirmations stay in Cursor and nothing is approved by mistake."));
        }
    }
    if (seen) out.push_back(approvalsPick("最近一次收到确认：", "Last confirmation: ") + relativeTime(*seen, now));
    return out;
}

std::vector<std::string> HostSection::approvalsDetails(double now) const {
    const auto* h = hook();
    if (!h) return {};
    if (h->isExtension) return cursorDetails(*h, now);
    std::vector<std::string> out;
    if (agent == "codex") {
        const auto& app = sync.codexApp;
        if (app == std::optional<std::string>("connected")) {
            out.push_back(approvalsPick("ChatGPT 应用里的 Codex 不用这一步，已直接连上。这一项管命令行和编辑器里的 Codex。",
                                        "Codex in the ChatGPT app needs no setup and is connected. This covers Codex in the terminal and editors."));
        } else if (app && app->starts_with("disabled")) {
            out.push_back(approvalsPick("ChatGPT 应用里的 Codex：这一版连不上，审批留在应用里。",
                                        "Codex in the ChatGPT app: can't connect to this version; approvals stay in the app."));
        } else {
            out.push_back(approvalsPick("ChatGPT 应用里的 Codex 不用这一步，打开应用就会连上。这一项管命令行和编辑器里的 Codex。",
                                        "Codex in the ChatGPT app needs no setup; it connects once the app is open. This covers Codex in "
                                        "the terminal and editors."));
        }
    }
    if (!h->installed) {
        const std::string path = displayPath(h->file);
        out.push_back(approvalsPick("在 " + path + " 加一条设置，让权限请求在 Vond 面板和手机上都能答",
                                    "Adds a setting to " + path + " so permission requests can be answered in Vond's panel and on your phone"));
        return out;
    }
    if (!h->current && !h->edited) {
        out.push_back(agent == "codex" ? approvalsPick("Mirravel 的条目和这一版 Vond 不同。更新后 Codex 会请你在 /hooks 里重新信任一次。",
                                                       "Mirravel's entry differs from this Vond. After updating, Codex asks you to trust it again in /hooks.")
                                       : approvalsPick("Mirravel 的条目和这一版 Vond 不同，建议更新",
                                                       "Mirravel's entry differs from this Vond; updating is recommended"));
    }
    const bool untrusted = h->trustRecorded == std::optional<bool>(false);
    if (untrusted) {
        out.push_back(approvalsPick("在 Codex 里输入 /hooks，找到 Mirravel 那条并选择信任。信任之前 Codex 不会运行它。",
                                    "In Codex, type /hooks, find Mirravel's entry and trust it. Codex won't run it until you do."));
    }
    if (seen) {
        out.push_back(approvalsPick("最近一次收到审批请求：", "Last approval request: ") + relativeTime(*seen, now));
    } else if (!untrusted) {
        const std::string name = HooksModel::displayName(agent);
        out.push_back(approvalsPick("还没收到过审批请求；" + name + " 下次请求权限时就能确认可用",
                                    "No approval request yet; the next time " + name + " asks for permission confirms it works"));
    }
    if (agent == "claude" && hooks->justInstalled.get().count(agent)) {
        out.push_back(approvalsPick("已经开着的 Claude Code 会话可能要重启，或在 /hooks 里确认一下，才会用上。",
                                    "Claude Code sessions already open may need a restart, or a look at /hooks, to pick it up."));
    }
    return out;
}

ui::View HostSection::approvalsRow(ui::Context& ctx) const {
    auto showsHookText = ctx.state<bool>("showsHookText", false);
    const std::string title = HostToolsModel::approvalsName(agent);
    const auto* h = hook();
    std::vector<ui::View> label{ui::Text(title)};
    for (const auto& line : approvalsDetails(ctx.now())) label.push_back(hostkit::secondary(line).textSelection(true).accessibilityIdentifier("approvals-detail"));
    // An error that names no agent is the status refresh's: the tab shows it once, above the sections.
    if (const auto& e = hooks->error.get(); e && e->agent == agent) {
        label.push_back(ui::Text(e->message).font(ui::Font::callout()).foregroundColor(MvColor::risk()).textSelection(true)
                            .fixedSize(false, true).accessibilityIdentifier("approvals-error"));
    }

    std::vector<ui::View> content;
    const bool busy = hooks->busy.get() == std::optional<std::string>(agent);
    if (busy || (!h && !hooks->loaded.get())) {
        content.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    } else if (!h) {
        content.push_back(ui::View(ToneValue{approvalsPick("读不到配置", "Can't read its config"), StatusTone::attention})
                              .accessibilityIdentifier("approvals-state"));
    } else {
        ToneValue word;
        if (!h->installed) word.text = approvalsPick("未接入", "Not connected");
        else if (h->edited) word.text = approvalsPick("你改过，Mirravel 不会覆盖", "You edited it; Mirravel won't overwrite it");
        else if (!h->current) word.text = approvalsPick("需要更新", "Needs an update");
        else if (h->trustRecorded == std::optional<bool>(false)) word.text = approvalsPick("需要你在 Codex 里信任", "Trust it in Codex");
        else word.text = approvalsPick("已接入", "Connected");
        if (!h->installed) word.tone = StatusTone::todo;
        else if (h->trustRecorded == std::optional<bool>(false)) word.tone = StatusTone::attention;
        else if (h->current || h->edited) word.tone = StatusTone::ok;
        else word.tone = StatusTone::attention;
        content.push_back(ui::View(word).accessibilityIdentifier("approvals-state"));

        HooksModel* model = hooks;
        const std::string a = agent;
        const auto& review = hooks->review.get();
        const bool pending = review && review->agent == agent;
        if (h->installed && !h->current && !h->edited && !pending) {
            content.push_back(ui::Button(approvalsPick("更新…", "Update…"), [model, a] { model->propose(HooksModel::Review::Kind::install, a); })
                                  .accessibilityIdentifier("approvals-update"));
        }
        // Offered only where it shows something: the written text is shown for an entry that is in place.
        if (h->installed && h->written && !h->written->empty()) {
            content.push_back(ui::Button(showsHookText.get() ? approvalsPick("收起", "Hide") : approvalsPick("看原文", "Show Text"),
                                         [showsHookText] { showsHookText.set(!showsHookText.get()); })
                                  .accessibilityIdentifier("approvals-text"));
        }
        if (!h->isExtension) content.push_back(RevealInFinderButton{h->file});
        const bool on = h->installed;
        content.push_back(ui::Toggle(title, ui::Binding<bool>([on] { return on; }, [model, a, on](bool want) {
                              if (want == on) return;
                              model->propose(want ? HooksModel::Review::Kind::install : HooksModel::Review::Kind::uninstall, a);
                          }))
                              .toggleStyle("switch")
                              .controlSize(ui::ControlSize::mini)
                              .labelsHidden()
                              .accessibilityLabel(title)
                              .disabled(pending || (h->isExtension && h->foreign))
                              .accessibilityIdentifier("approvals-switch"));
    }
    std::vector<ui::View> rows{hostkit::labelled(ui::VStack(ui::HAlign::leading, 2, label), ui::HStack(ui::VAlign::center, 8, content))};
    if (h && showsHookText.get() && h->installed && h->written && !h->written->empty()) rows.push_back(CodeBox{*h->written, std::nullopt});
    return ui::VStack(ui::HAlign::leading, 6, rows).accessibilityIdentifier("approvals-row-" + agent);
}

}  // namespace mv
