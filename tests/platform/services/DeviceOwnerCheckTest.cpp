#include <gtest/gtest.h>

#include "platform/base/Env.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/DeviceOwnerCheck.hpp"

using namespace platform::services;
using platform::base::Env;
using platform::loop::ManualClock;
namespace code = DeviceOwnerErrorCode;

namespace {

struct Reply {
    int calls = 0;
    bool success = false;
    std::optional<DeviceOwnerError> error;
};

DeviceOwnerContext::Reply recordInto(Reply& r) {
    return [&r](bool success, std::optional<DeviceOwnerError> error) {
        ++r.calls;
        r.success = success;
        r.error = error;
    };
}

std::optional<int> canBiometrics(std::optional<DeviceOwnerError>* err = nullptr) {
    std::optional<DeviceOwnerError> e;
    if (DeviceOwnerContext::make()->canEvaluatePolicy(DeviceOwnerPolicy::biometrics, &e)) return std::nullopt;
    if (err) *err = e;
    return e ? e->code : 0;
}

}  // namespace

TEST(DeviceOwnerCheck, LinuxCanCheckNothingUnlessASettingSaysSo) {
    Env::Override hide({{"MIRRAVEL_DEVICE_OWNER", std::nullopt}});
    EXPECT_EQ(DeviceOwnerCheck::device(), DeviceOwnerCheck::Device::nothing());
    EXPECT_EQ(canBiometrics(), code::biometryNotAvailable);
    EXPECT_FALSE(DeviceOwnerContext::make()->canEvaluatePolicy(DeviceOwnerPolicy::deviceOwner));

    struct Case {
        const char* setting;
        BiometryType biometry;
        bool lockedOut, passcode;
    };
    const Case cases[] = {
        {"none", BiometryType::none, false, false},
        {"garbage", BiometryType::none, false, false},
        {"passcode", BiometryType::none, false, true},
        {"touch-id", BiometryType::touchID, false, true},
        {"face-id", BiometryType::faceID, false, true},
        {"optic-id-locked", BiometryType::opticID, true, true},
    };
    for (const auto& c : cases) {
        Env::Override set("MIRRAVEL_DEVICE_OWNER", c.setting);
        const auto d = DeviceOwnerCheck::device();
        EXPECT_EQ(d.biometry, c.biometry) << c.setting;
        EXPECT_EQ(d.lockedOut, c.lockedOut) << c.setting;
        EXPECT_EQ(d.passcode, c.passcode) << c.setting;
    }
}

TEST(DeviceOwnerCheck, WhatEachDeviceCanEvaluate) {
    using D = DeviceOwnerCheck::Device;
    struct Case {
        const char* name;
        D device;
        std::optional<int> biometricsError;
        bool deviceOwner;
        BiometryType type;
    };
    D locked = D::withBiometric(BiometryType::faceID);
    locked.lockedOut = true;
    D notEnrolled = D::withBiometric(BiometryType::touchID);
    notEnrolled.enrolled = false;
    const Case cases[] = {
        {"nothing", D::nothing(), code::biometryNotAvailable, false, BiometryType::none},
        {"passcode only", D::passcodeOnly(), code::biometryNotAvailable, true, BiometryType::none},
        {"touch id", D::withBiometric(BiometryType::touchID), std::nullopt, true, BiometryType::touchID},
        {"locked out", locked, code::biometryLockout, true, BiometryType::faceID},
        {"not enrolled", notEnrolled, code::biometryNotEnrolled, true, BiometryType::touchID},
        {"biometric without passcode", {BiometryType::faceID, true, false, false}, code::passcodeNotSet, false,
         BiometryType::faceID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOwnerCheck::Driver driver(c.device);
        auto context = DeviceOwnerContext::make();
        std::optional<DeviceOwnerError> error;
        const bool can = context->canEvaluatePolicy(DeviceOwnerPolicy::biometrics, &error);
        EXPECT_EQ(can, !c.biometricsError);
        EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, c.biometricsError);
        if (error) {
            EXPECT_TRUE(error->isCheckError());
        }
        EXPECT_EQ(context->biometryType(), c.type);
        EXPECT_EQ(DeviceOwnerContext::make()->canEvaluatePolicy(DeviceOwnerPolicy::deviceOwner), c.deviceOwner);
    }
}

TEST(DeviceOwnerCheck, APromptWaitsForTheDriversAnswer) {
    ManualClock clock;
    DeviceOwnerCheck::Driver driver(DeviceOwnerCheck::Device::passcodeOnly());
    auto context = DeviceOwnerContext::make();
    Reply r;
    context->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "Approve the agent's request", recordInto(r));
    clock.advance(5);
    EXPECT_EQ(r.calls, 0);
    ASSERT_EQ(driver.prompts().size(), 1u);
    EXPECT_EQ(driver.prompts()[0].reason, "Approve the agent's request");
    EXPECT_EQ(driver.prompts()[0].context, context->serial());
    EXPECT_EQ(driver.prompts()[0].policy, DeviceOwnerPolicy::deviceOwner);

    EXPECT_TRUE(driver.answer(DeviceOwnerCheck::Answer::pass()));
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(context->hasPassed());
    EXPECT_TRUE(driver.prompts().empty());
    EXPECT_FALSE(driver.answer(DeviceOwnerCheck::Answer::pass()));
    EXPECT_EQ(driver.history().size(), 1u);
}

TEST(DeviceOwnerCheck, FailuresCarryTheirCodeAndNeverPass) {
    ManualClock clock;
    DeviceOwnerCheck::Driver driver(DeviceOwnerCheck::Device::withBiometric(BiometryType::touchID));
    auto context = DeviceOwnerContext::make();
    Reply r;
    context->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "why", recordInto(r));
    driver.answer(DeviceOwnerCheck::Answer::fail(code::authenticationFailed));
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.success);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, code::authenticationFailed);
    EXPECT_FALSE(context->hasPassed());

    // A device that cannot check refuses without a prompt, still answering later rather than inside the call.
    driver.setDevice(DeviceOwnerCheck::Device::nothing());
    Reply refused;
    DeviceOwnerContext::make()->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "why", recordInto(refused));
    EXPECT_EQ(refused.calls, 0);
    clock.advance(0);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.error->code, code::passcodeNotSet);
    EXPECT_EQ(driver.history().size(), 1u);
}

TEST(DeviceOwnerCheck, AutomaticAnswersAndUnansweredPrompts) {
    ManualClock clock;
    Reply cancelled;
    {
        DeviceOwnerCheck::Driver driver(DeviceOwnerCheck::Device::passcodeOnly());
        driver.answerAutomatically(DeviceOwnerCheck::Answer::fail(code::userFallback));
        Reply r;
        DeviceOwnerContext::make()->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "a", recordInto(r));
        EXPECT_EQ(r.calls, 0);
        clock.advance(0);
        EXPECT_EQ(r.error->code, code::userFallback);

        driver.answerAutomatically(std::nullopt);
        DeviceOwnerContext::make()->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "b", recordInto(cancelled));
        EXPECT_EQ(cancelled.calls, 0);
    }
    // The driver went away with a prompt still open: it ends as cancelled by the system.
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_EQ(cancelled.error->code, code::systemCancel);
}

TEST(DeviceOwnerCheck, WithoutADriverThePromptEndsAsTheSettingSays) {
    ManualClock clock;
    Env::Override device("MIRRAVEL_DEVICE_OWNER", "passcode");
    struct Case {
        std::optional<std::string> reply;
        bool success;
        int code;
    };
    const Case cases[] = {
        {std::nullopt, false, code::userCancel},
        {"pass", true, 0},
        {"fail", false, code::authenticationFailed},
        {"fallback", false, code::userFallback},
        {"whatever", false, code::userCancel},
    };
    for (const auto& c : cases) {
        Env::Override reply("MIRRAVEL_DEVICE_OWNER_REPLY", c.reply);
        Reply r;
        DeviceOwnerContext::make()->evaluatePolicy(DeviceOwnerPolicy::deviceOwner, "x", recordInto(r));
        clock.advance(0);
        ASSERT_EQ(r.calls, 1);
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.error ? r.error->code : 0, c.code);
    }
}
