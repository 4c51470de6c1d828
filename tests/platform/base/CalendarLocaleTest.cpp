#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/Calendar.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Locale.hpp"

using namespace platform::base;

namespace {
const double kTue = *parseISO("2026-12-15T03:16:55Z");
}

TEST(TimeZone, CurrentFromTZ) {
    {
        Env::Override tz("TZ", "Asia/Shanghai");
        EXPECT_EQ(TimeZone::current().identifier(), "Asia/Shanghai");
        EXPECT_EQ(TimeZone::current().offsetAt(kTue), 8 * 3600);
    }
    {
        Env::Override tz("TZ", ":/usr/share/zoneinfo/Europe/Berlin");
        EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
    }
    {
        Env::Override tz("TZ", "");
        EXPECT_EQ(TimeZone::current().offsetAt(kTue), 0);
    }
    EXPECT_FALSE(TimeZone::named("No/Such_Zone"));
    EXPECT_EQ(TimeZone::fixed(-5 * 3600 - 1800).offsetAt(0), -19800);
    auto ny = *TimeZone::named("America/New_York");
    EXPECT_EQ(ny.offsetAt(*parseISO("2026-07-01T12:00:00Z")), -4 * 3600);
    EXPECT_EQ(ny.offsetAt(kTue), -5 * 3600);
}

TEST(Calendar, DaysInAZone) {
    Calendar cal(*TimeZone::named("Asia/Shanghai"));
    auto f = cal.fields(kTue);
    EXPECT_EQ(f.hour, 11);
    EXPECT_EQ(f.weekday, 3);
    EXPECT_EQ(cal.startOfDay(kTue), *parseISO("2026-12-15T00:00:00+08:00"));
    EXPECT_TRUE(cal.isSameDay(kTue, *parseISO("2026-12-15T23:59:59+08:00")));
    EXPECT_FALSE(cal.isSameDay(kTue, *parseISO("2026-12-15T16:00:00Z")));  // already the 16th there
    EXPECT_EQ(cal.daysBetween(kTue, *parseISO("2026-12-17T00:00:01+08:00")), 2);
    EXPECT_EQ(cal.daysBetween(kTue, *parseISO("2026-12-14T23:00:00+08:00")), -1);
    EXPECT_EQ(cal.nextTime(kTue, 7, 30), *parseISO("2026-12-16T07:30:00+08:00"));
    EXPECT_EQ(cal.nextTime(*parseISO("2026-12-15T07:00:00+08:00"), 7, 30), *parseISO("2026-12-15T07:30:00+08:00"));
    EXPECT_EQ(cal.nextTime(*parseISO("2026-12-15T07:30:00+08:00"), 7, 30), *parseISO("2026-12-16T07:30:00+08:00"));
}

TEST(Calendar, DaylightSavingDaysAndWeeks) {
    Calendar ny(*TimeZone::named("America/New_York"));
    double before = *parseISO("2026-03-07T12:00:00-05:00");  // the day before clocks go forward
    double next = ny.addingDays(before, 1);
    EXPECT_EQ(next, *parseISO("2026-03-08T12:00:00-04:00"));
    EXPECT_EQ(next - before, 23 * 3600);
    auto day = ny.dayInterval(next);
    EXPECT_EQ(day.end - day.start, 23 * 3600);
    EXPECT_EQ(ny.daysBetween(before, next), 1);

    auto week = Calendar(TimeZone::utc(), 2).weekInterval(kTue);  // Monday first
    EXPECT_EQ(week.start, *parseISO("2026-12-14T00:00:00Z"));
    EXPECT_EQ(week.end, *parseISO("2026-12-21T00:00:00Z"));
    EXPECT_EQ(Calendar(TimeZone::utc(), 1).weekInterval(kTue).start, *parseISO("2026-12-13T00:00:00Z"));
}

// One thread moving between zones and weekday starts answers as a thread that only ever saw one of them.
TEST(Calendar, InterleavedZonesMatchFreshCalendars) {
    std::vector<Calendar> cals = {
        Calendar(*TimeZone::named("America/New_York")), Calendar(*TimeZone::named("Europe/Berlin"), 2),
        Calendar(TimeZone::fixed(3600)), Calendar(TimeZone::fixed(3601)),   // one name, other offsets
        Calendar(TimeZone::utc(), 2), Calendar(TimeZone::utc(), 7), Calendar(*TimeZone::named("Asia/Shanghai")),
    };
    const double times[] = {kTue, *parseISO("2026-03-08T06:30:00Z"), *parseISO("2026-10-25T00:59:59Z"),
                            *parseISO("1969-12-31T23:59:59.25Z")};
    struct Answer {
        Calendar::Fields f;
        double start, next, later;
        Calendar::Interval week;
        int days;
    };
    auto answer = [](const Calendar& c, double t) {
        return Answer{c.fields(t), c.startOfDay(t), c.nextTime(t, 7, 30), c.addingDays(t, 40), c.weekInterval(t),
                      c.daysBetween(t, t + 86400 * 3.5)};
    };
    auto expectSame = [](const Answer& a, const Answer& b) {
        EXPECT_EQ(a.f.year, b.f.year);
        EXPECT_EQ(a.f.month, b.f.month);
        EXPECT_EQ(a.f.day, b.f.day);
        EXPECT_EQ(a.f.hour, b.f.hour);
        EXPECT_EQ(a.f.minute, b.f.minute);
        EXPECT_EQ(a.f.second, b.f.second);
        EXPECT_EQ(a.f.weekday, b.f.weekday);
        EXPECT_EQ(a.f.fraction, b.f.fraction);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.next, b.next);
        EXPECT_EQ(a.later, b.later);
        EXPECT_EQ(a.week.start, b.week.start);
        EXPECT_EQ(a.week.end, b.week.end);
        EXPECT_EQ(a.days, b.days);
    };
    for (size_t i = 0; i < cals.size(); ++i) {
        std::vector<Answer> fresh;
        std::thread([&] {
            for (double t : times) fresh.push_back(answer(cals[i], t));
        }).join();
        for (size_t k = 0; k < std::size(times); ++k) {
            SCOPED_TRACE(cals[i].timeZone().identifier() + " " + std::to_string(i) + " " + std::to_string(k));
            answer(cals[(i + 1) % cals.size()], times[k]);   // the thread's last calendar is another one
            expectSame(answer(cals[i], times[k]), fresh[k]);
        }
    }
}

TEST(Locale, FirstWeekdayFollowsTheRegion) {
    const struct {
        const char* region;
        int first;
    } cases[] = {{"US", 1}, {"DE", 2}, {"US", 1}, {"AE", 7}, {"DE", 2}};
    for (auto& c : cases) {
        Locale::Override o({"en"}, c.region);
        EXPECT_EQ(Locale::firstWeekday(), c.first) << c.region;
        EXPECT_EQ(Calendar::current().firstWeekday(), c.first) << c.region;
    }
}

TEST(TimeZone, CurrentFollowsTZChanges) {
    const char* names[] = {"Asia/Tokyo", "Europe/Berlin", "Asia/Tokyo", "America/New_York"};
    for (auto* n : names) {
        Env::Override tz("TZ", n);
        EXPECT_EQ(TimeZone::current().identifier(), n);
        EXPECT_EQ(Calendar::current().timeZone().identifier(), n);
    }
}

TEST(Locale, PreferredLanguagesFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        std::vector<std::string> languages;
        std::optional<std::string> region;
    } cases[] = {
        {{{"LANGUAGE", "zh_CN:en_US"}, {"LANG", "en_US.UTF-8"}}, {"zh-Hans-CN", "en-US"}, "US"},
        {{{"LANG", "zh_TW.UTF-8"}}, {"zh-Hant-TW"}, "TW"},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"de-DE"}, "DE"},
        {{{"LC_MESSAGES", "fr_CA"}}, {"fr-CA"}, "CA"},
        {{{"LANG", "C.UTF-8"}}, {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (auto& c : cases) {
        Env::Override env(c.env, true);
        EXPECT_EQ(Locale::preferredLanguages(), c.languages);
        EXPECT_EQ(Locale::regionCode(), c.region);
    }
    Env::Override env({{"LANG", "en_US.UTF-8"}}, true);
    EXPECT_EQ(Locale::languageCode(), "en");
    EXPECT_EQ(Locale::currentIdentifier(), "en_US");
    Locale::Override o({"zh-Hans-CN"}, "CN");
    EXPECT_EQ(Locale::languageCode(), "zh");
    EXPECT_EQ(Locale::regionCode(), "CN");
}

TEST(Locale, IcuFormatters) {
    auto sh = *TimeZone::named("Asia/Shanghai");
    EXPECT_EQ(Locale::formatDate(kTue, "EEE HH:mm", "en_US", sh), "Tue 11:16");
    EXPECT_EQ(Locale::formatDate(kTue, "EEE HH:mm", "zh_CN", sh), "周二 11:16");
    EXPECT_EQ(Locale::formatDate(kTue, "yyyy-MM-dd", "en_US_POSIX", sh), "2026-12-15");
    EXPECT_EQ(Locale::formatDate(kTue, "MMMM", "en_US_POSIX", TimeZone::utc()), "December");
    EXPECT_EQ(Locale::relativeShort(-2 * 3600 - 5, "en_US"), "2 hr. ago");
    EXPECT_EQ(Locale::relativeShort(5 * 60, "en_US"), "in 5 min.");
    EXPECT_EQ(Locale::relativeShort(-3 * 86400, "zh-Hans_CN"), "3天前");
    EXPECT_EQ(Locale::displayName("zh-Hans", "en"), "Chinese (Simplified)");
    EXPECT_EQ(Locale::displayName("en", "zh-Hans"), "英语");
    EXPECT_EQ(Locale::formatNumber(12345.678, "en_US"), "12345.68");
    EXPECT_FALSE(Locale::formatSkeleton(kTue, "jmm", "en_US", sh).empty());
}
