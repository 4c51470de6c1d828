#include <gtest/gtest.h>

#include <memory>

#include "MirravelUI/Question/ApprovalCountdown.hpp"
#include "MirravelUI/Question/ApprovalCountdownRun.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "platform/loop/Clock.hpp"

using namespace mv;
using platform::loop::ManualClock;

TEST(ApprovalCountdown, SecondsLeft) {
    const double t0 = 1000;
    EXPECT_EQ(ApprovalCountdown().remaining(t0), std::nullopt);
    const ApprovalCountdown c(t0);
    struct Case { double at; int shown; };
    const Case cases[] = {{0, 3}, {0.999, 3}, {1.0, 2}, {1.5, 2}, {2.5, 1}, {2.999, 1}, {3.0, 0}, {10, 0}, {-2, 5}};
    for (const auto& k : cases) EXPECT_EQ(c.remaining(t0 + k.at), k.shown) << k.at;
}

TEST(ApprovalCountdown, FiresOnlyForItsOwnStart) {
    ApprovalCountdown c;
    EXPECT_FALSE(c.running());
    EXPECT_FALSE(c.fire(5));
    c.start(5);
    EXPECT_TRUE(c.running());
    EXPECT_FALSE(c.fire(6));
    EXPECT_EQ(c.startedAt, 5);
    c.start(7);  // a new start replaces the old one
    EXPECT_FALSE(c.fire(5));
    EXPECT_TRUE(c.fire(7));
    EXPECT_FALSE(c.running());
    EXPECT_FALSE(c.fire(7));
    c.start(9);
    c.cancel();
    EXPECT_EQ(c, ApprovalCountdown());
    EXPECT_EQ(ApprovalCountdown::seconds, 3.0);
}

TEST(ApprovalCountdown, PendingWords) {
    struct Case { int n; const char* en; const char* zh; };
    const Case cases[] = {{1, "Approving in 1 second", "1 秒后批准"},
                          {0, "Approving in 0 seconds", "0 秒后批准"},
                          {3, "Approving in 3 seconds", "3 秒后批准"},
                          {12, "Approving in 12 seconds", "12 秒后批准"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ApprovalWords::pending(c.n, MvLanguage::en), c.en);
        EXPECT_EQ(ApprovalWords::pending(c.n, MvLanguage::zh), c.zh);
    }
}

class ApprovalCountdownRunTest : public ::testing::Test {
protected:
    ManualClock clock;
    int approvals = 0;
    int changes = 0;
    std::function<void()> approve = [this] { ++approvals; };
};

TEST_F(ApprovalCountdownRunTest, ApprovesOnceThreeSecondsAfterTheClick) {
    ApprovalCountdownRun run;
    run.changed = [this] { ++changes; };
    run.start(approve);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.countdown().remaining(clock.now()), 3);
    clock.advance(2.999);
    EXPECT_EQ(approvals, 0);
    EXPECT_EQ(run.countdown().remaining(clock.now()), 1);
    clock.advance(0.001);
    EXPECT_EQ(approvals, 1);
    EXPECT_FALSE(run.running());
    clock.advance(60);
    EXPECT_EQ(approvals, 1);
    EXPECT_EQ(changes, 2);  // started, ran out
}

TEST_F(ApprovalCountdownRunTest, CancelledNeverApproves) {
    ApprovalCountdownRun run;
    run.start(approve);
    clock.advance(2.5);
    run.cancel();
    EXPECT_FALSE(run.running());
    clock.advance(30);
    EXPECT_EQ(approvals, 0);
}

TEST_F(ApprovalCountdownRunTest, ClickCancelClickApprovesOnceAfterTheSecondClick) {
    ApprovalCountdownRun run;
    run.start(approve);
    clock.advance(1);
    run.cancel();
    clock.advance(1);
    run.start(approve);
    clock.advance(1.5);  // the first click's three seconds are over
    EXPECT_EQ(approvals, 0);
    clock.advance(1.5);
    EXPECT_EQ(approvals, 1);
    clock.advance(10);
    EXPECT_EQ(approvals, 1);
}

TEST_F(ApprovalCountdownRunTest, RestartReplacesTheRunningCountdown) {
    ApprovalCountdownRun run;
    int first = 0;
    run.start([&] { ++first; });
    clock.advance(2);
    run.start(approve);
    clock.advance(1.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(approvals, 0);
    clock.advance(1.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(approvals, 1);
}

TEST_F(ApprovalCountdownRunTest, ControlLeavingTheScreenApprovesNothing) {
    {
        ApprovalCountdownRun run;
        run.start(approve);
        clock.advance(2);
        run.removed();
        clock.advance(5);
    }
    {
        auto run = std::make_unique<ApprovalCountdownRun>();
        run->start(approve);
        clock.advance(2.9);
        run.reset();  // its view state went away with it
        clock.advance(5);
    }
    EXPECT_EQ(approvals, 0);
}

TEST_F(ApprovalCountdownRunTest, WallClockChangesMoveTheNumberNotTheMoment) {
    ApprovalCountdownRun run;
    run.start(approve);
    clock.setNow(clock.now() - 60);  // the wall clock jumps back a minute
    EXPECT_EQ(run.countdown().remaining(clock.now()), 63);
    clock.advance(3);
    EXPECT_EQ(approvals, 1);
}

TEST_F(ApprovalCountdownRunTest, TheMachineSleepingCountsTowardsTheWait) {
    ApprovalCountdownRun run;
    run.start(approve);
    clock.sleepMachine(5);
    EXPECT_EQ(approvals, 1);
}
