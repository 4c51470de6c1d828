#pragma once
// Time zones and the Gregorian calendar over ICU. Times are seconds since 1970 (UTC).
#include <memory>
#include <optional>
#include <string>

namespace platform::base {

class TimeZone {
public:
    // TZ when set (a zone name, ":name" or a zoneinfo path; empty means UTC), else the /etc/localtime link,
    // else /etc/timezone, else UTC. Read afresh on every call.
    static TimeZone current();
    static std::optional<TimeZone> named(const std::string& identifier);  // IANA names; none when unknown
    static TimeZone utc();
    static TimeZone fixed(int secondsEastOfUTC);  // identifier "GMT+0800"

    const std::string& identifier() const;
    int offsetAt(double unixSeconds) const;  // seconds east of UTC, daylight saving included
    bool operator==(const TimeZone& o) const { return identifier() == o.identifier(); }

    struct Impl;
    const Impl& impl() const { return *m_impl; }

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

class Calendar {
public:
    // The current time zone; the first weekday of the current locale's region.
    static Calendar current();
    explicit Calendar(TimeZone zone, int firstWeekday = 1);  // 1 = Sunday .. 7 = Saturday

    const TimeZone& timeZone() const { return m_zone; }
    int firstWeekday() const { return m_firstWeekday; }

    struct Fields {
        int year = 1970, month = 1, day = 1;  // month 1..12
        int hour = 0, minute = 0, second = 0;
        double fraction = 0;                  // of the second
        int weekday = 1;                      // 1 = Sunday .. 7 = Saturday (ignored by date())
    };
    Fields fields(double t) const;
    // Local fields to a time; out-of-range fields roll over (day 32 is next month).
    double date(const Fields& f) const;

    double startOfDay(double t) const;
    bool isSameDay(double a, double b) const;
    // The same local clock time n calendar days away (23 or 25 hours across a daylight-saving change).
    double addingDays(double t, int n) const;
    // Calendar days from a's day to b's day (negative when b is earlier).
    int daysBetween(double a, double b) const;
    struct Interval {
        double start = 0, end = 0;  // end is the start of the next period
    };
    Interval dayInterval(double t) const;
    Interval weekInterval(double t) const;  // beginning on firstWeekday
    // The first time strictly after t whose local clock reads hour:minute:00.
    double nextTime(double t, int hour, int minute) const;

private:
    TimeZone m_zone;
    int m_firstWeekday;
};

}  // namespace platform::base
