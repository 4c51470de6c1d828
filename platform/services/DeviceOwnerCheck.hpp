#pragma once
// The device-owner check: can this machine check that its owner is present (a biometric, or only the passcode),
// and a prompt with a reason that passes or fails with an error code. Linux has no such service, so the device is a
// stand-in: it can check nothing unless MIRRAVEL_DEVICE_OWNER or a test's driver says otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

enum class BiometryType { none, touchID, faceID, opticID };

enum class DeviceOwnerPolicy {
    biometrics,   // a biometric only
    deviceOwner,  // a biometric or the passcode, as the system offers
};

// The error codes of the device-owner check, in their system values.
namespace DeviceOwnerErrorCode {
inline constexpr int authenticationFailed = -1;
inline constexpr int userCancel = -2;
inline constexpr int userFallback = -3;
inline constexpr int systemCancel = -4;
inline constexpr int passcodeNotSet = -5;
inline constexpr int biometryNotAvailable = -6;
inline constexpr int biometryNotEnrolled = -7;
inline constexpr int biometryLockout = -8;
inline constexpr int appCancel = -9;
inline constexpr int invalidContext = -10;
inline constexpr int notInteractive = -1004;
}  // namespace DeviceOwnerErrorCode

struct DeviceOwnerError {
    static constexpr const char* checkDomain = "DeviceOwnerCheck";
    std::string domain = checkDomain;  // another domain: an error that did not come from the check itself
    int code = 0;
    std::string description;

    bool isCheckError() const { return domain == checkDomain; }
    bool operator==(const DeviceOwnerError&) const = default;
};

// One context per question asked of the check; a passed evaluation is handed on as proof of the check.
class DeviceOwnerContext : public std::enable_shared_from_this<DeviceOwnerContext> {
public:
    using Reply = std::function<void(bool success, std::optional<DeviceOwnerError> error)>;

    static std::shared_ptr<DeviceOwnerContext> make();

    bool canEvaluatePolicy(DeviceOwnerPolicy policy, std::optional<DeviceOwnerError>* error = nullptr) const;
    // The kind of biometric the device has (known once canEvaluatePolicy has been asked, as on the real system).
    BiometryType biometryType() const { return m_biometry; }
    // Shows the prompt with the reason; the reply comes later, never inside this call, on whatever thread answers.
    void evaluatePolicy(DeviceOwnerPolicy policy, std::string reason, Reply reply);

    uint64_t serial() const { return m_serial; }
    // True once an evaluation of this context has passed.
    bool hasPassed() const { return m_passed; }

private:
    DeviceOwnerContext();
    friend class DeviceOwnerCheck;
    uint64_t m_serial;
    mutable BiometryType m_biometry = BiometryType::none;
    bool m_passed = false;
};

class DeviceOwnerCheck {
public:
    // What the stand-in device can check.
    struct Device {
        BiometryType biometry = BiometryType::none;  // the hardware
        bool enrolled = false;                       // a biometric is set up
        bool lockedOut = false;                      // too many failed biometric attempts
        bool passcode = false;                       // a device passcode (or login password) is set

        static Device nothing() { return {}; }
        static Device passcodeOnly() { return {BiometryType::none, false, false, true}; }
        static Device withBiometric(BiometryType t) { return {t, true, false, true}; }
        bool operator==(const Device&) const = default;
    };

    // How a prompt ends: passed, or an error.
    struct Answer {
        std::optional<DeviceOwnerError> error;
        static Answer pass() { return {}; }
        static Answer fail(int code) { return {DeviceOwnerError{DeviceOwnerError::checkDomain, code, {}}}; }
        static Answer foreign(std::string domain, int code) { return {DeviceOwnerError{std::move(domain), code, {}}}; }
    };

    struct Prompt {
        uint64_t context;
        DeviceOwnerPolicy policy;
        std::string reason;
    };

    // The device in effect: the test driver's, else MIRRAVEL_DEVICE_OWNER ("none", "passcode", "touch-id",
    // "face-id", "optic-id", each biometric optionally followed by "-locked"), else nothing.
    static Device device();
    // Without a driver a prompt ends as MIRRAVEL_DEVICE_OWNER_REPLY says ("pass", "fail", "fallback"), else as
    // cancelled: with nobody to answer it, it must never pass by itself.
    static Answer settingAnswer();

    // Drives the stand-in in tests, for its lifetime. Prompts wait for answer() unless an automatic answer is set.
    class Driver {
    public:
        explicit Driver(Device device = Device::nothing());
        ~Driver();
        Driver(const Driver&) = delete;
        Driver& operator=(const Driver&) = delete;

        void setDevice(Device device);
        // Every later prompt ends at once (still after evaluatePolicy returns) with this answer.
        void answerAutomatically(std::optional<Answer> answer);
        std::vector<Prompt> prompts() const;                 // shown and not yet answered
        const std::vector<Prompt>& history() const { return m_history; }  // every prompt shown
        // Ends the oldest waiting prompt; false when none waits.
        bool answer(Answer answer);

    private:
        friend class DeviceOwnerContext;
        friend class DeviceOwnerCheck;
        struct Waiting {
            Prompt prompt;
            std::shared_ptr<DeviceOwnerContext> context;
            DeviceOwnerContext::Reply reply;
        };
        Device m_device;
        std::optional<Answer> m_auto;
        std::vector<Waiting> m_waiting;
        std::vector<Prompt> m_history;
        Driver* m_previous = nullptr;
    };

private:
    friend class DeviceOwnerContext;
    static Driver* driver();
    static void finish(const std::shared_ptr<DeviceOwnerContext>& context, const Answer& answer,
                       const DeviceOwnerContext::Reply& reply);
};

}  // namespace platform::services
