#pragma once
// The check that the device's owner is present before an approval: a pair of replaceable closures (what can this
// device check, and run one check), the system one over the platform's device-owner check, and a fixed stub.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"

namespace platform::services {
class DeviceOwnerContext;
}

namespace mv {

// The platform's proof of a passed check; handed on so an approval made behind a check can be told apart.
using AuthContext = std::shared_ptr<platform::services::DeviceOwnerContext>;

class BiometricFailure {
public:
    enum Value : unsigned char { cancelled, notRecognized, unavailable };
    constexpr BiometricFailure(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    // The line shown after a failed check; nothing for a cancelled one.
    std::optional<std::string> message(MvLanguage lang) const;

private:
    Value m_value;
};

struct ApprovalResult {
    enum Case : unsigned char { approved, failed };
    Case kind = approved;
    AuthContext context;                                    // approved; none when no check ran
    BiometricFailure failure = BiometricFailure::cancelled;  // failed

    static ApprovalResult makeApproved(AuthContext context = nullptr) { return {approved, std::move(context), BiometricFailure::cancelled}; }
    static ApprovalResult makeFailed(BiometricFailure f) { return {failed, nullptr, f}; }
    bool operator==(const ApprovalResult&) const = default;
};

struct BiometricCheck {
    struct Availability {
        enum Case : unsigned char { biometric, passcodeOnly, none };
        Case kind = none;
        std::string name;  // biometric: "Touch ID", "Face ID" or "Optic ID"

        static Availability makeBiometric(std::string name) { return {biometric, std::move(name)}; }
        static Availability makePasscodeOnly() { return {passcodeOnly, {}}; }
        static Availability makeNone() { return {none, {}}; }
        bool operator==(const Availability&) const = default;
    };

    struct Outcome {
        enum Case : unsigned char { passed, cancelled, notRecognized, unavailable };
        Case kind = cancelled;
        AuthContext context;  // passed

        static Outcome makePassed(AuthContext context = nullptr) { return {passed, std::move(context)}; }
        static Outcome makeCancelled() { return {cancelled, nullptr}; }
        static Outcome makeNotRecognized() { return {notRecognized, nullptr}; }
        static Outcome makeUnavailable() { return {unavailable, nullptr}; }
        bool operator==(const Outcome&) const = default;
    };

    using Done = std::function<void(Outcome)>;

    std::function<Availability()> availability;
    // Runs one check, showing the reason; `done` is called once, on the main thread.
    std::function<void(const std::string& reason, Done done)> verify;

    // The platform's device-owner check.
    static BiometricCheck system();
    // Always the given availability; every check ends with the given outcome at once, without a prompt.
    static BiometricCheck stub(Availability availability, Outcome outcome);

    // Runs verify and words the outcome as an approval result.
    void confirm(const std::string& reason, std::function<void(ApprovalResult)> done) const;
};

}  // namespace mv
