// The phone-style approve buttons and the reuse line, with the check in the environment.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/BiometricApprove.hpp"
#include "MirravelUI/Question/FaceReuseLine.hpp"
#include "MirravelUI/Question/PhoneApproveButton.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/DeviceOwnerCheck.hpp"
#include "platform/ui/Host.hpp"
#include "tests/MirravelUI/Question/QuestionTestSupport.hpp"

using namespace mv;
namespace ui = platform::ui;
using platform::loop::ManualClock;
using A = BiometricCheck::Availability;
using O = BiometricCheck::Outcome;

namespace {

// A check whose prompt stays open until the test answers it.
struct HeldCheck {
    A availability = A::makePasscodeOnly();
    int prompts = 0;
    std::vector<std::string> reasons;
    BiometricCheck::Done pending;
    BiometricCheck check() {
        BiometricCheck c;
        c.availability = [this] { return availability; };
        c.verify = [this](const std::string& reason, BiometricCheck::Done done) {
            ++prompts;
            reasons.push_back(reason);
            pending = std::move(done);
        };
        return c;
    }
    void answer(O outcome) {
        auto done = std::move(pending);
        pending = nullptr;
        if (done) done(outcome);
    }
};

class PhoneApprove : public ::testing::Test {
protected:
    ManualClock clock;
    ui::Host host;
    int approvals = 0;
    bool lastHadContext = false;
    std::vector<BiometricFailure::Value> failures;

    void show(bool needsFaceID, BiometricCheck check, MvLanguage lang = MvLanguage::en, bool compact = false) {
        host.setRoot(ui::View(PhoneApproveButton{PhoneApproveMode::faceTap, needsFaceID, compact, std::nullopt,
                                                 [this](BiometricFailure f) { failures.push_back(f); },
                                                 [this](AuthContext c) {
                                                     ++approvals;
                                                     lastHadContext = c != nullptr;
                                                 }})
                         .accessibilityIdentifier("approve")
                         .environment(biometricCheck, std::move(check))
                         .environment(mvLanguage, lang));
        host.layout({320, 0});
    }
    void settle() {
        clock.advance(0);
        host.update();
    }
    int feedbacks() {
        int n = 0;
        for (const auto& m : host.motion()) n += m.kind == ui::MotionRecord::Kind::feedback;
        return n;
    }
};

}  // namespace

TEST_F(PhoneApprove, WithoutANeedATapApprovesAtOnceWithoutACheck) {
    HeldCheck held;
    held.availability = A::makeNone();
    show(false, held.check());
    ASSERT_TRUE(host.find(ui::byText("Approve")));
    host.tap(ui::byText("Approve"));
    settle();
    EXPECT_EQ(approvals, 1);
    EXPECT_FALSE(lastHadContext);
    EXPECT_EQ(held.prompts, 0);
}

TEST_F(PhoneApprove, PasscodeOnlyPromptsAndIgnoresASecondTap) {
    HeldCheck held;
    show(true, held.check());
    ASSERT_TRUE(host.find(ui::byText("Approve")));
    host.tap(ui::byText("Approve"));
    settle();
    EXPECT_EQ(held.prompts, 1);
    EXPECT_EQ(held.reasons.front(), "Approve the agent's request");
    EXPECT_FALSE(host.find(ui::byText("Approve")).isEnabled());
    host.tap(ui::byText("Approve"));
    settle();
    EXPECT_EQ(held.prompts, 1);
    held.answer(O::makePassed(platform::services::DeviceOwnerContext::make()));
    host.update();
    EXPECT_EQ(approvals, 1);
    EXPECT_TRUE(lastHadContext);
    EXPECT_TRUE(host.find(ui::byText("Approve")).isEnabled());
}

TEST_F(PhoneApprove, BiometricButtonNamesAndSymbols) {
    struct Case {
        const char* name;
        MvLanguage lang;
        const char* shown;
        const char* symbol;
        const char* label;
    };
    const Case cases[] = {
        {"Touch ID", MvLanguage::en, "Touch ID", "touchid", "Approve with Touch ID"},
        {"Touch ID", MvLanguage::zh, "Touch ID", "touchid", "用Touch ID批准"},
        {"Face ID", MvLanguage::en, "Face ID", "faceid", "Approve with Face ID"},
        {"Face ID", MvLanguage::zh, "面容 ID", "faceid", "用面容 ID批准"},
        {"Optic ID", MvLanguage::en, "Optic ID", "opticid", "Approve with Optic ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HeldCheck held;
        held.availability = A::makeBiometric(c.name);
        show(true, held.check(), c.lang);
        EXPECT_TRUE(host.find(ui::byText(c.shown)));
        EXPECT_TRUE(host.find(ui::byLabel(c.label)));
        EXPECT_EQ(BiometricApprove::symbol(c.name), c.symbol);
    }
    EXPECT_EQ(BiometricApprove::symbol("TOUCH id"), "touchid");
}

TEST_F(PhoneApprove, BiometricPassesOnceAndFailuresNeverApprove) {
    HeldCheck held;
    held.availability = A::makeBiometric("Face ID");
    show(true, held.check());
    host.tap(ui::byText("Face ID"));
    settle();
    EXPECT_EQ(held.prompts, 1);
    EXPECT_NEAR(host.find(ui::byLabel("Approve with Face ID")).opacity(), 0.6, 1e-9);
    host.tap(ui::byText("Face ID"));  // ignored while the check runs
    settle();
    EXPECT_EQ(held.prompts, 1);
    held.answer(O::makeCancelled());
    host.update();
    EXPECT_EQ(approvals, 0);
    EXPECT_EQ(feedbacks(), 0);  // no haptic for a check that did not pass
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], BiometricFailure::cancelled);

    host.tap(ui::byText("Face ID"));
    settle();
    held.answer(O::makeNotRecognized());
    host.tap(ui::byText("Face ID"));
    settle();
    held.answer(O::makePassed(platform::services::DeviceOwnerContext::make()));
    host.update();
    EXPECT_EQ(failures.back(), BiometricFailure::notRecognized);
    EXPECT_EQ(approvals, 1);
    EXPECT_EQ(feedbacks(), 1);
    EXPECT_TRUE(lastHadContext);
}

TEST_F(PhoneApprove, NothingToCheckSendsThePersonToTheMac) {
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        show(true, BiometricCheck::stub(A::makeNone(), O::makePassed()), lang);
        auto line = host.find(ui::byId("approve-needs-mac"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line.text(), lang.pick("这台手机没有设面容 ID，到 Mac 上处理",
                                         "This phone has no Face ID set up. Handle it on the Mac"));
        EXPECT_FALSE(host.find(ui::byKind("Button")));
    }
}

TEST_F(PhoneApprove, ChoiceFollowsTheDeviceOnEveryDraw) {
    HeldCheck held;
    held.availability = A::makeNone();
    show(true, held.check());
    EXPECT_TRUE(host.find(ui::byId("approve-needs-mac")));
    held.availability = A::makeBiometric("Touch ID");
    show(true, held.check());
    EXPECT_TRUE(host.find(ui::byText("Touch ID")));
}

TEST(FaceReuseLine, CountsDownToTheEndOfTheWindow) {
    ManualClock clock;
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        ui::Host host(ui::View(FaceReuseLine{clock.now() + 4.2, false}).environment(mvLanguage, lang));
        host.layout({320, 0});
        for (int n : {5, 4, 3, 2, 1}) {
            auto line = host.find(ui::byId("approve-face-reuse"));
            ASSERT_TRUE(line) << n;
            EXPECT_EQ(line.text(), ApprovalWords::faceReuse(n, lang));
            clock.advance(1);
            mv::testkit::redraw(host, {320, 0});
        }
        EXPECT_FALSE(host.find(ui::byId("approve-face-reuse")));
        clock.advance(1);
        mv::testkit::redraw(host, {320, 0});
        EXPECT_FALSE(host.find(ui::byId("approve-face-reuse")));
    }
    ui::Host past(ui::View(FaceReuseLine{clock.now() - 1, true}));
    past.layout({320, 0});
    EXPECT_FALSE(past.find(ui::byId("approve-face-reuse")));
    EXPECT_EQ(FaceReuseLine::secondsLeft(100, 95.8), 5);
    EXPECT_EQ(FaceReuseLine::secondsLeft(100, 100), 0);
}
