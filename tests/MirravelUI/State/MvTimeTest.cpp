#include "MirravelUI/State/MvTime.hpp"

#include <gtest/gtest.h>

#include "platform/base/Date.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

constexpr int kShanghai = 8 * 3600;
const MvCalendar cal{platform::base::TimeZone::fixed(kShanghai)};
const MvCalendar utc{platform::base::TimeZone::utc()};

// A wall-clock moment in the test calendar's zone.
double at(int y, int mo, int d, int h = 0, int mi = 0, double s = 0) {
    platform::base::CivilTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi;
    return platform::base::fromCivilUTC(t) + s - kShanghai;
}

struct AgoCase {
    const char* what;
    double date, now;
    const char *en, *zh;
};

TEST(MvTime, AgoWordsAPastMoment) {
    const double noon = at(2026, 12, 15, 12, 0);  // a Tuesday
    const AgoCase cases[] = {
        {"the same moment", noon, noon, "Just now", "刚刚"},
        {"the future", noon + 500, noon, "Just now", "刚刚"},
        {"59 s", noon - 59, noon, "Just now", "刚刚"},
        {"60 s", noon - 60, noon, "1 min ago", "1 分钟前"},
        {"12.9 min", noon - 12.9 * 60, noon, "12 min ago", "12 分钟前"},
        {"3599 s", noon - 3599, noon, "59 min ago", "59 分钟前"},
        {"3600 s", noon - 3600, noon, "1 hr ago", "1 小时前"},
        {"21599 s", noon - 21599, noon, "5 hr ago", "5 小时前"},
        {"21600 s, same day", noon - 21600, noon, "06:00", "06:00"},
        {"early morning, read late", at(2026, 12, 15, 0, 5), at(2026, 12, 15, 23, 59), "00:05", "00:05"},
        // Across midnight the day test comes first.
        {"2 min before midnight, read 1 min after", at(2026, 12, 14, 23, 58), at(2026, 12, 15, 0, 1),
         "Yesterday 23:58", "昨天 23:58"},
        {"yesterday morning", at(2026, 12, 14, 9, 5), noon, "Yesterday 09:05", "昨天 09:05"},
        {"two days back", at(2026, 12, 13, 23, 0), noon, "Sun", "周日"},
        {"six days back", at(2026, 12, 9, 12, 0), noon, "Wed", "周三"},
        {"seven days back", at(2026, 12, 8, 12, 0), noon, "Dec 8", "12月8日"},
        // Across the year's end.
        {"new year's eve, read on new year's day", at(2026, 12, 31, 23, 50), at(2027, 1, 1, 0, 10),
         "Yesterday 23:50", "昨天 23:50"},
        {"last year, within the week", at(2026, 12, 29, 8, 0), at(2027, 1, 1, 9, 0), "Tue", "周二"},
        {"last year, over a week", at(2026, 12, 20, 8, 0), at(2027, 1, 1, 9, 0), "Dec 20, 2026", "2026年12月20日"},
        {"a later day", at(2026, 12, 16, 0, 30), at(2026, 12, 15, 23, 0), "Just now", "刚刚"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MvTime::ago(c.date, c.now, cal, MvLanguage::en), c.en);
        EXPECT_EQ(MvTime::ago(c.date, c.now, cal, MvLanguage::zh), c.zh);
    }
}

TEST(MvTime, AgoOfAFarFutureDayGivesTheDate) {
    // More than six hours ahead on a later day: not "Just now" but the date (the minute tests do not apply).
    EXPECT_EQ(MvTime::ago(at(2026, 12, 20, 9, 0), at(2026, 12, 15, 12, 0), cal, MvLanguage::en), "Just now");
    EXPECT_EQ(MvTime::day(at(2026, 12, 20, 9, 0), at(2026, 12, 15, 12, 0), cal, MvLanguage::en), "Dec 20");
}

TEST(MvTime, DayWordsACalendarDay) {
    const double now = at(2026, 3, 20, 10, 0);  // a Friday
    const AgoCase cases[] = {
        {"today", at(2026, 3, 20, 0, 0), now, "Today", "今天"},
        {"yesterday", at(2026, 3, 19, 23, 59), now, "Yesterday", "昨天"},
        {"weekday", at(2026, 3, 16, 8, 0), now, "Mon", "周一"},
        {"same year", at(2026, 3, 13, 8, 0), now, "Mar 13", "3月13日"},
        {"earlier year", at(2023, 12, 31, 8, 0), now, "Dec 31, 2023", "2023年12月31日"},
        {"later day", at(2026, 3, 21, 8, 0), now, "Mar 21", "3月21日"},
        {"later year", at(2027, 1, 2, 8, 0), now, "Jan 2, 2027", "2027年1月2日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MvTime::day(c.date, c.now, cal, MvLanguage::en), c.en);
        EXPECT_EQ(MvTime::day(c.date, c.now, cal, MvLanguage::zh), c.zh);
    }
}

TEST(MvTime, TheCalendarsZoneDecidesTheDay) {
    // 23:30 in Shanghai is 15:30 UTC, and 07:00 the next morning is still the same day in UTC.
    double date = at(2026, 12, 14, 23, 30), now = at(2026, 12, 15, 7, 0);
    EXPECT_EQ(MvTime::day(date, now, cal, MvLanguage::en), "Yesterday");
    EXPECT_EQ(MvTime::day(date, now, utc, MvLanguage::en), "Today");
    EXPECT_EQ(MvTime::clock(date, utc), "15:30");
    EXPECT_EQ(MvTime::dayKey(date, cal), 20261214);
    EXPECT_EQ(MvTime::dayKey(date, utc), 20261214);
    EXPECT_EQ(MvTime::dayKey(at(2027, 1, 1, 0, 0), cal), 20270101);
    EXPECT_LT(MvTime::dayKey(at(2026, 12, 31, 23, 59), cal), MvTime::dayKey(at(2027, 1, 1, 0, 0), cal));
}

TEST(MvTime, DaysAreCalendarDaysAcrossDaylightSaving) {
    auto zone = platform::base::TimeZone::named("America/New_York");
    ASSERT_TRUE(zone);
    MvCalendar ny{*zone};
    // 2026-03-08 is the spring change: the day before 23:30 local is 23 wall hours before 23:30 the next day.
    double before = platform::base::fromCivilUTC({2026, 3, 8, 4, 30}) /* 23:30 EST on the 7th */;
    double after = before + 23 * 3600;  // 23:30 EDT on the 8th
    EXPECT_EQ(MvTime::clock(before, ny), "23:30");
    EXPECT_EQ(MvTime::clock(after, ny), "23:30");
    EXPECT_EQ(MvTime::day(before, after, ny, MvLanguage::en), "Yesterday");
    EXPECT_EQ(MvTime::ago(before, after, ny, MvLanguage::en), "Yesterday 23:30");
}

TEST(MvTime, ClockIsTwoDigitsOnEachSide) {
    EXPECT_EQ(MvTime::clock(at(2026, 1, 2, 9, 5), cal), "09:05");
    EXPECT_EQ(MvTime::clock(at(2026, 1, 2, 0, 0), cal), "00:00");
    EXPECT_EQ(MvTime::clock(at(2026, 1, 2, 23, 59, 59.9), cal), "23:59");
}

TEST(MvTime, ElapsedClock) {
    const double t0 = 1'800'000'000;
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},        {7.9, "0:07"},         {59 * 60 + 59, "59:59"}, {3600, "1:00:00"},
        {3723, "1:02:03"},  {25 * 3600, "25:00:00"}, {-30, "0:00"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(MvTime::elapsedClock(t0, t0 + seconds), text) << seconds;
}

TEST(Elapsed, WordsARunningTime) {
    const double t0 = 1'800'000'000;
    struct Case {
        double minutes;
        const char *en, *zh;
    };
    const Case cases[] = {
        {0, "Running for 1 min", "已进行 1 分钟"},
        {59.0 / 60, "Running for 1 min", "已进行 1 分钟"},
        {-5, "Running for 1 min", "已进行 1 分钟"},
        {59, "Running for 59 min", "已进行 59 分钟"},
        {60, "Running for 1 hr", "已进行 1 小时"},
        {61, "Running for 1 hr 1 min", "已进行 1 小时 1 分钟"},
        {90, "Running for 1 hr 30 min", "已进行 1 小时 30 分钟"},
        {1439, "Running for 23 hr 59 min", "已进行 23 小时 59 分钟"},
        {1440, "Running for 1 day", "已进行 1 天"},
        {2879, "Running for 1 day", "已进行 1 天"},
        {2880, "Running for 2 days", "已进行 2 天"},
        {10 * 1440 + 5, "Running for 10 days", "已进行 10 天"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(Elapsed::words(t0, t0 + c.minutes * 60, MvLanguage::en), c.en);
        EXPECT_EQ(Elapsed::words(t0, t0 + c.minutes * 60, MvLanguage::zh), c.zh);
    }
}

TEST(MvTime, PresentMomentDefaultsToTheClock) {
    platform::loop::ManualClock clock(1'800'000'000);
    const double start = clock.now();
    clock.advance(90 * 60);
    EXPECT_EQ(Elapsed::words(start, MvTime::currentMoment(), MvLanguage::en), "Running for 1 hr 30 min");
    EXPECT_EQ(MvTime::elapsedClock(start), "1:30:00");
    MvLanguage::Resolver saved = MvLanguage::resolver();
    MvLanguage::setResolver([] { return MvLanguage::en; });
    EXPECT_EQ(Elapsed::words(start), "Running for 1 hr 30 min");
    EXPECT_EQ(MvTime::ago(clock.now() - 120), "2 min ago");
    MvLanguage::setResolver(saved);
}

}  // namespace
}  // namespace mv
