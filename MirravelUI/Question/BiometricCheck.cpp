#include "MirravelUI/Question/BiometricCheck.hpp"

#include "MirravelUI/Question/ApprovalWords.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/services/DeviceOwnerCheck.hpp"

namespace mv {

namespace {

using platform::services::BiometryType;
using platform::services::DeviceOwnerContext;
using platform::services::DeviceOwnerError;
using platform::services::DeviceOwnerPolicy;
namespace code = platform::services::DeviceOwnerErrorCode;

std::string biometryName(BiometryType type) {
    switch (type) {
    case BiometryType::touchID: return "Touch ID";
    case BiometryType::opticID: return "Optic ID";
    default: return "Face ID";
    }
}

BiometricCheck::Outcome outcomeOf(const std::optional<DeviceOwnerError>& error) {
    using O = BiometricCheck::Outcome;
    if (!error || !error->isCheckError()) return O::makeNotRecognized();
    switch (error->code) {
    case code::userCancel:
    case code::userFallback:
    case code::systemCancel:
    case code::appCancel: return O::makeCancelled();
    case code::passcodeNotSet:
    case code::biometryNotAvailable:
    case code::biometryNotEnrolled: return O::makeUnavailable();
    default: return O::makeNotRecognized();
    }
}

}  // namespace

std::optional<std::string> BiometricFailure::message(MvLanguage lang) const {
    switch (m_value) {
    case cancelled: return std::nullopt;
    case notRecognized: return ApprovalWords::notRecognized(lang);
    case unavailable: return ApprovalWords::noFaceID(lang);
    }
    return std::nullopt;
}

BiometricCheck BiometricCheck::system() {
    BiometricCheck check;
    check.availability = [] {
        auto context = DeviceOwnerContext::make();
        std::optional<DeviceOwnerError> error;
        if (context->canEvaluatePolicy(DeviceOwnerPolicy::biometrics, &error))
            return Availability::makeBiometric(biometryName(context->biometryType()));
        // A locked-out biometric still counts: the device-owner prompt then falls back to the passcode.
        if (error && error->isCheckError() && error->code == code::biometryLockout)
            return Availability::makeBiometric(biometryName(context->biometryType()));
        auto second = DeviceOwnerContext::make();
        return second->canEvaluatePolicy(DeviceOwnerPolicy::deviceOwner) ? Availability::makePasscodeOnly()
                                                                          : Availability::makeNone();
    };
    check.verify = [](const std::string& reason, Done done) {
        auto context = DeviceOwnerContext::make();
        context->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, reason,
                                [context, done = std::move(done)](bool success, std::optional<DeviceOwnerError> error) {
                                    // The reply may come on any thread; it only resumes the waiting main-thread work.
                                    auto outcome = success ? Outcome::makePassed(context) : outcomeOf(error);
                                    platform::loop::Queue::main().async([done, outcome] { done(outcome); });
                                });
    };
    return check;
}

BiometricCheck BiometricCheck::stub(Availability availability, Outcome outcome) {
    BiometricCheck check;
    check.availability = [availability] { return availability; };
    check.verify = [outcome](const std::string&, Done done) { done(outcome); };
    return check;
}

void BiometricCheck::confirm(const std::string& reason, std::function<void(ApprovalResult)> done) const {
    verify(reason, [done = std::move(done)](Outcome outcome) {
        switch (outcome.kind) {
        case Outcome::passed: done(ApprovalResult::makeApproved(outcome.context)); break;
        case Outcome::cancelled: done(ApprovalResult::makeFailed(BiometricFailure::cancelled)); break;
        case Outcome::notRecognized: done(ApprovalResult::makeFailed(BiometricFailure::notRecognized)); break;
        case Outcome::unavailable: done(ApprovalResult::makeFailed(BiometricFailure::unavailable)); break;
        }
    });
}

}  // namespace mv
