#include "MirravelUI/Question/PhoneApproveButton.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/BiometricApprove.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View phoneApproveLabel(ui::View label, bool compact, std::optional<double> radius) {
    ui::Shape shape = radius ? ui::RoundedRectangle(*radius) : ui::Capsule();
    ui::Frame frame = ui::Frame().height(compact ? 36 : 46);
    if (!compact) frame.maxWidth(ui::infinity);
    return label.modifier(mvFont(compact ? MvTextStyle::body : MvTextStyle::row))
        .fontWeight(ui::Weight::semibold)
        .foregroundColor(MvColor::onInk())
        .padding(ui::Edge::horizontal, compact ? 14 : 18)
        .frame(frame)
        .background(ui::ShapeStyle(MvColor::ink()), shape);
}

ui::View PhoneApproveButton::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const BiometricCheck check = ctx.env(biometricCheck);
    // Asked afresh on every draw, so a biometric set up or removed meanwhile changes the control.
    const ApprovalControl control = ApprovalControl::choose(mode, needsFaceID, check.availability());
    if (control.kind == ApprovalControl::biometric)
        return BiometricApprove{control.name, compact, radius, onFailure, action};
    if (control.kind == ApprovalControl::needsMac)
        return ui::Text(ApprovalWords::noFaceID(lang))
            .modifier(mvFont(compact ? MvTextStyle::note : MvTextStyle::body))
            .foregroundColor(MvColor::ink2())
            .fixedSize(false, true)
            .accessibilityIdentifier("approve-needs-mac");

    auto checking = ctx.state<bool>("checking", false);
    auto onFailure = this->onFailure;
    auto action = this->action;
    const std::string title = ApprovalWords::tap(lang);
    auto run = [=] {
        if (checking.get()) return;
        checking.set(true);
        const std::string reason = ApprovalWords::faceReason(lang);
        platform::loop::Queue::main().async([=] {
            control.finish(check, reason, [=](ApprovalResult result) {
                if (result.kind == ApprovalResult::approved) {
                    if (action) action(result.context);
                } else if (onFailure) {
                    onFailure(result.failure);
                }
                checking.set(false);
            });
        });
    };
    return ui::Button(phoneApproveLabel(ui::Text(title), compact, radius).contentShape(ui::Rectangle()), run)
        .buttonStyle(ui::ButtonStyle::plain)
        .disabled(checking.get())
        .accessibilityLabel(title);
}

namespace {
ui::View sampleButtons(BiometricCheck check, bool needsFaceID) {
    return ui::VStack(8, {PhoneApproveButton{PhoneApproveMode::faceTap, needsFaceID, false, std::nullopt, {}, {}},
                          PhoneApproveButton{PhoneApproveMode::faceTap, needsFaceID, true, 13, {}, {}}})
        .padding(12)
        .environment(biometricCheck, std::move(check));
}
using A = BiometricCheck::Availability;
using O = BiometricCheck::Outcome;
}  // namespace

UI_PREVIEW("PhoneApproveButton/tap", ui::Size{320, 0},
           [] { return sampleButtons(BiometricCheck::stub(A::makeNone(), O::makePassed()), false); });
UI_PREVIEW("PhoneApproveButton/passcode", ui::Size{320, 0},
           [] { return sampleButtons(BiometricCheck::stub(A::makePasscodeOnly(), O::makePassed()), true); });
UI_PREVIEW("PhoneApproveButton/face id", ui::Size{320, 0},
           [] { return sampleButtons(BiometricCheck::stub(A::makeBiometric("Face ID"), O::makePassed()), true); });
UI_PREVIEW("PhoneApproveButton/touch id", ui::Size{320, 0},
           [] { return sampleButtons(BiometricCheck::stub(A::makeBiometric("Touch ID"), O::makePassed()), true); });
UI_PREVIEW("PhoneApproveButton/needs mac", ui::Size{320, 0},
           [] { return sampleButtons(BiometricCheck::stub(A::makeNone(), O::makeUnavailable()), true); });

}  // namespace mv
