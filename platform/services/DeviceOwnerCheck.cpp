#include "platform/services/DeviceOwnerCheck.hpp"

#include <atomic>
#include <mutex>

#include "platform/base/Env.hpp"
#include "platform/loop/Queue.hpp"

namespace platform::services {

namespace {

std::atomic<uint64_t> g_serial{1};
std::mutex g_mu;
DeviceOwnerCheck::Driver* g_driver = nullptr;

namespace code = DeviceOwnerErrorCode;

DeviceOwnerError checkError(int c, std::string description) {
    return DeviceOwnerError{DeviceOwnerError::checkDomain, c, std::move(description)};
}

}  // namespace

DeviceOwnerContext::DeviceOwnerContext() : m_serial(g_serial.fetch_add(1)) {}

std::shared_ptr<DeviceOwnerContext> DeviceOwnerContext::make() {
    return std::shared_ptr<DeviceOwnerContext>(new DeviceOwnerContext());
}

bool DeviceOwnerContext::canEvaluatePolicy(DeviceOwnerPolicy policy, std::optional<DeviceOwnerError>* error) const {
    const auto d = DeviceOwnerCheck::device();
    m_biometry = d.biometry;
    std::optional<DeviceOwnerError> err;
    if (policy == DeviceOwnerPolicy::biometrics) {
        if (d.biometry == BiometryType::none) err = checkError(code::biometryNotAvailable, "No biometry on this device");
        else if (!d.passcode) err = checkError(code::passcodeNotSet, "No passcode is set");
        else if (!d.enrolled) err = checkError(code::biometryNotEnrolled, "No biometric is enrolled");
        else if (d.lockedOut) err = checkError(code::biometryLockout, "Biometry is locked out");
    } else if (!d.passcode) {
        err = checkError(code::passcodeNotSet, "No passcode is set");
    }
    if (error) *error = err;
    return !err;
}

void DeviceOwnerContext::evaluatePolicy(DeviceOwnerPolicy policy, std::string reason, Reply reply) {
    auto self = shared_from_this();
    std::optional<DeviceOwnerError> cannot;
    if (!canEvaluatePolicy(policy, &cannot)) {
        // The system refuses at once, without a prompt; the reply still comes later.
        loop::Queue::main().async([self, reply = std::move(reply), cannot] {
            DeviceOwnerCheck::finish(self, DeviceOwnerCheck::Answer{cannot}, reply);
        });
        return;
    }
    DeviceOwnerCheck::Prompt prompt{m_serial, policy, reason};
    std::lock_guard lock(g_mu);
    if (auto* driver = g_driver) {
        driver->m_history.push_back(prompt);
        if (driver->m_auto) {
            auto answer = *driver->m_auto;
            loop::Queue::main().async([self, reply = std::move(reply), answer] {
                DeviceOwnerCheck::finish(self, answer, reply);
            });
        } else {
            driver->m_waiting.push_back({prompt, self, std::move(reply)});
        }
        return;
    }
    auto answer = DeviceOwnerCheck::settingAnswer();
    loop::Queue::main().async([self, reply = std::move(reply), answer] {
        DeviceOwnerCheck::finish(self, answer, reply);
    });
}

DeviceOwnerCheck::Device DeviceOwnerCheck::device() {
    {
        std::lock_guard lock(g_mu);
        if (g_driver) return g_driver->m_device;
    }
    auto setting = base::Env::nonEmpty("MIRRAVEL_DEVICE_OWNER");
    if (!setting) return Device::nothing();
    std::string s = *setting;
    bool locked = false;
    const std::string suffix = "-locked";
    if (s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
        locked = true;
        s.resize(s.size() - suffix.size());
    }
    Device d;
    if (s == "passcode") return Device::passcodeOnly();
    if (s == "touch-id") d = Device::withBiometric(BiometryType::touchID);
    else if (s == "face-id") d = Device::withBiometric(BiometryType::faceID);
    else if (s == "optic-id") d = Device::withBiometric(BiometryType::opticID);
    else return Device::nothing();  // "none" and anything unknown
    d.lockedOut = locked;
    return d;
}

DeviceOwnerCheck::Answer DeviceOwnerCheck::settingAnswer() {
    const auto reply = base::Env::get("MIRRAVEL_DEVICE_OWNER_REPLY").value_or("");
    if (reply == "pass") return Answer::pass();
    if (reply == "fail") return Answer::fail(code::authenticationFailed);
    if (reply == "fallback") return Answer::fail(code::userFallback);
    return Answer::fail(code::userCancel);
}

void DeviceOwnerCheck::finish(const std::shared_ptr<DeviceOwnerContext>& context, const Answer& answer,
                              const DeviceOwnerContext::Reply& reply) {
    if (!answer.error) context->m_passed = true;
    if (reply) reply(!answer.error, answer.error);
}

DeviceOwnerCheck::Driver::Driver(Device device) : m_device(device) {
    std::lock_guard lock(g_mu);
    m_previous = g_driver;
    g_driver = this;
}

DeviceOwnerCheck::Driver::~Driver() {
    std::vector<Waiting> dropped;
    {
        std::lock_guard lock(g_mu);
        if (g_driver == this) g_driver = m_previous;
        dropped.swap(m_waiting);
    }
    // Prompts nobody answered end as cancelled by the system, so no caller waits for ever.
    for (auto& w : dropped) finish(w.context, Answer::fail(code::systemCancel), w.reply);
}

void DeviceOwnerCheck::Driver::setDevice(Device device) {
    std::lock_guard lock(g_mu);
    m_device = device;
}

void DeviceOwnerCheck::Driver::answerAutomatically(std::optional<Answer> answer) {
    std::lock_guard lock(g_mu);
    m_auto = std::move(answer);
}

std::vector<DeviceOwnerCheck::Prompt> DeviceOwnerCheck::Driver::prompts() const {
    std::lock_guard lock(g_mu);
    std::vector<Prompt> out;
    for (const auto& w : m_waiting) out.push_back(w.prompt);
    return out;
}

bool DeviceOwnerCheck::Driver::answer(Answer answer) {
    Waiting w;
    {
        std::lock_guard lock(g_mu);
        if (m_waiting.empty()) return false;
        w = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
    }
    finish(w.context, answer, w.reply);
    return true;
}

}  // namespace platform::services
