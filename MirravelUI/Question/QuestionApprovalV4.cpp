#include "MirravelUI/Question/QuestionApprovalV4.hpp"

#include <algorithm>

#include "MirravelUI/Controls/Keycap.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "MirravelUI/Question/AnswerRow.hpp"
#include "MirravelUI/Question/ApprovalCommandBox.hpp"
#include "MirravelUI/Question/QuestionAnswers.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/BiometricApprove.hpp"
#include "MirravelUI/Question/FaceReuseLine.hpp"
#include "MirravelUI/Question/HeldAccessibility.hpp"
#include "MirravelUI/Question/QuestionDisclosure.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionHead.hpp"
#include "MirravelUI/Question/QuestionOrder.hpp"
#include "MirravelUI/Question/QuestionPhase.hpp"
#include "MirravelUI/Question/QuestionPress.hpp"
#include "MirravelUI/Question/QuestionSendGuard.hpp"

namespace mv {

namespace ui = platform::ui;

ApprovalControl QuestionApprovalV4::control(const ApproveStyle& style, const BiometricCheck& check) {
    if (style.kind == ApproveStyle::click) return ApprovalControl::makeTap();
    // Asked afresh on every draw, so a biometric set up or removed meanwhile changes the control.
    const auto availability = check.availability ? check.availability() : BiometricCheck::Availability::makeNone();
    return ApprovalControl::choose(style.mode, style.biometric.has_value(), availability);
}

std::string QuestionApprovalV4::approveWord(const ApproveStyle& style, const ApprovalControl& control, bool mac,
                                            MvLanguage lang) {
    if (mac || style.kind == ApproveStyle::click) return lang.pick("允许", "Allow");
    if (control.kind == ApprovalControl::biometric) return ApprovalWords::biometricName(control.name, lang);
    return lang.pick("批准", "Approve");
}

std::optional<std::string> QuestionApprovalV4::approveIcon(const ApproveStyle& style, const ApprovalControl& control,
                                                           bool mac) {
    if (mac || style.kind == ApproveStyle::click || control.kind != ApprovalControl::biometric) return std::nullopt;
    return BiometricApprove::symbol(control.name);
}

namespace {

struct ApprovalDraw {
    const QuestionApprovalV4& v;
    MvLanguage lang;
    std::optional<QuestionMac> mac;
    BiometricCheck check;
    ApprovalControl control;
    double now;
    QuestionPhase phase;
    QuestionSendGuard guard;
    // The content key of the command whose end has been on screen.
    ui::State<std::string> seenFor;

    const QuestionItem& item() const { return v.item; }
    const QuestionPhase::Holding* holding() const { return std::get_if<QuestionPhase::Holding>(&phase.value); }
    bool frozen() const { return std::holds_alternative<QuestionPhase::Frozen>(phase.value); }

    // Elsewhere the box grows with the whole command as long as that stays a page of text; on the Mac, and
    // elsewhere for a longer command, the whole of it scrolls inside the box, and Allow waits until its end was
    // on screen.
    bool scrolls() const { return mac || !ApprovalCommandBox::fitsWhole(item().kind.command); }
    ui::View commandBox() const {
        if (!scrolls())
            return ui::Text(ApprovalCommandBox::leftToRight(MvVisibleText::escaped(item().kind.command)))
                .font(ui::Font::footnote().design(ui::Design::monospaced))
                .foregroundColor(MvColor::ink())
                .fixedSize(false, true)
                .textSelection(true)
                .padding(ui::EdgeInsets{10, 12, 10, 12})
                .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                .background(ArtFill(), ui::RoundedRectangle(10))
                .accessibilityIdentifier("approval-command");
        auto seenFor = this->seenFor;
        auto acts = v.actions;
        auto id = item().id;
        auto key = guard.key();
        return ui::View(ApprovalCommandBox{item().kind.command,
                                           [seenFor, acts, id, key] {
                                               seenFor.set(key);
                                               if (acts.commandSeen) acts.commandSeen(id);
                                           },
                                           mac ? ApprovalCommandBox::kMaxHeight : kTallBox})
            .id("command-" + key);
    }
    static constexpr double kTallBox = 360;
    bool commandRead() const {
        return !scrolls() || item().kind.command.empty() || seenFor.get() == guard.key();
    }

    // The answer a block sends and the words on it.
    ui::View block(const std::string& answer) const {
        const bool approve = answer == "allow";
        std::optional<QuestionChoice> choice;
        if (holding()) choice = holding()->choice;
        else if (frozen()) choice = phase.choice();
        bool picked = false;
        if (choice) {
            const auto& o = choice->options;
            auto has = [&](const char* id) { return std::find(o.begin(), o.end(), id) != o.end(); };
            picked = approve ? has("allow") || has("allow_always") : has("deny");
        }
        const bool held = holding() && picked;
        const bool frozenPick = !holding() && picked;
        const bool dimmed = (holding() && !held) || (frozen() && !picked);
        const bool disabled = v.busy || (holding() && !held) || frozen() || (approve && !held && !commandRead());

        const std::string word = approve ? QuestionApprovalV4::approveWord(v.style, control, mac.has_value(), lang)
                                         : ApprovalWords::rejection(v.style, lang);
        std::vector<ui::View> row;
        if (approve)
            if (auto icon = QuestionApprovalV4::approveIcon(v.style, control, mac.has_value()))
                row.push_back(ui::Image::system(*icon).accessibilityHidden());
        row.push_back(ui::Text(word));
        if (approve && mac && mac->keyed == item().id) row.push_back(Keycap("⌘↩", frozenPick));

        ui::View label = ui::HStack(ui::VAlign::center, 8, row)
                             .lineLimit(1)
                             .opacity(held ? 0 : 1)
                             .font(ui::Font::body().weight(ui::Weight::semibold))
                             .foregroundColor(frozenPick ? MvColor::onInk() : MvColor::ink())
                             .padding(ui::Edge::horizontal, 14)
                             .frame(ui::Frame().maxWidth(ui::infinity).minHeight(48));
        label = QuestionAnswers::blockFace(label, frozenPick,
                                           held ? std::optional<QuestionDate>(holding()->until) : std::nullopt,
                                           v.actions.holdTotal());

        auto acts = v.actions;
        auto id = item().id;
        auto g = guard;
        auto check = this->check;
        auto control = this->control;
        const bool confirms = approve && v.style.kind == ApproveStyle::hold && v.style.biometric &&
                              (control.kind == ApprovalControl::biometric || control.kind == ApprovalControl::passcode);
        const std::string reason = ApprovalWords::faceReason(lang);
        auto action = [held, acts, id, g, answer, confirms, check, control, reason] {
            if (held) {
                if (acts.cancelHold) acts.cancelHold(id);
                return;
            }
            if (!g.take()) return;
            if (!confirms) {
                g.send(acts, id, {answer}, std::nullopt);
                return;
            }
            control.finish(check, reason, [acts, id, g](ApprovalResult result) {
                // The command changed under the same id while the check ran: this check approves nothing.
                if (!g.current()) return;
                if (result.kind == ApprovalResult::approved) {
                    if (acts.verified) acts.verified(id, result.context);
                    g.send(acts, id, {"allow"}, std::nullopt);
                } else {
                    // Nothing was sent: the person may try again.
                    g.release();
                    if (acts.approvalFailed) acts.approvalFailed(id, result.failure);
                }
            });
        };
        return ui::Button(label, action)
            .buttonStyle(QuestionPress::style())
            .disabled(disabled)
            .accessibilityLabel(word)
            .modifier(HeldAccessibility{held, held ? std::optional<QuestionDate>(holding()->until) : std::nullopt,
                                        [acts, id] {
                                            if (acts.cancelHold) acts.cancelHold(id);
                                        }})
            .accessibilityIdentifier(held ? "question-hold" : approve ? "approve" : "reject")
            .opacity(dimmed ? 0.45 : 1);
    }

    ui::View controls() const {
        if (control.kind == ApprovalControl::needsMac)
            return ui::VStack(ui::HAlign::leading, 12,
                              {block("deny"), ui::Text(ApprovalWords::noFaceID(lang))
                                                  .modifier(mvFont(MvTextStyle::body))
                                                  .foregroundStyle(ArtInk(2))
                                                  .fixedSize(false, true)
                                                  .accessibilityIdentifier("approve-needs-mac")});
        std::vector<ui::View> blocks;
        for (auto b : QuestionOrder::approval)
            blocks.push_back(block(b == QuestionOrder::ApprovalBlock::approve ? "allow" : "deny"));
        // The row is this request's own: a countdown or a pressed block never carries over to another one.
        std::vector<ui::View> parts{AnswerRow(8)(blocks)
                                        .accessibilityElement(ui::AccessibilityChildren::contain)
                                        .accessibilityIdentifier(frozen() ? "approval-frozen" : "approval-answers")
                                        .id(guard.key())};
        if (std::holds_alternative<QuestionPhase::Open>(phase.value)) {
            if (item().faceVerifiedUntil && *item().faceVerifiedUntil > now)
                parts.push_back(FaceReuseLine{*item().faceVerifiedUntil, true});
            else
                parts.push_back(ui::Text(lang.pick("不批，" + v.agent + " 就一直停在这一步",
                                                   "Until you answer, " + v.agent + " stays on this step"))
                                    .font(ui::Font::caption())
                                    .foregroundStyle(ArtInk(3))
                                    .fixedSize(false, true)
                                    .accessibilityIdentifier("approval-unanswered"));
        }
        return ui::VStack(ui::HAlign::leading, 12, parts);
    }

    ui::View body() const {
        std::vector<ui::View> inner;
        if (item().kind.summary && !item().kind.summary->empty())
            inner.push_back(ui::Text(MvVisibleText::escaped(*item().kind.summary))
                                .modifier(mvFont(MvTextStyle::body))
                                .foregroundStyle(ArtInk(2))
                                .fixedSize(false, true)
                                .accessibilityIdentifier("approval-summary"));
        if (!item().kind.command.empty()) inner.push_back(commandBox());
        if (v.actions.fullRequest)
            if (auto full = v.actions.fullRequest(item().id)) {
                auto content = *full;
                inner.push_back(ui::View(QuestionDisclosure(lang.pick("完整请求", "Full request"), item().opensFullRequest, [content] {
                    return content.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                        .accessibilityElement(ui::AccessibilityChildren::contain)
                        .accessibilityIdentifier("approval-full-request");
                })).id("full-request-" + item().id));
            }
        inner.push_back(controls());
        return ui::VStack(ui::HAlign::leading, 0,
                          {QuestionHead{item(), v.actions},
                           ui::VStack(ui::HAlign::leading, 12, inner).padding(ui::Edge::top, 12)})
            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
            .accessibilityElement(ui::AccessibilityChildren::contain)
            .accessibilityIdentifier("question-" + item().id);
    }
};

}  // namespace

ui::View QuestionApprovalV4::body(ui::Context& ctx) const {
    const BiometricCheck check = ctx.env(biometricCheck);
    ApprovalDraw d{*this,
                   ctx.env(mvLanguage),
                   ctx.env(questionMac),
                   check,
                   control(style, check),
                   ctx.now(),
                   QuestionPhase(item.state),
                   QuestionSendGuard::in(ctx, item, busy),
                   ctx.state<std::string>("commandSeenFor")};
    return d.guard.watch(d.body());
}

}  // namespace mv
