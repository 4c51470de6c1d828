#include "platform/base/Calendar.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Text.hpp"

namespace platform::base {

struct TimeZone::Impl {
    std::string id;
    std::unique_ptr<icu::TimeZone> zone;
};

namespace {

std::shared_ptr<const TimeZone::Impl> makeImpl(std::unique_ptr<icu::TimeZone> z) {
    auto impl = std::make_shared<TimeZone::Impl>();
    icu::UnicodeString id;
    z->getID(id);
    id.toUTF8String(impl->id);
    impl->zone = std::move(z);
    return impl;
}

std::optional<std::string> zoneFromPath(const std::string& p) {
    auto at = p.find("zoneinfo/");
    if (at == std::string::npos) return std::nullopt;
    return p.substr(at + 9);
}

// Each thread keeps the last calendar it made: building one is far dearer than the sums asked of it, and
// every use sets the whole time or clears the fields first. Zones are the same when their rules are.
icu::GregorianCalendar& gregorian(const TimeZone& zone, int firstWeekday) {
    struct Kept {
        std::unique_ptr<icu::GregorianCalendar> cal;
    };
    thread_local Kept kept;
    const icu::TimeZone& want = *zone.impl().zone;
    if (!kept.cal || !(kept.cal->getTimeZone() == want)) {
        UErrorCode status = U_ZERO_ERROR;
        kept.cal = std::make_unique<icu::GregorianCalendar>(want.clone(), icu::Locale::getRoot(), status);
        kept.cal->setMinimalDaysInFirstWeek(1);
    }
    kept.cal->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
    return *kept.cal;
}

double ms(double t) { return t * 1000.0; }

}  // namespace

std::optional<TimeZone> TimeZone::named(const std::string& identifier) {
    if (identifier.empty()) return std::nullopt;
    std::unique_ptr<icu::TimeZone> z(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    if (!z || *z == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(makeImpl(std::move(z)));
}

TimeZone TimeZone::utc() { return *named("UTC"); }

TimeZone TimeZone::fixed(int secondsEastOfUTC) {
    int a = std::abs(secondsEastOfUTC);
    char buf[32];
    std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", secondsEastOfUTC < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    auto z = std::make_unique<icu::SimpleTimeZone>(secondsEastOfUTC * 1000, icu::UnicodeString::fromUTF8(buf));
    return TimeZone(makeImpl(std::move(z)));
}

TimeZone TimeZone::current() {
    if (auto tz = Env::get("TZ")) {
        std::string name = *tz;
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        if (name.empty()) return utc();
        if (name[0] == '/') name = zoneFromPath(name).value_or("");
        if (auto z = named(name)) return *z;
        return utc();
    }
    // Resolving the link walks every folder on the way; the link and the file it reaches, unchanged since
    // the last call, name the same zone.
    struct Seen {
        struct stat link{}, file{};
        std::shared_ptr<const Impl> zone;
    };
    static std::mutex mu;
    static Seen seen;
    auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };
    struct stat linkStamp{}, fileStamp{};
    bool stamped = ::lstat("/etc/localtime", &linkStamp) == 0 && S_ISLNK(linkStamp.st_mode) &&
                   ::stat("/etc/localtime", &fileStamp) == 0;
    if (stamped) {
        std::lock_guard g(mu);
        if (seen.zone && same(seen.link, linkStamp) && same(seen.file, fileStamp)) return TimeZone(seen.zone);
    }
    if (auto link = resolvePath("/etc/localtime"))
        if (auto name = zoneFromPath(*link))
            if (auto z = named(*name)) {
                if (stamped) {
                    std::lock_guard g(mu);
                    seen = {linkStamp, fileStamp, z->m_impl};
                }
                return *z;
            }
    if (auto text = readFile("/etc/timezone"))
        if (auto z = named(Text::trim(*text))) return *z;
    return utc();
}

const std::string& TimeZone::identifier() const { return m_impl->id; }

int TimeZone::offsetAt(double t) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    m_impl->zone->getOffset(ms(t), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

Calendar Calendar::current() { return Calendar(TimeZone::current(), Locale::firstWeekday()); }

Calendar::Calendar(TimeZone zone, int firstWeekday)
    : m_zone(std::move(zone)), m_firstWeekday(firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : 1) {}

Calendar::Fields Calendar::fields(double t) const {
    auto* cal = &gregorian(m_zone, m_firstWeekday);
    UErrorCode status = U_ZERO_ERROR;
    double whole = std::floor(t);
    cal->setTime(ms(whole), status);
    Fields f;
    f.year = cal->get(UCAL_EXTENDED_YEAR, status);
    f.month = cal->get(UCAL_MONTH, status) + 1;
    f.day = cal->get(UCAL_DATE, status);
    f.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    f.minute = cal->get(UCAL_MINUTE, status);
    f.second = cal->get(UCAL_SECOND, status);
    f.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    f.fraction = t - whole;
    return f;
}

double Calendar::date(const Fields& f) const {
    auto* cal = &gregorian(m_zone, m_firstWeekday);
    UErrorCode status = U_ZERO_ERROR;
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, f.year);
    cal->set(UCAL_MONTH, f.month - 1);
    cal->set(UCAL_DATE, f.day);
    cal->set(UCAL_HOUR_OF_DAY, f.hour);
    cal->set(UCAL_MINUTE, f.minute);
    cal->set(UCAL_SECOND, f.second);
    return cal->getTime(status) / 1000.0 + f.fraction;
}

double Calendar::startOfDay(double t) const {
    auto f = fields(t);
    return date({f.year, f.month, f.day, 0, 0, 0, 0});
}

bool Calendar::isSameDay(double a, double b) const {
    auto x = fields(a), y = fields(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

double Calendar::addingDays(double t, int n) const {
    auto f = fields(t);
    f.day += n;
    return date(f);
}

int Calendar::daysBetween(double a, double b) const {
    auto x = fields(a), y = fields(b);
    // Count in civil days so daylight-saving hours never matter.
    auto days = [](int yy, int m, int d) {
        int64_t y2 = yy - (m <= 2);
        int64_t era = (y2 >= 0 ? y2 : y2 - 399) / 400;
        int64_t yoe = y2 - era * 400;
        int64_t doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return static_cast<int>(days(y.year, y.month, y.day) - days(x.year, x.month, x.day));
}

Calendar::Interval Calendar::dayInterval(double t) const {
    double s = startOfDay(t);
    auto f = fields(s);
    return {s, date({f.year, f.month, f.day + 1, 0, 0, 0, 0})};
}

Calendar::Interval Calendar::weekInterval(double t) const {
    auto f = fields(t);
    int back = (f.weekday - m_firstWeekday + 7) % 7;
    double start = date({f.year, f.month, f.day - back, 0, 0, 0, 0});
    auto s = fields(start);
    return {start, date({s.year, s.month, s.day + 7, 0, 0, 0, 0})};
}

double Calendar::nextTime(double t, int hour, int minute) const {
    auto f = fields(t);
    for (int d = 0; d < 3; ++d) {
        double c = date({f.year, f.month, f.day + d, hour, minute, 0, 0});
        auto cf = fields(c);
        if (c > t && cf.hour == hour && cf.minute == minute) return c;
    }
    // The clock time falls in a daylight-saving gap on each of those days: take the moment the calendar rolls it to.
    for (int d = 0; d < 3; ++d) {
        double c = date({f.year, f.month, f.day + d, hour, minute, 0, 0});
        if (c > t) return c;
    }
    return t + 86400;
}

}  // namespace platform::base
