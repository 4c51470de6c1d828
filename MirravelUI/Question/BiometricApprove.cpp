#include "MirravelUI/Question/BiometricApprove.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/PhoneApproveButton.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::base::Text;

std::string BiometricApprove::symbol(const std::string& name) {
    if (Text::containsIgnoringCase(name, "touch")) return "touchid";
    if (Text::containsIgnoringCase(name, "optic")) return "opticid";
    return "faceid";
}

ui::View BiometricApprove::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const BiometricCheck check = ctx.env(biometricCheck);
    auto checking = ctx.state<bool>("checking", false);
    // Counts passed checks; each new one plays a light impact.
    auto done = ctx.state<int>("done", 0);
    auto onFailure = this->onFailure;
    auto action = this->action;
    const std::string shown = ApprovalWords::biometricName(name, lang);
    auto run = [=] {
        if (checking.get()) return;
        checking.set(true);
        const std::string reason = ApprovalWords::faceReason(lang);
        platform::loop::Queue::main().async([=] {
            check.verify(reason, [=](BiometricCheck::Outcome outcome) {
                checking.set(false);
                switch (outcome.kind) {
                case BiometricCheck::Outcome::passed:
                    done.set(done.get() + 1);
                    if (action) action(outcome.context);
                    break;
                case BiometricCheck::Outcome::cancelled:
                    if (onFailure) onFailure(BiometricFailure::cancelled);
                    break;
                case BiometricCheck::Outcome::notRecognized:
                    if (onFailure) onFailure(BiometricFailure::notRecognized);
                    break;
                case BiometricCheck::Outcome::unavailable:
                    if (onFailure) onFailure(BiometricFailure::unavailable);
                    break;
                }
            });
        });
    };
    ui::Shape shape = radius ? ui::RoundedRectangle(*radius) : ui::Capsule();
    auto label = phoneApproveLabel(ui::HStack(ui::VAlign::center, 6, {ui::Image::system(symbol(name)), ui::Text(shown)})
                                       .lineLimit(1),
                                   compact, radius)
                     .contentShape(shape);
    return ui::Button(label, run)
        .buttonStyle(ui::ButtonStyle::plain)
        .sensoryFeedback("impact.light.1", done.get())
        .opacity(checking.get() ? 0.6 : 1)
        .allowsHitTesting(!checking.get())
        .accessibilityLabel(lang.pick("用" + shown + "批准", "Approve with " + name));
}

}  // namespace mv
