#include "main/Hosts/AllowRuleOffer.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Hosts/CodeBox.hpp"
#include "main/Hosts/HostViewKit.hpp"
#include "main/Updates/VondDraftMark.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace ui = platform::ui;

namespace {

std::string allowPick(bool zh, const std::string& zhText, const std::string& en) { return zh ? zhText : en; }

}  // namespace

ui::View AllowRuleOffer::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    VondAllowRules* model = rules;
    std::vector<ui::View> lines;
    const auto& offers = model->offers.get();
    const auto& receipts = model->receipts.get();
    const bool working = model->working.get();
    const std::string id = question.id;
    if (auto it = offers.find(id); it != offers.end()) {
        lines.push_back(ui::Button(ui::Text(allowPick(zh, "以后这类不问", "Don't ask again for this"))
                                       .modifier(mvFont(MvTextStyle::note))
                                       .foregroundColor(MvColor::ink2())
                                       .contentShape(ui::Rectangle()),
                                   [model, id] {
                                       if (!model->working.peek()) model->open(id);
                                   })
                            .buttonStyle(ui::ButtonStyle::plain)
                            .help(MvVisibleText::escaped(it->second.label, true))
                            .disabled(working)
                            .accessibilityIdentifier("allow-rule-offer"));
    }
    if (auto it = receipts.find(id); it != receipts.end()) {
        lines.push_back(ui::Text(MvVisibleText::escaped(it->second.text))
                            .modifier(mvFont(MvTextStyle::note))
                            .foregroundColor(it->second.failed ? MvColor::risk() : MvColor::ink2())
                            .fixedSize(false, true)
                            .accessibilityIdentifier("allow-rule-receipt"));
    }
    const QuestionModel::Question q = question;
    ui::View stack = ui::VStack(ui::HAlign::leading, 4, lines).padding(ui::Edge::top, lines.empty() ? 0 : 10);
    return stack.task(id, [model, q](ui::TaskHandle h) {
        if (!h.isCancelled()) model->check(q);
    });
}

std::string AllowRulePlanView::tooBroad(const std::optional<std::string>& reason) {
    const bool zh = WordingLanguage::chinese();
    std::optional<std::string> phrase;
    if (reason == "compound_command") phrase = allowPick(zh, "管道或 && 连着多条", "a pipe or && joining commands");
    else if (reason == "denied_program" || reason == "denied_subcommand")
        phrase = allowPick(zh, "会改动或联网的程序", "a program that changes things or goes online");
    else if (reason == "path_command") phrase = allowPick(zh, "按路径的脚本", "a script run by its path");
    else if (reason == "unknown_program") phrase = allowPick(zh, "不认识的程序", "a program Mirravel doesn't know");
    else if (reason == "odd_words") phrase = allowPick(zh, "带引号或通配符的写法", "quotes or wildcards");
    if (!phrase) return allowPick(zh, "这类命令太宽，不替你放开。", "Too broad to allow for you.");
    return allowPick(zh, "这类命令太宽，不替你放开：", "Too broad to allow for you: ") + *phrase;
}

ui::View AllowRulePlanView::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    WordingLanguage speak(zh);
    VondAllowRules* model = rules;
    const auto& plan = model->plan.get();
    if (!plan) return ui::VStack(ui::HAlign::leading, 12, {}).padding(20).frame(ui::Frame().width(480));
    // The rule's words are the agent's: shown with every hidden character made visible.
    const std::string label = MvVisibleText::escaped(plan->label.value_or(""), true);
    const std::string h = VondAskHost::label(plan->host);
    std::vector<ui::View> parts;
    parts.push_back(ui::Text(allowPick(zh, "以后不再问：", "Stop asking about ") + label)
                        .font(ui::Font::title3().weight(ui::Weight::semibold))
                        .fixedSize(false, true)
                        .accessibilityIdentifier("allow-rule-title"));
    auto wrap = [](ui::View v) { return v.fixedSize(false, true); };
    if (plan->status == "ready") {
        const std::string entry = MvVisibleText::escaped(plan->entry.value_or(""), true);
        parts.push_back(wrap(ui::Text(allowPick(zh, "会在 " + h + " 的允许名单里加一条：" + entry + "。别的内容不动。",
                                                "Adds one entry to " + h + "'s allow list: " + entry +
                                                    ". Nothing else in the file changes."))
                                 .foregroundStyle(ui::ShapeStyle::secondary())));
        if (plan->path) {
            parts.push_back(hostkit::monoPath(allowPick(zh, "写进 ", "Written to ") + displayPath(*plan->path)).textSelection(true));
        }
        if (plan->entry) parts.push_back(CodeBox{*plan->entry, allowPick(zh, "Mirravel 要写的", "What Mirravel will write")});
    } else if (plan->status == "installed") {
        parts.push_back(wrap(ui::Text(allowPick(zh, "已经不问了。", "Already allowed."))));
    } else if (plan->status == "conflict") {
        parts.push_back(wrap(ui::Text(allowPick(zh, "这个文件不是 Mirravel 能安全改的格式（比如带注释），没有写。",
                                                "Mirravel can't safely edit this file (it has comments, for example), so "
                                                "nothing was written."))));
        if (plan->path) parts.push_back(hostkit::monoPath(displayPath(*plan->path)));
    } else if (plan->status == "unsupported") {
        parts.push_back(wrap(ui::Text(allowPick(zh, h + " 只能放行一个命令开头的所有写法，放不了「就这一行」，所以没有写。",
                                                h + " can only allow everything that starts with a command, not this "
                                                    "one exact line, so nothing was written."))));
    } else {
        parts.push_back(wrap(ui::Text(tooBroad(plan->reason))));
    }
    if (const auto& note = model->planNote.get()) {
        parts.push_back(ui::Text(*note).font(ui::Font::callout()).foregroundColor(MvColor::risk()).fixedSize(false, true)
                            .accessibilityIdentifier("allow-rule-note"));
    }
    const bool working = model->working.get();
    std::vector<ui::View> buttons{ui::Spacer()};
    if (working) buttons.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    buttons.push_back(ui::Button(allowPick(zh, "取消", "Cancel"),
                                 [model] {
                                     model->plan = std::nullopt;
                                     model->planNote = std::nullopt;
                                     if (model->dismissSheet) model->dismissSheet();
                                 })
                          .keyboardShortcut(ui::ShortcutRole::cancelAction)
                          .accessibilityIdentifier("allow-rule-cancel"));
    if (plan->status == "ready") {
        buttons.push_back(ui::Button(allowPick(zh, "写入", "Write it"), [model] { model->apply(); })
                              .keyboardShortcut(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command)
                              .buttonStyle(ui::ButtonStyle::borderedProminent)
                              .disabled(working || !plan->planId)
                              .accessibilityIdentifier("allow-rule-write"));
    }
    // The plan scrolls when the window is held to the screen; the buttons stay under it, always in sight.
    ui::View shown = ui::ScrollView(ui::VStack(ui::HAlign::leading, 12, parts)
                                       .padding(ui::Edge::horizontal | ui::Edge::top, 20)
                                       .frame(ui::Frame().width(480).alignment(ui::Alignment::topLeading())))
                        .accessibilityIdentifier("allow-rule-plan");
    return ui::VStack(ui::HAlign::leading, 12,
                      {shown, ui::HStack(ui::VAlign::center, 8, buttons).padding(ui::Edge::horizontal | ui::Edge::bottom, 20)})
        .frame(ui::Frame().width(480).alignment(ui::Alignment::topLeading()))
        .modifier(VondDraftMark{true});
}

ui::View AllowRulesRows::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    VondAllowRules* model = rules;
    std::vector<VondAllowRules::Rule> mine;
    for (const auto& r : model->rules.get()) if (r.host == host) mine.push_back(r);
    const auto& removed = model->removed.get();
    auto receipt = removed.find(host);
    if (mine.empty() && receipt == removed.end()) return ui::EmptyView();
    std::vector<ui::View> parts{ui::Text(allowPick(zh, "以后不问的命令", "Commands no longer asked about")).font(ui::Font::headline())};
    const auto& confirming = model->confirmingRemove.get();
    for (const auto& r : mine) {
        ui::View label = ui::VStack(ui::HAlign::leading, 2,
                                    {hostkit::monoPath(r.label, ui::Font::body()),
                                     ui::Text(allowPick(zh, "写进 ", "Written to ") + MvVisibleText::escaped(displayPath(r.file), true))
                                         .font(ui::Font::caption())
                                         .foregroundStyle(ui::ShapeStyle::secondary())
                                         .lineLimit(1)
                                         .truncationMode(ui::TruncationMode::middle)});
        ui::View control;
        if (confirming == std::optional<std::string>(r.id)) {
            control = ui::HStack(ui::VAlign::center, 6,
                                 {ui::Button(allowPick(zh, "取消", "Cancel"), [model] { model->confirmingRemove = std::nullopt; })
                                      .accessibilityIdentifier("allow-rule-remove-cancel-" + r.id),
                                  ui::Button(allowPick(zh, "移除", "Remove"), [model, r] { model->remove(r); }, ui::ButtonRole::destructive)
                                      .accessibilityIdentifier("allow-rule-remove-" + r.id)});
        } else {
            control = ui::Button(allowPick(zh, "移除…", "Remove…"), [model, id = r.id] { model->confirmingRemove = id; })
                          .accessibilityIdentifier("allow-rule-ask-remove-" + r.id);
        }
        parts.push_back(hostkit::labelled(label, control).id(r.id));
    }
    if (receipt != removed.end()) {
        parts.push_back(ui::Text(MvVisibleText::escaped(receipt->second.text))
                            .font(ui::Font::callout())
                            .foregroundStyle(receipt->second.failed ? ui::ShapeStyle(MvColor::risk()) : ui::ShapeStyle::secondary())
                            .accessibilityIdentifier("allow-rule-removed"));
    }
    return ui::VStack(ui::HAlign::leading, 8, parts);
}

namespace {

VondAllowRules& allowRulesSample(const std::string& status, bool withNote, bool zh) {
    static std::map<std::string, std::unique_ptr<VondAllowRules>> samples;
    auto& slot = samples[status + (withNote ? "+note" : "") + (zh ? "/zh" : "/en")];
    if (!slot) {
        slot = std::make_unique<VondAllowRules>();
        slot->call = [](const std::string&, const platform::base::Json&, std::function<void(VondContent::Result)>) {};
        slot->plan = VondAllowRules::Plan{"q1", "p1", status, "claude-code", "npm test", "Bash(npm test)",
                                          "/home/me/.claude/settings.json", "compound_command"};
        // The product's own wordings, in the picture's language.
        WordingLanguage speak(zh);
        if (withNote) slot->planNote = VondAllowRules::staleNote();
        slot->rules = std::vector<VondAllowRules::Rule>{
            {"r1", "claude-code", "npm test", "Bash(npm test)", "/home/me/.claude/settings.json"},
            {"r2", "claude-code", "git status --short", "Bash(git status --short)", "/home/me/.claude/settings.json"}};
        slot->confirmingRemove = std::string("r2");
        slot->removed = std::map<std::string, VondAllowRules::Receipt>{{"claude-code", VondAllowRules::removal("removed", std::nullopt)}};
    }
    return *slot;
}

// Samples per language, so that the notes and receipts read in their picture's language.
ui::View allowRulesIn(const std::string& status, bool withNote, bool rows) {
    return mvInLanguage([status, withNote, rows](MvLanguage l) {
        VondAllowRules* m = &allowRulesSample(status, withNote, l == MvLanguage::zh);
        if (rows) return ui::view(AllowRulesRows{"claude-code", m}).padding(16);
        return ui::view(AllowRulePlanView{m});
    });
}

UI_PREVIEW("AllowRulePlanView/ready", ui::Size{480, 0}, [] { return allowRulesIn("ready", false, false); });
UI_PREVIEW("AllowRulePlanView/stale note", ui::Size{480, 0}, [] { return allowRulesIn("ready", true, false); });
UI_PREVIEW("AllowRulePlanView/too broad", ui::Size{480, 0}, [] { return allowRulesIn("not_derivable", false, false); });
UI_PREVIEW("AllowRulesRows/confirming", ui::Size{520, 0}, [] { return allowRulesIn("ready", false, true); });

}  // namespace

}  // namespace mv
