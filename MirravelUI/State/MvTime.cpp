#include "MirravelUI/State/MvTime.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/loop/Clock.hpp"

namespace mv {

namespace {

// Positive when `date` lies on an earlier calendar day than `now`.
int dayDistance(double date, double now, const MvCalendar& calendar) { return calendar.daysBetween(date, now); }

std::string weekdayName(double date, const MvCalendar& calendar, MvLanguage language) {
    static constexpr const char* en[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* zh[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    int i = std::clamp(calendar.fields(date).weekday, 1, 7) - 1;
    return language.pick(zh[i], en[i]);
}

std::string num(int64_t n) { return std::to_string(n); }

}  // namespace

namespace MvTime {

double currentMoment() { return platform::loop::Clock::current().now(); }

std::string clock(double date, const MvCalendar& calendar) {
    auto f = calendar.fields(date);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", f.hour, f.minute);
    return buf;
}
std::string clock(double date) { return clock(date, MvCalendar::current()); }

std::string day(double date, double now, const MvCalendar& calendar, MvLanguage language) {
    int d = dayDistance(date, now, calendar);
    if (d == 0) return language.pick("今天", "Today");
    if (d == 1) return language.pick("昨天", "Yesterday");
    if (d >= 2 && d <= 6) return weekdayName(date, calendar, language);
    auto f = calendar.fields(date);
    bool sameYear = f.year == calendar.fields(now).year;
    if (language == MvLanguage::zh) {
        std::string md = num(f.month) + "月" + num(f.day) + "日";
        return sameYear ? md : num(f.year) + "年" + md;
    }
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string md = std::string(months[std::clamp(f.month - 1, 0, 11)]) + " " + num(f.day);
    return sameYear ? md : md + ", " + num(f.year);
}
std::string day(double date, double now) { return day(date, now, MvCalendar::current(), MvLanguage::current()); }
std::string day(double date) { return day(date, currentMoment()); }

std::string ago(double date, double now, const MvCalendar& calendar, MvLanguage language) {
    // The day test comes first: two minutes before midnight, read just after it, is yesterday.
    int d = dayDistance(date, now, calendar);
    if (d == 1) return language.pick("昨天 ", "Yesterday ") + clock(date, calendar);
    if (d >= 2) return day(date, now, calendar, language);
    double s = now - date;
    if (s < 60) return language.pick("刚刚", "Just now");
    if (s < 3600) {
        auto n = num(static_cast<int64_t>(s / 60));
        return language.pick(n + " 分钟前", n + " min ago");
    }
    if (s < 21600) {
        auto n = num(static_cast<int64_t>(s / 3600));
        return language.pick(n + " 小时前", n + " hr ago");
    }
    return d == 0 ? clock(date, calendar) : day(date, now, calendar, language);
}
std::string ago(double date, double now) { return ago(date, now, MvCalendar::current(), MvLanguage::current()); }
std::string ago(double date) { return ago(date, currentMoment()); }

std::string elapsedClock(double since, double now) {
    double raw = now - since;
    int64_t t = std::isfinite(raw) ? static_cast<int64_t>(std::trunc(std::clamp(raw, -1e15, 1e15))) : 0;
    int64_t s = std::max<int64_t>(t, 0);
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s % 3600 / 60),
                      static_cast<long long>(s % 60));
    return buf;
}
std::string elapsedClock(double since) { return elapsedClock(since, currentMoment()); }

int dayKey(double date, const MvCalendar& calendar) {
    auto f = calendar.fields(date);
    return f.year * 10000 + f.month * 100 + f.day;
}
int dayKey(double date) { return dayKey(date, MvCalendar::current()); }

}  // namespace MvTime

namespace Elapsed {

std::string words(double since, double now, MvLanguage language) {
    double raw = (now - since) / 60;
    int64_t m = std::isfinite(raw) ? static_cast<int64_t>(std::trunc(std::clamp(raw, -1e15, 1e15))) : 0;
    if (m < 1) m = 1;
    if (m < 60) return language.pick("已进行 " + num(m) + " 分钟", "Running for " + num(m) + " min");
    if (m < 1440) {
        int64_t h = m / 60, r = m % 60;
        if (r > 0)
            return language.pick("已进行 " + num(h) + " 小时 " + num(r) + " 分钟",
                                 "Running for " + num(h) + " hr " + num(r) + " min");
        return language.pick("已进行 " + num(h) + " 小时", "Running for " + num(h) + " hr");
    }
    int64_t d = m / 1440;
    if (language == MvLanguage::zh) return "已进行 " + num(d) + " 天";
    return m <= 2879 ? "Running for 1 day" : "Running for " + num(d) + " days";
}
std::string words(double since, double now) { return words(since, now, MvLanguage::current()); }
std::string words(double since) { return words(since, MvTime::currentMoment()); }

}  // namespace Elapsed

}  // namespace mv
