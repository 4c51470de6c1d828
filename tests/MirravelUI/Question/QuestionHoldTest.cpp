#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MirravelUI/Question/QuestionHold.hpp"

using namespace mv;
using Fit = QuestionHold::Fit;

TEST(QuestionHold, WholeSecondsShownNeverBelowOne) {
    struct Case { double left; int shown; };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{3.5, 4}, {3.0, 3}, {2.01, 3}, {1.0, 1}, {0.2, 1}, {0, 1}, {-4, 1},
                          {1e12, QuestionHold::maxShown}, {inf, QuestionHold::maxShown}, {-inf, 1},
                          {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const auto& c : cases) EXPECT_EQ(QuestionHold::remaining(c.left), c.shown) << c.left;
    EXPECT_EQ(QuestionHold::seconds, 3.5);
}

TEST(QuestionHold, ReducedMotionTicks) {
    const double u = 5000;
    EXPECT_EQ(QuestionHold::ticks(u, 3.5), (std::vector<double>{u - 3.5, u - 3, u - 2, u - 1, u}));
    EXPECT_EQ(QuestionHold::ticks(u, 3), (std::vector<double>{u - 3, u - 2, u - 1, u}));
    EXPECT_EQ(QuestionHold::ticks(u, 0), (std::vector<double>{u}));
    EXPECT_EQ(QuestionHold::ticks(u, -1), (std::vector<double>{u}));
    EXPECT_EQ(QuestionHold::ticks(u, 0.5), (std::vector<double>{u - 0.5, u}));
    // A long window ticks over its last minute only; an endless one has no schedule.
    auto longWindow = QuestionHold::ticks(0, 1e6);
    ASSERT_EQ(longWindow.size(), 61u);
    EXPECT_EQ(longWindow.front(), -60);
    EXPECT_EQ(longWindow.back(), 0);
    EXPECT_TRUE(QuestionHold::ticks(u, std::numeric_limits<double>::infinity()).empty());
    EXPECT_TRUE(QuestionHold::ticks(std::numeric_limits<double>::infinity(), 3.5).empty());
}

TEST(QuestionHold, OutlineFraction) {
    struct Case { double left, total; bool reduce; double fraction; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {3.5, 3.5, false, 1},     {3.0, 3.5, false, 6.0 / 7}, {0, 3.5, false, 0}, {-1, 3.5, false, 0},
        {9, 3.5, false, 1},       {1, 0, false, 0},          {1, -2, false, 0},  {1, 0, true, 1},
        {0.2, 3.5, true, 1},      {nan, 3.5, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(QuestionHold::outline(c.left, c.total, c.reduce), c.fraction) << c.left << " " << c.total;
}

TEST(QuestionHold, Words) {
    EXPECT_EQ(QuestionHold::words(3, Fit::full, MvLanguage::en), "Sends in 3 sec");
    EXPECT_EQ(QuestionHold::words(3, Fit::short_, MvLanguage::en), "Sends in 3 sec");
    EXPECT_EQ(QuestionHold::words(3, Fit::bare, MvLanguage::en), "3 sec");
    // Seconds from outside the countdown are worded within its own bounds.
    EXPECT_EQ(QuestionHold::words(0, Fit::full, MvLanguage::en), "Sends in 1 sec");
    EXPECT_EQ(QuestionHold::words(-5, Fit::bare, MvLanguage::zh), "1 秒");
    EXPECT_EQ(QuestionHold::words(QuestionHold::maxShown + 1, Fit::bare, MvLanguage::en),
              std::to_string(QuestionHold::maxShown) + " sec");
    EXPECT_EQ(QuestionHold::words(4, Fit::full, MvLanguage::zh), "4 秒后发送");
    EXPECT_EQ(QuestionHold::words(4, Fit::short_, MvLanguage::zh), "4 秒后发送");
    EXPECT_EQ(QuestionHold::words(4, Fit::bare, MvLanguage::zh), "4 秒");
    EXPECT_EQ(QuestionHold::withdraw(MvLanguage::en), "Undo");
    EXPECT_EQ(QuestionHold::withdraw(MvLanguage::zh), "撤回");
    EXPECT_EQ(QuestionHold::allFits(), (std::array<Fit, 3>{Fit::full, Fit::short_, Fit::bare}));
}
