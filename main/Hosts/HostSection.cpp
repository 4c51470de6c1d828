#include "main/Hosts/HostSection.hpp"

#include "MirravelUI/Controls/MvBoundedList.hpp"
#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Hosts/AllowRuleOffer.hpp"
#include "main/Hosts/CheckRow.hpp"
#include "main/Hosts/HostViewKit.hpp"
#include "main/Hosts/PieceRow.hpp"
#include "main/Hosts/ShowBeforeWriteSheet.hpp"
#include "main/Hosts/VondAllowRules.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Locale.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string sectionPick(const std::string& zh, const std::string& en) { return WordingLanguage::pick(zh, en); }
MvLanguage hostSectionLanguage() { return WordingLanguage::chinese() ? MvLanguage::zh : MvLanguage::en; }

}  // namespace

const HooksModel::Hook* HostSection::hook() const {
    const auto& all = hooks->hooks.get();
    auto it = all.find(agent);
    return it == all.end() ? nullptr : &it->second;
}

bool HostSection::healthyHook() const {
    const auto* h = hook();
    return h && h->installed && (h->current || h->edited) && h->trustRecorded != std::optional<bool>(false);
}

bool HostSection::brokenHook() const {
    const auto* h = hook();
    return h && h->installed && !healthyHook();
}

bool HostSection::cursorMissing() const {
    const auto* h = hook();
    return agent == "cursor" && h && h->isExtension && !h->installed && !h->configExists;
}

bool HostSection::switchOn() const {
    return healthyHook() && (!joined || tools->summary() == HostToolsModel::AgentPieceSummary::connected);
}

std::optional<ToneValue> HostSection::state() const {
    using S = HostToolsModel::AgentPieceSummary;
    const S pieces = tools->summary();
    if (cursorMissing()) return ToneValue{sectionPick("未安装", "Not installed"), StatusTone::todo};
    if (brokenHook() || pieces == S::needsAttention) return ToneValue{sectionPick("需要处理", "Needs attention"), StatusTone::attention};
    if (healthyHook()) {
        if (pieces == S::connected || !joined) return ToneValue{sectionPick("已接入", "Connected"), StatusTone::ok};
        return ToneValue{sectionPick("已接入审批", "Approvals connected"), StatusTone::todo};
    }
    if (pieces == S::connected) return ToneValue{sectionPick("能记下你的任务", "Task tracking connected"), StatusTone::todo};
    if (hooks->loaded.get()) return ToneValue{sectionPick("未接入", "Not connected"), StatusTone::todo};
    return std::nullopt;
}

void HostSection::setSwitch(bool on) const {
    const bool piecesOn = tools->summary() == HostToolsModel::AgentPieceSummary::connected;
    if (!on) {
        if (healthyHook()) hooks->propose(HooksModel::Review::Kind::uninstall, agent);
        if (piecesOn) tools->confirmingUninstall = true;
        return;
    }
    if (!healthyHook()) hooks->propose(HooksModel::Review::Kind::install, agent);
    if (joined && !piecesOn) {
        if (tools->inReview()) {
            tools->reviewing = true;
        } else {
            tools->reviewing = true;
            tools->makePlan();
        }
    }
}

std::optional<std::string> HostSection::statusLine() const {
    const auto& phase = tools->phase.get();
    if (const auto* w = std::get_if<HostToolsModel::Working>(&phase)) return w->text;
    if (std::holds_alternative<HostToolsModel::Review>(phase)) {
        if (tools->status.get() == std::optional<std::string>("conflict")) return sectionPick("有冲突", "Conflict");
        const size_t on = tools->onCount();
        if (on == 0) return sectionPick("未接入", "Not connected");
        const std::string a = std::to_string(on), total = std::to_string(tools->written.get().size());
        return sectionPick("接入了其中 " + a + " 项，共 " + total + " 项", a + " of " + total + " pieces connected");
    }
    if (std::holds_alternative<HostToolsModel::Uninstalled>(phase)) return sectionPick("已移除", "Removed");
    if (std::holds_alternative<HostToolsModel::Failed>(phase)) return sectionPick("没能完成", "Didn't finish");
    if (std::holds_alternative<HostToolsModel::Idle>(phase)) return std::nullopt;
    if (tools->hasFailure()) return sectionPick("已接入，但有检查没通过", "Connected, but a check failed");
    size_t counted = 0, passed = 0;
    for (const auto& c : tools->checks.get()) {
        if (HostToolsModel::informational().count(c.id)) continue;
        ++counted;
        if (c.state == "ok") ++passed;
    }
    const std::string connected = sectionPick("已接入", "Connected");
    if (counted == 0) return connected;
    const std::string p = std::to_string(passed), n = std::to_string(counted - passed);
    if (passed == counted) return connected + " · " + sectionPick(p + " 项检查都通过", "All " + p + " checks passed");
    return connected + " · " + sectionPick(p + " 项检查通过，" + n + " 项没检查", p + " checks passed, " + n + " not run");
}

std::vector<std::string> HostSection::writtenPlaces() const {
    std::vector<std::string> out;
    auto place = [](const std::string& path, const std::string& entry) {
        if (entry.empty()) return displayPath(path);
        return displayPath(path) + sectionPick("（" + entry + "）", " (" + entry + ")");
    };
    if (const auto* h = hook(); h && h->installed) {
        const std::string entry = h->isExtension ? "mirravel.ferrant" : h->marker.empty() ? "hooks.PermissionRequest" : h->marker;
        out.push_back(place(h->file, entry));
    }
    const bool installed = std::holds_alternative<HostToolsModel::Installed>(tools->phase.get());
    if (installed || tools->onCount() > 0) {
        for (const auto& c : tools->written.get())
            if (installed || c.installed || c.edited) out.push_back(place(c.path, c.marker));
    }
    return out;
}

bool HostSection::presentsSheet() const {
    const auto& r = hooks->review.get();
    return (r && r->agent == agent) || tools->confirmingUninstall.get() || tools->pieceReview.get().has_value() ||
           ShowBeforeWriteSheet::toolsReviewing(*tools);
}

ui::View HostSection::connectRow() const {
    const bool on = switchOn();
    std::optional<std::string> detail;
    if (!on && !cursorMissing())
        detail = sectionPick("需要你批准的会到手机；你安排的事它会记下。", "What needs your approval reaches your phone; what you hand it gets tracked.");
    std::vector<ui::View> content;
    if (hooks->busy.get() == std::optional<std::string>(agent)) content.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    if (auto s = state()) content.push_back(ui::View(*s).accessibilityIdentifier("host-state-" + agent));
    if (!cursorMissing()) {
        const HostSection self = *this;
        const std::string name = HooksModel::displayName(agent);
        content.push_back(ui::Toggle(sectionPick("接入 ", "Connect ") + name,
                                     ui::Binding<bool>([on] { return on; }, [self, on](bool want) {
                                         if (want != on) self.setSwitch(want);
                                     }))
                              .toggleStyle("switch")
                              .labelsHidden()
                              .accessibilityLabel(sectionPick("接入 ", "Connect ") + name)
                              .accessibilityIdentifier("host-switch-" + agent));
    }
    return hostkit::labelled(SettingsLabel{sectionPick("接入", "Connect"), detail}, ui::HStack(ui::VAlign::center, 8, content))
        .accessibilityIdentifier("connect-row-" + agent);
}

ui::View HostSection::toolsRow(ui::Context& ctx) const {
    const std::string title = sectionPick("记下你安排的事", "Keep track of your tasks");
    if (!joined) {
        return hostkit::labelled(SettingsLabel{title, sectionPick("MCP 服务、Skill、规则和钩子；这台 Mac 加入账号后可以接入",
                                                                  "MCP server, Skill, rules and hook; available once this Mac joins your account")},
                                 ToneValue{sectionPick("未接入", "Not connected"), StatusTone::todo})
            .accessibilityIdentifier("tools-row");
    }
    HostToolsModel* model = tools;
    auto showing = ctx.state<bool>("showingChecks", false);
    const auto& phase = tools->phase.get();
    const bool reviewing = tools->reviewing.get();

    std::vector<ui::View> label{ui::Text(title)};
    if (auto s = statusLine()) label.push_back(hostkit::secondary(*s).accessibilityIdentifier("tools-status"));
    if (std::holds_alternative<HostToolsModel::Review>(phase) && !reviewing) {
        std::string note;
        if (tools->status.get() == std::optional<std::string>("conflict")) {
            note = sectionPick("有文件和 Mirravel 要写的冲突，点“接入…”看是哪些。",
                               "Some files conflict with what Mirravel would write; choose Connect… to see which.");
        } else if (tools->onCount() == 0) {
            const size_t n = tools->changes.get().size();
            const std::string h = hostDisplayName(tools->host);
            note = sectionPick("让 " + h + " 记下和接着做你安排的事。会改 " + std::to_string(n) + " 处，确认前先逐段给你看。",
                               "Lets " + h + " keep track of your tasks. " + (n == 1 ? std::string("One change") : std::to_string(n) + " changes") +
                                   ", each shown to you before anything is written.");
        } else {
            note = sectionPick("其余几项在下面各自的开关里接入；顶上的开关一次接入全部，确认前先逐段给你看。",
                               "Connect the rest with each piece's switch below; the switch at the top connects all of them, each "
                               "shown to you before anything is written.");
        }
        label.push_back(hostkit::secondary(note).accessibilityIdentifier("tools-note"));
    } else if (const auto* f = std::get_if<HostToolsModel::Failed>(&phase)) {
        label.push_back(ui::Text(f->text).font(ui::Font::callout()).foregroundColor(MvColor::risk()).textSelection(true)
                            .fixedSize(false, true).accessibilityIdentifier("tools-note"));
    } else if (const auto* u = std::get_if<HostToolsModel::Uninstalled>(&phase)) {
        for (const auto& line : u->kept) label.push_back(hostkit::secondary(line).textSelection(true).accessibilityIdentifier("tools-kept"));
    }

    std::vector<ui::View> actions;
    auto button = [&](const std::string& zh, const std::string& en, std::function<void()> fn, const std::string& id) {
        actions.push_back(ui::Button(sectionPick(zh, en), std::move(fn)).accessibilityIdentifier(id));
    };
    if (std::holds_alternative<HostToolsModel::Working>(phase)) {
        actions.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    } else if (std::holds_alternative<HostToolsModel::Review>(phase)) {
        if (!reviewing) button("接入…", "Connect…", [model] { model->reviewing = true; }, "tools-connect");
    } else if (std::holds_alternative<HostToolsModel::Uninstalled>(phase) || std::holds_alternative<HostToolsModel::Failed>(phase)) {
        button("重新检查", "Check Again", [model] { model->makePlan(); }, "tools-check-again");
    } else if (std::holds_alternative<HostToolsModel::Idle>(phase)) {
        button("看要改哪些文件", "See What Would Change", [model] { model->makePlan(); }, "tools-plan");
    } else {
        bool repair = false;
        for (const auto& c : tools->checks.get())
            if (c.state == "failed" && HostToolsModel::repairable().count(c.id)) repair = true;
        if (repair) button("修复…", "Repair…", [model] {
            model->makePlan();
            model->reviewing = true;
        }, "tools-repair");
        if (!tools->hasFailure() && !tools->checks.get().empty()) {
            button(showing.get() ? "收起" : "查看每一项", showing.get() ? "Hide" : "Show Each", [showing] { showing.set(!showing.get()); },
                   "tools-show-each");
        }
        button("重新验证", "Verify Again", [model] { model->verify(); }, "tools-verify");
        if (!tools->confirmingUninstall.get()) button("移除…", "Remove…", [model] { model->confirmingUninstall = true; }, "tools-remove");
    }

    std::vector<ui::View> rows{hostkit::labelled(ui::VStack(ui::HAlign::leading, 2, label), ui::HStack(ui::VAlign::center, 8, actions))};
    if (std::holds_alternative<HostToolsModel::Installed>(phase) && (tools->hasFailure() || showing.get())) {
        const std::string h = hostDisplayName(tools->host);
        const auto& checks = tools->checks.get();
        rows.push_back(MvBoundedList::list(checks.size(), [&](size_t i) { return ui::View(CheckRow{checks[i], h}).id(checks[i].id); },
                                           hostSectionLanguage()));
    }
    return ui::VStack(ui::HAlign::leading, 8, rows).accessibilityIdentifier("tools-row");
}

ui::View HostSection::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    WordingLanguage speak(zh);
    auto showsEach = ui::storedBool(ctx, kShowsEachKey, false);
    auto language = ctx.state<std::optional<HostLanguage>>("language", std::nullopt);
    auto languageRead = ctx.state<bool>("languageRead", false);
    const std::string a = agent;
    // The host's own storage may be large or odd: it is read off the main thread, and a reading that arrives
    // after the section left is dropped.
    auto readLanguage = [language, a](ui::TaskHandle h) {
        if (!HostLanguage::installed(a)) return language.set(std::nullopt);
        platform::loop::Queue::global(platform::loop::Qos::userInitiated).async([language, a, h] {
            std::optional<HostLanguage> l = HostLanguage::readFiles(a);
            platform::loop::Queue::main().async([language, l, h] {
                if (!h.isCancelled()) language.set(l);
            });
        });
    };

    std::vector<ui::View> rows{connectRow()};
    if (const auto& l = language.get()) {
        rows.push_back(languageRow(*l, agent, [readLanguage] { readLanguage(ui::TaskHandle()); }));
    }
    std::vector<ui::View> each{approvalsRow(ctx), toolsRow(ctx)};
    if (joined) {
        HostToolsModel* model = tools;
        // A piece may have one change per file: a row is the piece in one file.
        // The script's list, of any length: a page of rows and a line for the rest.
        const auto& written = tools->written.get();
        each.push_back(MvBoundedList::list(written.size(), [&](size_t i) {
            const auto& c = written[i];
            return ui::View(PieceRow{model, c}).id(c.id + "\n" + c.path);
        }, hostSectionLanguage()));
    }
    rows.push_back(ui::DisclosureGroup(ui::Text(sectionPick("每一项", "Each piece")), showsEach,
                                       ui::VStack(ui::HAlign::leading, 10, each).padding(ui::Edge::top, 6))
                       .accessibilityIdentifier("each-piece-" + agent));
    const std::string ruleHost = agent == "claude" ? "claude-code" : agent;
    VondAllowRules& allow = VondAllowRules::shared();
    bool anyRule = allow.removed.get().count(ruleHost) > 0;
    for (const auto& r : allow.rules.get()) anyRule |= r.host == ruleHost;
    if (anyRule) rows.push_back(AllowRulesRows{ruleHost, &allow});

    ui::View footer;
    if (auto places = writtenPlaces(); !places.empty()) {
        std::string joinedText;
        for (size_t i = 0; i < places.size(); ++i) joinedText += (i ? sectionPick("、", ", ") : "") + places[i];
        footer = ui::Text(sectionPick("Mirravel 写在：", "Mirravel wrote in: ") + joinedText)
                     .font(ui::Font::callout())
                     .foregroundStyle(ui::ShapeStyle::secondary())
                     .fixedSize(false, true)
                     .accessibilityIdentifier("written-places-" + agent);
    }
    ui::View header = ui::HStack(ui::VAlign::center, 8, {WhoAvatar(Who::agent(tools->host), std::nullopt, 22.0), ui::Text(HooksModel::displayName(agent))});

    HooksModel* hooksModel = hooks;
    HostToolsModel* toolsModel = tools;
    const HostSection self = *this;
    const MvLanguage sheetLanguage = zh ? MvLanguage::zh : MvLanguage::en;
    ui::Binding<bool> presented([self] { return self.presentsSheet(); }, [hooksModel, toolsModel, a](bool on) {
        if (!on) ShowBeforeWriteSheet::cancelAll(*hooksModel, *toolsModel, a);
    });
    return ui::Section(header, rows, footer)
        .accessibilityIdentifier("host-section-" + agent)
        .sheet(presented, [hooksModel, toolsModel, a, sheetLanguage] {
            return ui::view(ShowBeforeWriteSheet{hooksModel, toolsModel, a}).environment(mvLanguage, sheetLanguage);
        })
        .task("allow-rules", [](ui::TaskHandle h) {
            if (!h.isCancelled()) VondAllowRules::shared().loadRules();
        })
        .task("language", [languageRead, readLanguage](ui::TaskHandle h) {
            if (languageRead.get()) return;   // once in the section's life
            languageRead.set(true);
            readLanguage(h);
        });
}

ui::View HostSection::languageRow(const HostLanguage& l, const std::string& agent, std::function<void()> readAgain) {
    std::optional<std::string> detail;
    const bool english = l.code && HostLanguage::isEnglish(*l.code);
    if (english && l.source == HostLanguage::Source::system) {
        detail = sectionPick("没单独设语言，按 macOS 的语言推断。", "No language of its own set; inferred from macOS.");
    } else if (l.code && !english) {
        detail = sectionPick("从手机发送、新建和 fork 要靠英文界面。", "Sending, new sessions and forks from your phone rely on the English interface. ") +
                 HostLanguage::fix(agent);
    } else if (!l.code) {
        const std::string app = agent == "codex" ? "ChatGPT" : agent == "claude" ? "Claude" : HooksModel::displayName(agent);
        detail = sectionPick("打开过一次 " + app + " 后才有记录。请确认它是英文：", "Recorded once " + app + " has been opened. Make sure it's English: ") +
                 HostLanguage::fix(agent);
    }
    ToneValue value;
    if (!l.code) value = {sectionPick("读不出来", "Couldn't tell"), StatusTone::todo};
    else if (english) value = {sectionPick("英文", "English"), StatusTone::neutral};
    else if (WordingLanguage::chinese()) value = {platform::base::Locale::displayName(*l.code, "zh-Hans") + "界面", StatusTone::attention};
    else value = {"Showing " + platform::base::Locale::displayName(*l.code, "en"), StatusTone::attention};
    std::vector<ui::View> content{ui::View(value).accessibilityIdentifier("language-value")};
    if (!english) content.push_back(ui::Button(sectionPick("重新检查", "Check Again"), std::move(readAgain)).accessibilityIdentifier("language-again"));
    return hostkit::labelled(SettingsLabel{sectionPick("界面语言", "Interface language"), detail}, ui::HStack(ui::VAlign::center, 8, content))
        .accessibilityIdentifier("language-row");
}

}  // namespace mv
