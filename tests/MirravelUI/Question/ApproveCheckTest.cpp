#include <gtest/gtest.h>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/BiometricCheck.hpp"
#include "platform/base/Env.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/DeviceOwnerCheck.hpp"

using namespace mv;
using platform::loop::ManualClock;
using platform::services::BiometryType;
using platform::services::DeviceOwnerCheck;
using A = BiometricCheck::Availability;
using O = BiometricCheck::Outcome;
using Device = DeviceOwnerCheck::Device;
namespace code = platform::services::DeviceOwnerErrorCode;

namespace {

std::optional<O> verifyOnce(const BiometricCheck& check, DeviceOwnerCheck::Driver& driver,
                            std::optional<DeviceOwnerCheck::Answer> answer, ManualClock& clock) {
    std::optional<O> got;
    check.verify("Approve the agent's request", [&](O o) { got = o; });
    if (answer) driver.answer(*answer);
    clock.advance(0);
    return got;
}

}  // namespace

TEST(BiometricCheck, SystemAvailabilityByDevice) {
    Device locked = Device::withBiometric(BiometryType::touchID);
    locked.lockedOut = true;
    Device unenrolled = Device::withBiometric(BiometryType::faceID);
    unenrolled.enrolled = false;
    struct Case {
        const char* name;
        Device device;
        A expected;
    };
    const Case cases[] = {
        {"touch id", Device::withBiometric(BiometryType::touchID), A::makeBiometric("Touch ID")},
        {"face id", Device::withBiometric(BiometryType::faceID), A::makeBiometric("Face ID")},
        {"optic id", Device::withBiometric(BiometryType::opticID), A::makeBiometric("Optic ID")},
        {"locked out still counts", locked, A::makeBiometric("Touch ID")},
        {"not enrolled: passcode", unenrolled, A::makePasscodeOnly()},
        {"passcode only", Device::passcodeOnly(), A::makePasscodeOnly()},
        {"nothing", Device::nothing(), A::makeNone()},
    };
    const auto check = BiometricCheck::system();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOwnerCheck::Driver driver(c.device);
        EXPECT_EQ(check.availability(), c.expected);
    }
}

TEST(BiometricCheck, OnLinuxWithoutASettingNothingCanBeChecked) {
    platform::base::Env::Override hide("MIRRAVEL_DEVICE_OWNER", std::nullopt);
    EXPECT_EQ(BiometricCheck::system().availability(), A::makeNone());
}

TEST(BiometricCheck, SystemOutcomesMapByErrorCode) {
    ManualClock clock;
    DeviceOwnerCheck::Driver driver(Device::withBiometric(BiometryType::faceID));
    const auto check = BiometricCheck::system();
    using Answer = DeviceOwnerCheck::Answer;
    struct Case {
        int code;
        O::Case outcome;
    };
    const Case cases[] = {
        {code::userCancel, O::cancelled},          {code::userFallback, O::cancelled},
        {code::systemCancel, O::cancelled},        {code::appCancel, O::cancelled},
        {code::passcodeNotSet, O::unavailable},    {code::biometryNotAvailable, O::unavailable},
        {code::biometryNotEnrolled, O::unavailable}, {code::authenticationFailed, O::notRecognized},
        {code::biometryLockout, O::notRecognized}, {code::invalidContext, O::notRecognized},
        {code::notInteractive, O::notRecognized},  {-99, O::notRecognized},
    };
    for (const auto& c : cases) {
        auto got = verifyOnce(check, driver, Answer::fail(c.code), clock);
        ASSERT_TRUE(got) << c.code;
        EXPECT_EQ(got->kind, c.outcome) << c.code;
        EXPECT_EQ(got->context, nullptr) << c.code;
    }
    // An error that does not come from the check itself is not a recognised owner.
    auto foreign = verifyOnce(check, driver, Answer::foreign("NSCocoaErrorDomain", code::userCancel), clock);
    EXPECT_EQ(foreign->kind, O::notRecognized);

    auto passed = verifyOnce(check, driver, Answer::pass(), clock);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->kind, O::passed);
    ASSERT_NE(passed->context, nullptr);
    EXPECT_TRUE(passed->context->hasPassed());
    // Every prompt used the device-owner policy and the reason it was given.
    for (const auto& p : driver.history()) {
        EXPECT_EQ(p.policy, platform::services::DeviceOwnerPolicy::deviceOwner);
        EXPECT_EQ(p.reason, "Approve the agent's request");
    }
}

TEST(BiometricCheck, TheReplyResumesOnTheMainQueue) {
    ManualClock clock;
    DeviceOwnerCheck::Driver driver(Device::passcodeOnly());
    std::optional<O> got;
    BiometricCheck::system().verify("r", [&](O o) { got = o; });
    driver.answer(DeviceOwnerCheck::Answer::pass());
    EXPECT_FALSE(got);  // not inside the system's reply
    clock.advance(0);
    EXPECT_TRUE(got);
}

TEST(BiometricCheck, ConfirmWordsTheOutcome) {
    struct Case {
        O outcome;
        ApprovalResult result;
    };
    const Case cases[] = {
        {O::makePassed(), ApprovalResult::makeApproved()},
        {O::makeCancelled(), ApprovalResult::makeFailed(BiometricFailure::cancelled)},
        {O::makeNotRecognized(), ApprovalResult::makeFailed(BiometricFailure::notRecognized)},
        {O::makeUnavailable(), ApprovalResult::makeFailed(BiometricFailure::unavailable)},
    };
    for (const auto& c : cases) {
        std::optional<ApprovalResult> got;
        BiometricCheck::stub(A::makeBiometric("Face ID"), c.outcome).confirm("r", [&](ApprovalResult r) { got = r; });
        EXPECT_EQ(got, c.result);
    }
    EXPECT_EQ(BiometricCheck::stub(A::makePasscodeOnly(), O::makeCancelled()).availability(), A::makePasscodeOnly());
}

TEST(ApprovalControl, ChooseByNeedAndAvailability) {
    using C = ApprovalControl;
    const PhoneApproveMode mode = PhoneApproveMode::faceTap;
    EXPECT_EQ(C::choose(mode, false, A::makeNone()), C::makeTap());
    EXPECT_EQ(C::choose(mode, false, A::makeBiometric("Touch ID")), C::makeTap());
    EXPECT_EQ(C::choose(mode, true, A::makeBiometric("Touch ID")), C::makeBiometric("Touch ID"));
    EXPECT_EQ(C::choose(mode, true, A::makePasscodeOnly()), C::makePasscode());
    EXPECT_EQ(C::choose(mode, true, A::makeNone()), C::makeNeedsMac());
}

TEST(ApprovalControl, FinishChecksOnlyWhereNeeded) {
    int prompts = 0;
    BiometricCheck counting;
    counting.availability = [] { return A::makeBiometric("Face ID"); };
    counting.verify = [&](const std::string&, BiometricCheck::Done done) {
        ++prompts;
        done(O::makeNotRecognized());
    };
    struct Case {
        ApprovalControl control;
        ApprovalResult result;
        int prompts;
    };
    const Case cases[] = {
        {ApprovalControl::makeTap(), ApprovalResult::makeApproved(), 0},
        {ApprovalControl::makeNeedsMac(), ApprovalResult::makeFailed(BiometricFailure::unavailable), 0},
        {ApprovalControl::makePasscode(), ApprovalResult::makeFailed(BiometricFailure::notRecognized), 1},
        {ApprovalControl::makeBiometric("Face ID"), ApprovalResult::makeFailed(BiometricFailure::notRecognized), 1},
    };
    for (const auto& c : cases) {
        prompts = 0;
        std::optional<ApprovalResult> got;
        c.control.finish(counting, "r", [&](ApprovalResult r) { got = r; });
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(prompts, c.prompts);
    }
}

TEST(ApprovalControl, DeviceWithNothingFailsWithoutAPrompt) {
    ManualClock clock;
    DeviceOwnerCheck::Driver driver(Device::nothing());
    const auto check = BiometricCheck::system();
    const auto control = ApprovalControl::choose(PhoneApproveMode::faceTap, true, check.availability());
    EXPECT_EQ(control, ApprovalControl::makeNeedsMac());
    std::optional<ApprovalResult> got;
    control.finish(check, "r", [&](ApprovalResult r) { got = r; });
    EXPECT_EQ(got, ApprovalResult::makeFailed(BiometricFailure::unavailable));
    EXPECT_TRUE(driver.history().empty());
    EXPECT_EQ(BiometricFailure(BiometricFailure::unavailable).message(MvLanguage::en),
              "This phone has no Face ID set up. Handle it on the Mac");
}

TEST(ApproveStyle, EqualityAndPhoneStyle) {
    EXPECT_EQ(ApproveStyle::phone(true, PhoneApproveMode::faceTap), ApproveStyle::makeHold("Face ID"));
    EXPECT_EQ(ApproveStyle::phone(false, PhoneApproveMode::faceTap), ApproveStyle::makeHold(std::nullopt));
    EXPECT_NE(ApproveStyle::phone(true, PhoneApproveMode::faceTap), ApproveStyle::makeClick());
    EXPECT_NE(ApproveStyle::phone(false, PhoneApproveMode::faceTap), ApproveStyle::makeClick());
    EXPECT_NE(ApproveStyle::makeHold("Touch ID"), ApproveStyle::makeHold("Face ID"));
    EXPECT_EQ(PhoneApproveMode::fromRaw("faceTap"), PhoneApproveMode::faceTap);
    for (const char* raw : {"facetap", "FaceTap", "", "tap"}) EXPECT_EQ(PhoneApproveMode::fromRaw(raw), std::nullopt);
    EXPECT_EQ(PhoneApproveMode::allCases().size(), 1u);
}

TEST(ApprovalWords, FixedTextsInBothLanguages) {
    using W = ApprovalWords;
    const auto en = MvLanguage::en, zh = MvLanguage::zh;
    EXPECT_EQ(W::rejection(ApproveStyle::makeClick(), en), "Don't Allow");
    EXPECT_EQ(W::rejection(ApproveStyle::makeClick(), zh), "不允许");
    EXPECT_EQ(W::rejection(ApproveStyle::makeHold("Face ID"), en), "Reject");
    EXPECT_EQ(W::rejection(ApproveStyle::makeHold(std::nullopt), zh), "拒绝");
    EXPECT_EQ(W::biometricName("Face ID", zh), "面容 ID");
    EXPECT_EQ(W::biometricName("Face ID", en), "Face ID");
    EXPECT_EQ(W::biometricName("Touch ID", zh), "Touch ID");
    EXPECT_EQ(W::notRecognized(en), "Not recognized. Try again");
    EXPECT_EQ(W::notRecognized(zh), "没认出来，再试一次");
    EXPECT_EQ(W::noFaceID(zh), "这台手机没有设面容 ID，到 Mac 上处理");
    EXPECT_EQ(W::faceReason(en), "Approve the agent's request");
    EXPECT_EQ(W::faceReason(zh), "批准 Agent 的请求");
    EXPECT_EQ(W::tap(en), "Approve");
    EXPECT_EQ(W::tap(zh), "批准");
    EXPECT_EQ(W::faceReuse(5, en),
              "Face ID was just checked. Approving within 5 s needs no second check; rejecting never does.");
    EXPECT_EQ(W::faceReuse(5, zh), "刚验证过面容 ID，5 秒内批准不用再验；拒绝本来就不用。");

    EXPECT_EQ(BiometricFailure(BiometricFailure::cancelled).message(en), std::nullopt);
    EXPECT_EQ(BiometricFailure(BiometricFailure::notRecognized).message(zh), "没认出来，再试一次");
    EXPECT_EQ(BiometricFailure(BiometricFailure::unavailable).message(zh), "这台手机没有设面容 ID，到 Mac 上处理");
}
