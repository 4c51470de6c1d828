#include "platform/base/Locale.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/base/Calendar.hpp"
#include "platform/base/Env.hpp"

namespace platform::base {

namespace {

std::mutex g_localeMutex;
std::optional<std::vector<std::string>> g_languages;
std::optional<std::string> g_region;

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string::npos) j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::optional<std::string> localeVariable() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (auto v = Env::nonEmpty(name)) return *v;
    return std::nullopt;
}

icu::Locale icuLocale(const std::string& tagOrId) {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = tagOrId;
    for (auto& c : tag)
        if (c == '_') c = '-';
    icu::Locale l = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || l.isBogus()) return icu::Locale::getRoot();
    return l;
}

icu::TimeZone* icuZone(const TimeZone& z) {
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(z.identifier()));
}

std::string utf8(const icu::UnicodeString& u) {
    std::string s;
    u.toUTF8String(s);
    return s;
}

icu::DateFormat::EStyle icuStyle(Locale::Style s) {
    switch (s) {
        case Locale::Style::none: return icu::DateFormat::kNone;
        case Locale::Style::shortStyle: return icu::DateFormat::kShort;
        case Locale::Style::medium: return icu::DateFormat::kMedium;
        case Locale::Style::longStyle: return icu::DateFormat::kLong;
        case Locale::Style::full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

std::optional<std::string> Locale::tagFromPosix(const std::string& raw) {
    std::string name = raw.substr(0, raw.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    for (auto& c : name)
        if (c == '_') c = '-';
    auto parts = split(name, '-');
    std::string lang = parts[0];
    for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang.empty()) return std::nullopt;
    std::string script, region;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4 && script.empty()) script = parts[i];
        else if ((parts[i].size() == 2 || parts[i].size() == 3) && region.empty()) region = parts[i];
    }
    for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!script.empty()) {
        script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script[0])));
        for (size_t i = 1; i < script.size(); ++i)
            script[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(script[i])));
    }
    if (lang == "zh" && script.empty())
        script = (region == "TW" || region == "HK" || region == "MO") ? "Hant" : "Hans";
    std::string tag = lang;
    if (!script.empty()) tag += "-" + script;
    if (!region.empty()) tag += "-" + region;
    return tag;
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        std::lock_guard g(g_localeMutex);
        if (g_languages) return *g_languages;
    }
    std::vector<std::string> out;
    auto add = [&](const std::string& n) {
        if (auto t = tagFromPosix(n))
            if (std::find(out.begin(), out.end(), *t) == out.end()) out.push_back(*t);
    };
    if (auto list = Env::nonEmpty("LANGUAGE"))
        for (auto& n : split(*list, ':')) add(n);
    if (out.empty())
        if (auto v = localeVariable()) add(*v);
    return out;
}

std::optional<std::string> Locale::regionCode() {
    {
        std::lock_guard g(g_localeMutex);
        if (g_region) return *g_region;
    }
    std::optional<std::string> tag;
    if (auto v = localeVariable()) tag = tagFromPosix(*v);
    if (!tag) {
        auto langs = preferredLanguages();
        if (!langs.empty()) tag = langs[0];
    }
    if (!tag) return std::nullopt;
    auto parts = split(*tag, '-');
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 || parts[i].size() == 3) return parts[i];
    return std::nullopt;
}

std::string Locale::languageCode() {
    auto langs = preferredLanguages();
    if (langs.empty()) return "en";
    return split(langs[0], '-')[0];
}

std::string Locale::currentIdentifier() {
    std::optional<std::string> tag;
    if (auto v = localeVariable()) tag = tagFromPosix(*v);
    if (!tag) {
        auto langs = preferredLanguages();
        if (!langs.empty()) tag = langs[0];
    }
    if (!tag) return "en_US_POSIX";
    auto region = regionCode();
    std::string id = icuLocale(*tag).getName();
    if (region && id.find('_') == std::string::npos) id += "_" + *region;
    return id;
}

int Locale::firstWeekday() {
    // A region's week does not change while we run; an ICU calendar is costly to make for one answer.
    static std::mutex mu;
    static std::map<std::string, int> byRegion;
    std::string region = regionCode().value_or("US");
    {
        std::lock_guard g(mu);
        if (auto it = byRegion.find(region); it != byRegion.end()) return it->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale l = icuLocale("und-" + region);
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(l, status));
    int day = 1;
    if (!U_FAILURE(status) && cal) day = static_cast<int>(cal->getFirstDayOfWeek(status));
    std::lock_guard g(mu);
    if (byRegion.size() < 256) byRegion.emplace(region, day);
    return day;
}

Locale::Override::Override(std::vector<std::string> languages, std::optional<std::string> region) {
    std::lock_guard g(g_localeMutex);
    g_languages = std::move(languages);
    g_region = std::move(region);
}

Locale::Override::~Override() {
    std::lock_guard g(g_localeMutex);
    g_languages.reset();
    g_region.reset();
}

std::string Locale::displayName(const std::string& languageTag, const std::string& inLocale) {
    icu::UnicodeString out;
    icuLocale(languageTag).getDisplayName(icuLocale(inLocale), out);
    return utf8(out);
}

std::string Locale::formatDate(double t, const std::string& pattern, const std::string& locale, const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat f(icu::UnicodeString::fromUTF8(pattern), icuLocale(locale), status);
    if (U_FAILURE(status)) return {};
    f.adoptTimeZone(icuZone(zone));
    icu::UnicodeString out;
    f.format(t * 1000.0, out);
    return utf8(out);
}

std::string Locale::formatDate(double t, Style date, Style time, const std::string& locale, const TimeZone& zone) {
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icuLocale(locale)));
    if (!f) return {};
    f->adoptTimeZone(icuZone(zone));
    icu::UnicodeString out;
    f->format(t * 1000.0, out);
    return utf8(out);
}

std::string Locale::formatSkeleton(double t, const std::string& skeleton, const std::string& locale,
                                   const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto loc = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status)) return {};
    auto pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return {};
    return formatDate(t, utf8(pattern), locale, zone);
}

std::string Locale::relativeShort(double offsetSeconds, const std::string& locale) {
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    } units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
        {1, UDAT_REL_UNIT_SECOND},
    };
    double a = std::fabs(offsetSeconds);
    const Unit* chosen = &units[6];
    for (auto& u : units)
        if (a >= u.seconds) {
            chosen = &u;
            break;
        }
    double n = std::trunc(a / chosen->seconds);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter f(icuLocale(locale), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    f.formatNumeric(offsetSeconds < 0 ? -n : n, chosen->unit, out, status);
    return U_FAILURE(status) ? std::string() : utf8(out);
}

std::string Locale::formatNumber(double v, const std::string& locale, int maxFraction) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !f) return {};
    f->setGroupingUsed(false);
    f->setMaximumFractionDigits(maxFraction);
    icu::UnicodeString out;
    f->format(v, out);
    return utf8(out);
}

}  // namespace platform::base
