#include "MirravelUI/Question/ApprovalControl.hpp"

namespace mv {

ApprovalControl ApprovalControl::choose(PhoneApproveMode, bool needsFaceID,
                                        const BiometricCheck::Availability& availability) {
    if (!needsFaceID) return makeTap();
    switch (availability.kind) {
    case BiometricCheck::Availability::biometric: return makeBiometric(availability.name);
    case BiometricCheck::Availability::passcodeOnly: return makePasscode();
    case BiometricCheck::Availability::none: return makeNeedsMac();
    }
    return makeNeedsMac();
}

void ApprovalControl::finish(const BiometricCheck& check, const std::string& reason,
                             std::function<void(ApprovalResult)> done) const {
    switch (kind) {
    case tap: done(ApprovalResult::makeApproved()); return;
    case needsMac: done(ApprovalResult::makeFailed(BiometricFailure::unavailable)); return;
    case biometric:
    case passcode: check.confirm(reason, std::move(done)); return;
    }
}

}  // namespace mv
