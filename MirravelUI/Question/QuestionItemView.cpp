#include "MirravelUI/Question/QuestionItemView.hpp"

#include <algorithm>

#include "MirravelUI/Controls/Keycap.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvKey.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/AnswerRow.hpp"
#include "MirravelUI/Question/ApprovalCommandBox.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/ClickToApprove.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "MirravelUI/Question/FaceReuseLine.hpp"
#include "MirravelUI/Question/MacHover.hpp"
#include "MirravelUI/Question/PhoneApproveButton.hpp"
#include "MirravelUI/Question/QuestionApprovalV4.hpp"
#include "MirravelUI/Question/QuestionContext.hpp"
#include "MirravelUI/Question/QuestionCountdown.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionImpact.hpp"
#include "MirravelUI/Question/QuestionOrder.hpp"
#include "MirravelUI/Question/QuestionOtherField.hpp"
#include "MirravelUI/Question/QuestionPhase.hpp"
#include "MirravelUI/Question/QuestionSendGuard.hpp"
#include "MirravelUI/Question/QuestionTroubleBlock.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ui = platform::ui;

std::string QuestionItemView::counterWords(int position, int count, MvLanguage lang) {
    const std::string p = std::to_string(position), n = std::to_string(count);
    return lang.pick("第 " + p + " 题，共 " + n + " 题", p + " of " + n);
}

std::vector<std::string> QuestionItemView::chosen(const QuestionItem& item, const std::set<std::string>& picks) {
    std::vector<std::string> out;
    for (const auto& o : item.orderedOptions())
        if (picks.count(o.id)) out.push_back(o.id);
    return out;
}

std::string QuestionItemView::sendWords(int count, MvLanguage lang) {
    if (count < 1) return lang.pick("发送", "Send");
    const std::string n = std::to_string(count);
    return lang.pick("发送 " + n + " 项", "Send " + n);
}

namespace {

std::optional<ui::Animation> itemMotion(bool reduceMotion, ui::Animation a) {
    return reduceMotion ? std::nullopt : std::optional<ui::Animation>(a);
}

ui::View itemSpinner(std::optional<ui::Color> tint = std::nullopt) {
    ui::View s = ui::ProgressView().controlSize(ui::ControlSize::small);
    return tint ? s.tint(*tint) : s;
}

ui::View recommendedTag(MvLanguage lang) {
    return ui::Text(lang.pick("推荐", "Recommended")).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::done());
}

// Everything one draw of the view needs: its inputs, its state and the environment it is shown in.
struct ItemDraw {
    const QuestionItemView& v;
    MvLanguage lang;
    bool reduceMotion;
    bool compactOther;
    std::optional<QuestionMac> mac;
    BiometricCheck check;
    double now;
    QuestionPhase phase;
    ui::State<std::set<std::string>> picked;
    ui::State<std::optional<BiometricFailure>> approveFailure;
    ui::State<std::string> other;
    ui::State<std::optional<std::string>> tapped;
    ui::State<bool> otherOpen;
    ui::State<bool> commandOpen;
    QuestionSendGuard guard;
    // The content key of the command seen whole: on one line, open in full, or scrolled to its end.
    ui::State<std::string> seenFor;

    const QuestionItem& item() const { return v.item; }
    bool holding() const { return std::holds_alternative<QuestionPhase::Holding>(phase.value); }
    bool frozen() const { return std::holds_alternative<QuestionPhase::Frozen>(phase.value); }
    double r() const { return v.v4 ? 14 : QuestionItemView::radius; }
    bool otherFolded() const {
        if (frozenWritten()) return false;
        return compactOther && item().allowsText && !item().options.empty() && !otherOpen.get() && other.get().empty();
    }
    // The newer look of a sent or undelivered several-answer question shows what went out: its picks and its
    // written part, not what the view or its owner holds now.
    std::optional<QuestionChoice> frozenChoice() const {
        if (!v.v4 || !item().multiple || !frozen()) return std::nullopt;
        return phase.choice();
    }
    std::optional<std::string> frozenWritten() const {
        auto c = frozenChoice();
        if (!c || !c->text || c->text->empty()) return std::nullopt;
        return c->text;
    }
    bool keyed() const { return mac && mac->keyed == item().id; }

    // The picks and written text of a several-answer question: the owner's when it keeps them, else the view's.
    ui::Binding<std::set<std::string>> picks() const {
        if (v.actions.picks) return v.actions.picks(item().id);
        return picked.binding();
    }
    ui::Binding<std::string> writtenText() const {
        if (auto w = frozenWritten()) {
            std::string text = *w;
            return ui::Binding<std::string>([text] { return text; }, [](std::string) {});
        }
        if (v.actions.written) return v.actions.written(item().id);
        return other.binding();
    }

    // Hands an answer over once per look of the item.
    std::function<void(std::vector<std::string>, std::optional<std::string>, std::optional<std::string>)> sender() const {
        auto g = guard;
        auto acts = v.actions;
        auto id = item().id;
        auto tap = tapped;
        // Sent or not delivered: the answer is on its way or waits for Resend; no control sends a second one.
        const bool settled = frozen();
        return [g, acts, id, tap, settled](std::vector<std::string> options, std::optional<std::string> text,
                                           std::optional<std::string> tag) {
            if (settled || !g.take()) return;
            if (tag) tap.set(tag);
            g.send(acts, id, options, text);
        };
    }

    ui::View counter() const {
        if (!v.number) return ui::EmptyView();
        return ui::Text(QuestionItemView::counterWords(v.number->first, v.number->second, lang))
            .modifier(mvFont(MvTextStyle::note))
            .foregroundColor(MvColor::ink3())
            .padding(ui::Edge::bottom, 4)
            .accessibilityIdentifier("question-counter");
    }

    ui::View title(MvTextStyle style = MvTextStyle::anchor, ui::Color color = MvColor::ink()) const {
        return ui::Text(item().title).modifier(mvFont(style)).foregroundColor(color).fixedSize(false, true);
    }

    ui::View pickAny() const {
        return ui::Text(lang.pick("可多选", "Pick any"))
            .modifier(mvFont(MvTextStyle::note))
            .fontWeight(ui::Weight::regular)
            .foregroundColor(MvColor::ink2());
    }

    ui::View otherLink() const {
        auto open = otherOpen;
        auto motion = itemMotion(reduceMotion, ui::Animation::spring(0.5, 0.85, 0));
        auto label = ui::HStack(ui::VAlign::center, 4,
                                {ui::Image::system("square.and.pencil"), ui::Text(lang.pick("其他…", "Something else…"))})
                         .modifier(mvFont(MvTextStyle::note))
                         .fontWeight(ui::Weight::medium)
                         .foregroundColor(MvColor::ink2())
                         .padding(ui::Edge::vertical, 6)
                         .contentShape(ui::Rectangle());
        return ui::Button(label, [open, motion] { ui::withAnimation(motion, [&] { open.set(true); }); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("question-other-link");
    }

    // ---- The command box

    ui::View commandBox(ui::View content, std::optional<bool> chevronUp) const {
        std::vector<ui::View> row{content.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))};
        if (chevronUp)
            row.push_back(ui::Image::system(*chevronUp ? "chevron.up" : "chevron.down")
                              .font(ui::Font::caption().weight(ui::Weight::semibold))
                              .foregroundColor(MvColor::ink3())
                              .accessibilityHidden());
        auto box = ui::HStack(ui::VAlign::firstTextBaseline, 8, row)
                       .padding(ui::EdgeInsets{9, 11, 9, 11})
                       .frame(ui::Frame().maxWidth(ui::infinity))
                       .background(ui::ShapeStyle(MvColor::fill()), ui::RoundedRectangle(11));
        if (!chevronUp) return box.accessibilityIdentifier("approval-command");
        auto open = commandOpen;
        auto motion = itemMotion(reduceMotion, ui::Animation::spring(0.2, 0.85, 0));
        return ui::Button(box.contentShape(ui::RoundedRectangle(11)),
                          [open, motion] { ui::withAnimation(motion, [&] { open.set(!open.get()); }); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityLabel(lang.pick("完整请求", "Full request"))
            .accessibilityValue(*chevronUp ? lang.pick("已展开", "Expanded") : lang.pick("已收起", "Collapsed"))
            .accessibilityIdentifier("approval-command");
    }

    bool commandRead() const {
        return item().kind.command.empty() || seenFor.get() == guard.key();
    }
    std::function<void()> markSeen() const {
        auto seen = seenFor;
        auto key = guard.key();
        auto acts = v.actions;
        auto id = item().id;
        return [seen, key, acts, id] {
            if (seen.get() == key) return;
            seen.set(key);
            if (acts.commandSeen) acts.commandSeen(id);
        };
    }

    ui::View approvalCommand() const {
        const std::string& raw = item().kind.command;
        std::optional<ui::View> full;
        if (v.actions.fullRequest) full = v.actions.fullRequest(item().id);
        const ui::Font mono = ui::Font::footnote().design(ui::Design::monospaced);
        std::vector<ui::View> parts;
        if (item().kind.summary && !item().kind.summary->empty())
            parts.push_back(ui::Text(MvVisibleText::escaped(*item().kind.summary))
                                .modifier(mvFont(MvTextStyle::body))
                                .foregroundColor(MvColor::ink2())
                                .fixedSize(false, true)
                                .accessibilityIdentifier("approval-summary"));
        auto seen = markSeen();
        const std::string key = guard.key();
        if (commandOpen.get() && ApprovalCommandBox::fitsWhole(raw)) {
            // The whole command, laid out in full: open is seen.
            parts.push_back(commandBox(ui::Text(ApprovalCommandBox::leftToRight(MvVisibleText::escaped(raw)))
                                           .font(mono)
                                           .foregroundColor(MvColor::ink())
                                           .textSelection(true)
                                           .fixedSize(false, true),
                                       true)
                                .onAppear(seen)
                                .id("command-open-" + key));
        } else if (commandOpen.get()) {
            // Too long for one text: it scrolls in rows, and Allow waits for its end.
            parts.push_back(ui::View(ApprovalCommandBox{raw, seen}).id("command-rows-" + key));
            parts.push_back(foldCommandButton());
        } else {
            // One line (its line breaks shown as escapes); when it has to be cut, it is not seen until opened.
            const std::string line = ApprovalCommandBox::leftToRight(MvVisibleText::escaped(raw, true));
            auto text = ui::Text(line).font(mono).foregroundColor(MvColor::ink()).lineLimit(1);
            ui::View natural = commandBox(text.fixedSize(), full ? std::optional<bool>(false) : std::nullopt);
            if (line.size() < ui::Text::kShapedBytes)
                natural = ui::onGeometryChange(natural, [seen](ui::Size s) {
                    if (s.width > 0) seen();
                });
            // Placed by its content, so another command under the same id reports its own fit.
            parts.push_back(ui::ViewThatFits({natural, commandBox(text.truncationMode(ui::TruncationMode::middle), false)})
                                .id("command-line-" + key));
        }
        if (!commandRead() && std::holds_alternative<QuestionPhase::Open>(phase.value))
            parts.push_back(ui::Label(commandOpen.get()
                                          ? lang.pick("命令很长：滚到底才能允许", "A long command: scroll to its end to allow")
                                          : lang.pick("命令没显示全：展开读完才能允许",
                                                      "The command is cut here: open it and read it to the end to allow"),
                                      "chevron.down")
                                .modifier(mvFont(MvTextStyle::note))
                                .fontWeight(ui::Weight::regular)
                                .foregroundColor(MvColor::ink2())
                                .fixedSize(false, true)
                                .accessibilityIdentifier("approval-command-unread"));
        if (commandOpen.get() && full)
            parts.push_back(full->frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                                .accessibilityElement(ui::AccessibilityChildren::contain)
                                .accessibilityIdentifier("approval-full-request"));
        return ui::VStack(ui::HAlign::leading, 8, parts);
    }

    // Folds a long command that is open in rows back to its one line.
    ui::View foldCommandButton() const {
        auto open = commandOpen;
        auto motion = itemMotion(reduceMotion, ui::Animation::spring(0.2, 0.85, 0));
        return ui::Button(ui::Label(lang.pick("收起命令", "Fold the command"), "chevron.up")
                              .modifier(mvFont(MvTextStyle::note))
                              .foregroundColor(MvColor::ink3()),
                          [open, motion] { ui::withAnimation(motion, [&] { open.set(false); }); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityLabel(lang.pick("完整请求", "Full request"))
            .accessibilityValue(lang.pick("已展开", "Expanded"))
            .accessibilityIdentifier("approval-command-fold");
    }

    // ---- The approval area

    ui::View rejectButton() const {
        const bool spinning = v.busy && tapped.get() == std::optional<std::string>("deny");
        ui::View word = spinning ? itemSpinner()
                                 : ui::View(ui::Text(ApprovalWords::rejection(v.style, lang))
                                                .modifier(mvFont(MvTextStyle::row))
                                                .foregroundColor(MvColor::ink()));
        auto label = word.frame(ui::Frame().maxWidth(ui::infinity).minHeight(46))
                         .background(ui::ShapeStyle(MvColor::fill()), ui::RoundedRectangle(radius()))
                         .contentShape(ui::RoundedRectangle(radius()));
        auto send = sender();
        auto failure = approveFailure;
        return ui::Button(label,
                          [send, failure] {
                              failure.set(std::nullopt);
                              send({"deny"}, std::nullopt, "deny");
                          })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("reject");
    }
    static double radius() { return QuestionItemView::radius; }

    ui::View approveControl() const {
        auto send = sender();
        // What is approved is what was read: a command shown cut is not approvable until seen whole.
        const bool read = commandRead();
        if (v.style.kind == ApproveStyle::click)
            return ui::View(ClickToApprove{lang.pick("允许 ⌘⏎", "Allow ⌘⏎"), false, radius(),
                                           [send, read] {
                                               if (read) send({"allow"}, std::nullopt, "allow");
                                           },
                                           guard.key()})
                .id(guard.key())
                .disabled(!read)
                .accessibilityIdentifier("approve");
        auto acts = v.actions;
        auto id = item().id;
        auto failure = approveFailure;
        auto onFailure = [acts, id, failure, l = lang](BiometricFailure f) {
            if (f.message(l)) failure.set(f);
            else failure.set(std::nullopt);
            if (acts.approvalFailed) acts.approvalFailed(id, f);
        };
        auto onApprove = [acts, id, failure, send, read](AuthContext context) {
            if (!read) return;
            failure.set(std::nullopt);
            if (acts.verified) acts.verified(id, context);
            send({"allow"}, std::nullopt, "allow");
        };
        return ui::View(PhoneApproveButton{v.style.mode, v.style.biometric.has_value(), false, radius(), onFailure, onApprove})
            .id(guard.key())
            .disabled(!read)
            .accessibilityIdentifier("approve");
    }

    ui::View approvalBlock() const {
        if (v.style.kind == ApproveStyle::hold) {
            auto control = QuestionApprovalV4::control(v.style, check);
            if (control.kind == ApprovalControl::needsMac)
                return ui::VStack(ui::HAlign::leading, 8,
                                  {rejectButton(), ui::Text(ApprovalWords::noFaceID(lang))
                                                       .modifier(mvFont(MvTextStyle::body))
                                                       .foregroundColor(MvColor::ink2())
                                                       .fixedSize(false, true)
                                                       .accessibilityIdentifier("approve-needs-mac")});
        }
        std::vector<ui::View> parts{ui::HStack(ui::VAlign::center, 8, {rejectButton(), approveControl()})};
        if (item().isOpen() && item().faceVerifiedUntil && *item().faceVerifiedUntil > now)
            parts.push_back(FaceReuseLine{*item().faceVerifiedUntil, false});
        if (approveFailure.get())
            if (auto message = approveFailure.get()->message(lang))
                parts.push_back(ui::Text(*message)
                                    .modifier(mvFont(MvTextStyle::note))
                                    .fontWeight(ui::Weight::regular)
                                    .foregroundColor(MvColor::risk())
                                    .fixedSize(false, true)
                                    .accessibilityIdentifier("approve-failure"));
        return ui::VStack(ui::HAlign::leading, 8, parts);
    }

    ui::View frozenApproval(const QuestionChoice& choice) const {
        const auto& o = choice.options;
        const bool approved = std::find(o.begin(), o.end(), "allow") != o.end() ||
                              std::find(o.begin(), o.end(), "allow_always") != o.end();
        const bool rejected = std::find(o.begin(), o.end(), "deny") != o.end();
        const auto control = QuestionApprovalV4::control(v.style, check);
        auto tile = [&](const std::string& word, bool picked) {
            return ui::Text(word)
                .modifier(mvFont(MvTextStyle::row))
                .lineLimit(1)
                .foregroundColor(picked ? MvColor::onInk() : MvColor::ink())
                .padding(ui::Edge::horizontal, 18)
                .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46))
                .background(ui::ShapeStyle(picked ? MvColor::ink() : MvColor::ink().opacity(0.08)),
                            ui::RoundedRectangle(radius()))
                .opacity(picked ? 1 : 0.45);
        };
        std::vector<ui::View> tiles;
        for (auto block : QuestionOrder::approval) {
            if (block == QuestionOrder::ApprovalBlock::approve)
                tiles.push_back(tile(QuestionApprovalV4::approveWord(v.style, control, false, lang), approved)
                                    .accessibilityIdentifier("approve"));
            else
                tiles.push_back(tile(ApprovalWords::rejection(v.style, lang), rejected).accessibilityIdentifier("reject"));
        }
        return AnswerRow(8)(std::move(tiles)).accessibilityElement(ui::AccessibilityChildren::contain)
            .accessibilityIdentifier("approval-frozen");
    }

    ui::View approvalArea() const {
        if (auto choice = phase.choice()) return frozenApproval(*choice);
        return approvalBlock();
    }

    // ---- Choices of a question in the classic frame

    ui::View checkRow(const QuestionOption& option, std::optional<std::string> key) const {
        const auto current = picks();
        const auto phaseChoice = phase.choice();
        const bool fixed = v.v4 && phaseChoice.has_value();
        const bool on = fixed ? std::find(phaseChoice->options.begin(), phaseChoice->options.end(), option.id) !=
                                    phaseChoice->options.end()
                              : current.get().count(option.id) > 0;
        const bool inked = fixed && on;
        std::vector<ui::View> row;
        if (key) row.push_back(Keycap(*key, inked));
        else if (keyed()) row.push_back(ui::View(Keycap("9", false)).opacity(0).accessibilityHidden());   // in line past nine
        row.push_back(ui::Image::system(on ? "checkmark.square.fill" : "square")
                          .font(ui::Font::system(19))
                          .foregroundColor(inked ? MvColor::onInk() : on ? MvColor::ink() : MvColor::ink3())
                          .accessibilityHidden());
        row.push_back(ui::Text(option.label)
                          .modifier(mvFont(MvTextStyle::row))
                          .foregroundColor(inked ? MvColor::onInk() : MvColor::ink())
                          .multilineTextAlignment(ui::TextAlignment::leading)
                          .fixedSize(false, true));
        row.push_back(ui::Spacer(4));
        if (option.recommended) row.push_back(recommendedTag(lang));
        auto shape = ui::RoundedRectangle(13);
        auto label = ui::HStack(ui::VAlign::center, 10, row)
                         .padding(ui::EdgeInsets{12, 14, 12, 14})
                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46).alignment(ui::Alignment::leading()))
                         .modifier(MacHover{shape, inked})
                         .background(ui::ShapeStyle(inked ? MvColor::ink() : ui::Color::clear()), shape)
                         .opacity(fixed && !on ? 0.45 : 1)
                         .overlay(shape.strokeBorder(ui::ShapeStyle(on ? MvColor::ink() : MvColor::hair()), on ? 1.5 : 1))
                         .contentShape(shape);
        const std::string id = option.id;
        auto toggle = [current, id, on] {
            auto set = current.get();
            if (on) set.erase(id);
            else set.insert(id);
            current.set(set);
        };
        ui::View button = ui::Button(label, toggle).buttonStyle(ui::ButtonStyle::plain);
        if (on) button = button.accessibilityAddTraits(ui::AccessibilityTrait::isSelected);
        return button.accessibilityIdentifier("option-" + option.id);
    }

    ui::View block(const QuestionOption& option) const {
        std::vector<ui::View> row{ui::Text(option.label)
                                      .modifier(mvFont(MvTextStyle::row))
                                      .foregroundColor(MvColor::ink())
                                      .multilineTextAlignment(ui::TextAlignment::leading)
                                      .fixedSize(false, true),
                                  ui::Spacer(4)};
        if (v.busy && tapped.get() == std::optional<std::string>(option.id)) row.push_back(itemSpinner());
        else if (option.recommended) row.push_back(recommendedTag(lang));
        auto shape = ui::RoundedRectangle(13);
        auto label = ui::HStack(ui::VAlign::center, 10, row)
                         .padding(ui::EdgeInsets{12, 14, 12, 14})
                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46).alignment(ui::Alignment::leading()))
                         .background(ui::ShapeStyle(MvColor::fill()), shape)
                         .contentShape(shape);
        auto send = sender();
        const std::string id = option.id;
        return ui::Button(label, [send, id] { send({id}, std::nullopt, id); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("option-" + option.id);
    }

    // The send of a several-answer question, with the picks and text of the moment of the press.
    std::function<void()> sendSeveral() const {
        auto send = sender();
        auto current = picks();
        auto text = writtenText();
        auto it = item();
        return [send, current, text, it] {
            const auto options = QuestionItemView::chosen(it, current.get());
            const auto written = QuestionOtherField::sendable(text.get());
            if (options.empty() && !written) return;
            send(options, written, options.empty() ? "text" : "picked");
        };
    }

    int severalCount(const std::set<std::string>& current, const std::string& text) const {
        return int(QuestionItemView::chosen(item(), current).size()) + (QuestionOtherField::sendable(text) ? 1 : 0);
    }

    ui::View writtenField(bool several, bool autofocus) const {
        auto send = sender();
        if (several) {
            int request = 0;
            if (mac)
                if (auto it = mac->write.find(item().id); it != mac->write.end()) request = it->second;
            auto acts = v.actions;
            auto id = item().id;
            return QuestionOtherField{writtenText(), false, false, false, autofocus, request,
                                      [acts, id](bool focused) {
                                          if (acts.writing) acts.writing(id, focused);
                                      },
                                      {}};
        }
        return QuestionOtherField{other.binding(),
                                  true,
                                  item().options.empty(),
                                  v.busy && tapped.get() == std::optional<std::string>("text"),
                                  autofocus,
                                  0,
                                  {},
                                  [send](const std::string& text) { send({}, text, "text"); }};
    }

    ui::View choices() const {
        std::vector<ui::View> rows;
        const auto ordered = item().orderedOptions();
        for (size_t i = 0; i < ordered.size(); ++i) {
            std::optional<std::string> key;
            if (keyed() && i < 9) key = std::to_string(i + 1);
            rows.push_back(
                (item().multiple ? checkRow(ordered[i], key) : block(ordered[i])).id(ordered[i].id));
        }
        if (item().allowsText) {
            if (otherFolded()) {
                if (!v.impact)
                    rows.push_back(otherLink().frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())));
            } else {
                rows.push_back(writtenField(item().multiple, compactOther));
            }
        }
        if (item().multiple) {
            const auto* held = std::get_if<QuestionPhase::Holding>(&phase.value);
            if (v.v4 && held) {
                auto acts = v.actions;
                auto id = item().id;
                auto shape = ui::RoundedRectangle(r());
                auto bar = ui::View(QuestionCountdown{held->until, v.actions.holdTotal(), shape, 6})
                               .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46))
                               .background(ui::ShapeStyle(MvColor::ink().opacity(0.08)), shape)
                               .contentShape(shape);
                rows.push_back(ui::Button(bar,
                                          [acts, id] {
                                              if (acts.cancelHold) acts.cancelHold(id);
                                          })
                                   .buttonStyle(ui::ButtonStyle::plain)
                                   .accessibilityLabel(lang.pick("即将发出，点按撤回", "About to send. Tap to undo"))
                                   .accessibilityIdentifier("question-hold")
                                   .padding(ui::Edge::top, 4));
            } else {
                int count = severalCount(picks().get(), writtenText().get());
                if (auto c = frozenChoice())
                    count = int(c->options.size()) + (QuestionOtherField::sendable(c->text.value_or("")) ? 1 : 0);
                std::vector<ui::View> label{v.busy ? itemSpinner(MvColor::onInk())
                                                   : ui::View(ui::Text(QuestionItemView::sendWords(count, lang)))};
                if (keyed()) label.push_back(Keycap("⌘↩", true));
                auto shape = ui::RoundedRectangle(r());
                ui::View button =
                    ui::Button(ui::HStack(ui::VAlign::center, 8, label)
                                   .modifier(mvFont(MvTextStyle::row))
                                   .foregroundColor(MvColor::onInk())
                                   .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46))
                                   .background(ui::ShapeStyle(MvColor::ink()), shape)
                                   .contentShape(shape),
                               sendSeveral())
                        .buttonStyle(ui::ButtonStyle::plain);
                // On the Mac the panel owns Command-Return and the keycap says so.
                if (!mac) button = button.modifier(mvKeyboardShortcut(MvKey::return_));
                rows.push_back(button.disabled(count == 0)
                                   .opacity(count == 0 ? 0.35 : 1)
                                   .accessibilityIdentifier("question-send-picked")
                                   .padding(ui::Edge::top, 4));
            }
        }
        return ui::VStack(6, rows);
    }

    // ---- The open frame

    ui::View openFrame() const {
        std::vector<ui::View> parts;
        if (const auto* u = std::get_if<QuestionItem::Undelivered>(&item().state))
            parts.push_back(ui::View(QuestionTroubleBlock{item().id, u->trouble, v.actions}).padding(ui::Edge::bottom, 12));
        parts.push_back(counter());
        parts.push_back(title());
        if (item().isApproval()) parts.push_back(approvalCommand().padding(ui::Edge::top, 8));
        if (item().multiple) parts.push_back(pickAny().padding(ui::Edge::top, 4));
        if (item().context && !item().context->empty())
            parts.push_back(ui::View(QuestionContext{*item().context}).padding(ui::Edge::top, 8).id("context"));
        if (v.impact) {
            ui::View line = QuestionImpact(*v.impact, false);
            if (otherFolded())
                line = ui::HStack(ui::VAlign::firstTextBaseline, 8, {line, ui::Spacer(8), otherLink()});
            parts.push_back(line.padding(ui::Edge::top, 10));
        }
        ui::View area = item().isApproval() ? ui::VStack(ui::HAlign::leading, 8, {approvalArea()})
                                            : ui::VStack(ui::HAlign::center, 6, {choices()});
        // A frozen answer is on its way: nothing in the area may send it a second time.
        parts.push_back(area.disabled(v.busy || frozen()).padding(ui::Edge::top, 12).id("answers"));
        return ui::VStack(ui::HAlign::leading, 0, parts);
    }

    // ---- The inline form

    ui::View reply(std::vector<ui::View> content, bool dashed) const {
        ui::StrokeStyle stroke;
        stroke.lineWidth = 1;
        if (dashed) stroke.dash = {4, 3};
        return ui::HStack(ui::VAlign::center, 6, content)
            .padding(ui::Edge::horizontal, 16)
            .frame(ui::Frame().minHeight(44))
            .background(ui::ShapeStyle(dashed ? ui::Color::clear() : MvColor::card()), ui::Capsule())
            .overlay(ui::Capsule().strokeBorder(ui::ShapeStyle(MvColor::ink().opacity(dashed ? 0.25 : 0.14)), stroke))
            .contentShape(ui::Capsule());
    }

    ui::View replies() const {
        std::vector<ui::View> rows;
        const auto current = picked.get();
        auto send = sender();
        for (const auto& option : item().orderedOptions()) {
            const bool on = item().multiple && current.count(option.id);
            std::vector<ui::View> content;
            if (item().multiple)
                content.push_back(ui::Image::system(on ? "checkmark.circle.fill" : "circle").accessibilityHidden());
            content.push_back(ui::Text(option.label)
                                  .modifier(mvFont(MvTextStyle::row))
                                  .foregroundColor(MvColor::ink())
                                  .multilineTextAlignment(ui::TextAlignment::trailing)
                                  .fixedSize(false, true));
            if (v.busy && tapped.get() == std::optional<std::string>(option.id)) content.push_back(itemSpinner());
            else if (option.recommended) content.push_back(recommendedTag(lang));
            const std::string id = option.id;
            auto pickedState = picked;
            const bool several = item().multiple;
            ui::View pill = ui::Button(reply(content, false),
                                       [several, pickedState, id, send] {
                                           if (several) {
                                               auto set = pickedState.get();
                                               if (set.count(id)) set.erase(id);
                                               else set.insert(id);
                                               pickedState.set(set);
                                           } else {
                                               send({id}, std::nullopt, id);
                                           }
                                       })
                                .buttonStyle(ui::ButtonStyle::plain);
            if (on) pill = pill.accessibilityAddTraits(ui::AccessibilityTrait::isSelected);
            rows.push_back(pill.accessibilityIdentifier("option-" + option.id).id(option.id));
        }
        if (item().allowsText) {
            if (!otherOpen.get() && !item().options.empty()) {
                auto open = otherOpen;
                auto motion = itemMotion(reduceMotion, ui::Animation::spring(0.5, 0.85, 0));
                rows.push_back(
                    ui::Button(reply({ui::Image::system("square.and.pencil").foregroundColor(MvColor::ink2()).accessibilityHidden(),
                                      ui::Text(lang.pick("其他…", "Something else…"))
                                          .modifier(mvFont(MvTextStyle::row))
                                          .fontWeight(ui::Weight::regular)
                                          .foregroundColor(MvColor::ink2())},
                                     true),
                               [open, motion] { ui::withAnimation(motion, [&] { open.set(true); }); })
                        .buttonStyle(ui::ButtonStyle::plain)
                        .accessibilityIdentifier("question-other-link"));
            } else {
                rows.push_back(QuestionOtherField{other.binding(),
                                                  !item().multiple,
                                                  item().options.empty(),
                                                  v.busy && tapped.get() == std::optional<std::string>("text"),
                                                  otherOpen.get(),
                                                  0,
                                                  {},
                                                  [send](const std::string& text) { send({}, text, "text"); }});
            }
        }
        if (item().multiple) {
            const int count = severalCount(current, other.get());
            if (count >= 1) {
                auto it = item();
                auto pickedState = picked;
                auto text = other;
                auto label = (v.busy ? itemSpinner(MvColor::onInk())
                                     : ui::View(ui::Text(QuestionItemView::sendWords(count, lang))))
                                 .modifier(mvFont(MvTextStyle::row))
                                 .foregroundColor(MvColor::onInk())
                                 .padding(ui::Edge::horizontal, 18)
                                 .frame(ui::Frame().minHeight(44))
                                 .background(ui::ShapeStyle(MvColor::ink()), ui::Capsule())
                                 .contentShape(ui::Capsule());
                rows.push_back(ui::Button(label,
                                          [send, it, pickedState, text] {
                                              const auto options = QuestionItemView::chosen(it, pickedState.get());
                                              const auto written = QuestionOtherField::sendable(text.get());
                                              if (options.empty() && !written) return;
                                              send(options, written, options.empty() ? "text" : "picked");
                                          })
                                   .buttonStyle(ui::ButtonStyle::plain)
                                   .modifier(mvKeyboardShortcut(MvKey::return_))
                                   .accessibilityIdentifier("question-send-picked"));
            }
        }
        return ui::VStack(ui::HAlign::trailing, 8, rows)
            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::trailing()))
            .padding(ui::Edge::top, 4)
            .disabled(v.busy || frozen());
    }

    ui::View openInline() const {
        std::vector<ui::View> parts{counter(), title()};
        if (item().multiple) parts.push_back(pickAny());
        if (item().context && !item().context->empty()) parts.push_back(ui::View(QuestionContext{*item().context}).id("context"));
        if (v.impact) parts.push_back(QuestionImpact(*v.impact, true));
        parts.push_back(replies().id("replies"));
        return ui::VStack(ui::HAlign::leading, 8, parts);
    }

    // ---- Settled

    ui::View withdrawButton() const {
        auto acts = v.actions;
        auto id = item().id;
        return ui::Button(ui::Text(lang.pick("撤回", "Withdraw"))
                              .modifier(mvFont(MvTextStyle::body))
                              .padding(ui::Edge::horizontal, 12)
                              .frame(ui::Frame().minHeight(32))
                              .background(ui::ShapeStyle(MvColor::fill()), ui::Capsule())
                              .contentShape(ui::Capsule()),
                          [acts, id] {
                              if (acts.takeBack) acts.takeBack(id);
                          })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("withdraw-answer");
    }

    ui::View note(const std::string& text, bool alarm) const {
        return ui::Text(text)
            .modifier(mvFont(MvTextStyle::note))
            .fontWeight(ui::Weight::regular)
            .foregroundColor(alarm ? MvColor::risk() : MvColor::ink2())
            .fixedSize(false, true)
            .accessibilityIdentifier("question-note");
    }

    ui::View settled(const std::optional<std::string>& said, const std::optional<std::string>& noteText, bool alarm,
                     bool canTakeBack) const {
        std::vector<ui::View> lines{ui::Text(item().title)
                                        .modifier(mvFont(MvTextStyle::body))
                                        .foregroundColor(MvColor::ink2())
                                        .lineLimit(2)};
        if (item().isApproval())
            lines.push_back(ui::Text(MvVisibleText::escaped(item().kind.command, true))
                                .font(ui::Font::footnote().design(ui::Design::monospaced))
                                .foregroundColor(MvColor::ink3())
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::middle)
                                .accessibilityIdentifier("question-settled-command"));
        if (said)
            lines.push_back(ui::Text(*said)
                                .modifier(mvFont(MvTextStyle::row))
                                .foregroundColor(MvColor::ink())
                                .fixedSize(false, true)
                                .accessibilityIdentifier("question-said"));
        std::vector<ui::View> row{ui::Image::system(said ? "checkmark.circle.fill" : "minus.circle")
                                      .foregroundColor(said ? MvColor::ink2() : MvColor::ink3())
                                      .accessibilityHidden(),
                                  ui::VStack(ui::HAlign::leading, 3, lines), ui::Spacer(8)};
        if (canTakeBack) row.push_back(withdrawButton());
        std::vector<ui::View> parts{counter(), ui::HStack(ui::VAlign::firstTextBaseline, 8, row)};
        if (noteText) parts.push_back(note(*noteText, alarm).padding(ui::Edge::leading, 26));
        return ui::VStack(ui::HAlign::leading, 6, parts);
    }

    ui::View settledInline(const std::optional<std::string>& said, const std::optional<std::string>& noteText,
                           bool alarm, bool canTakeBack) const {
        auto trailing = ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::trailing());
        auto leading = ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading());
        std::vector<ui::View> parts{counter(), title(MvTextStyle::body, MvColor::ink2())};
        if (said)
            parts.push_back(ui::Text(*said)
                                .modifier(mvFont(MvTextStyle::row))
                                .foregroundColor(MvColor::ink())
                                .multilineTextAlignment(ui::TextAlignment::trailing)
                                .fixedSize(false, true)
                                .accessibilityIdentifier("question-said")
                                .frame(trailing));
        if (noteText) parts.push_back(note(*noteText, alarm).frame(said ? trailing : leading));
        if (canTakeBack) parts.push_back(withdrawButton().frame(trailing));
        return ui::VStack(ui::HAlign::leading, 8, parts);
    }

    ui::View presentation() const {
        const bool inlineLayout = v.layout == QuestionLayout::inline_;
        if (const auto* a = std::get_if<QuestionItem::Answered>(&item().state))
            return inlineLayout ? settledInline(a->said, a->note, a->alarm, a->canTakeBack)
                                : settled(a->said, a->note, a->alarm, a->canTakeBack);
        if (const auto* e = std::get_if<QuestionItem::Ended>(&item().state))
            return inlineLayout ? settledInline(std::nullopt, e->note, false, false)
                                : settled(std::nullopt, e->note, false, false);
        return inlineLayout ? openInline() : openFrame();
    }
};

}  // namespace

ui::View QuestionItemView::body(ui::Context& ctx) const {
    const bool startsOpen = commandOpen || item.opensFullRequest;
    ItemDraw d{*this,
               ctx.env(mvLanguage),
               ctx.env(ui::env::reduceMotion),
               ctx.env(questionOtherCompact),
               ctx.env(questionMac),
               ctx.env(biometricCheck),
               ctx.now(),
               QuestionPhase(item.state),
               ctx.state<std::set<std::string>>("picked"),
               ctx.state<std::optional<BiometricFailure>>("approveFailure", std::nullopt),
               ctx.state<std::string>("other"),
               ctx.state<std::optional<std::string>>("tapped", std::nullopt),
               ctx.state<bool>("otherOpen", false),
               ctx.state<bool>("commandOpen", startsOpen),
               QuestionSendGuard::in(ctx, item, busy),
               ctx.state<std::string>("commandSeenFor")};
    return d.guard.watch(d.presentation())
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("question-" + item.id);
}

}  // namespace mv
