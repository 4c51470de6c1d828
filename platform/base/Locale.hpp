#pragma once
// The user's languages and region, and locale-aware formatting over ICU.
#include <optional>
#include <string>
#include <vector>

namespace platform::base {

class TimeZone;

class Locale {
public:
    // BCP-47 tags, most preferred first: LANGUAGE (a ':' list), else LC_ALL / LC_MESSAGES / LANG.
    // "zh_CN.UTF-8" -> "zh-Hans-CN", "zh_TW" -> "zh-Hant-TW", "en_US" -> "en-US"; "C" and "POSIX" give none.
    // Empty when nothing is set. Read afresh on every call unless overridden.
    static std::vector<std::string> preferredLanguages();
    // The region of the current locale (LC_ALL / LC_MESSAGES / LANG, else the first preferred language): "US".
    static std::optional<std::string> regionCode();
    // The language of the first preferred language ("zh", "en"); "en" when none.
    static std::string languageCode();
    // ICU-style identifier of the current locale, "zh_Hans_CN", "en_US"; "en_US_POSIX" when nothing is set.
    static std::string currentIdentifier();
    // 1 = Sunday .. 7 = Saturday, from the current region (ICU data).
    static int firstWeekday();

    // While alive, preferredLanguages (and so languageCode) answer these; region too when given.
    class Override {
    public:
        explicit Override(std::vector<std::string> languages, std::optional<std::string> region = std::nullopt);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;
    };

    // Converts "zh_CN.UTF-8@x" style locale names to BCP-47 tags ("zh-Hans-CN"); none for "C"/"POSIX"/empty.
    static std::optional<std::string> tagFromPosix(const std::string& name);

    // The name of a language in the language of inLocale, in ICU's words: ("zh-Hans", "en") -> "Chinese (Simplified)".
    static std::string displayName(const std::string& languageTag, const std::string& inLocale);

    // ICU date pattern ("EEE HH:mm", "MM-dd", "yyyy-MM-dd", "MMM d, HH:mm") in a locale and zone.
    static std::string formatDate(double t, const std::string& pattern, const std::string& locale, const TimeZone& zone);
    enum class Style { none, shortStyle, medium, longStyle, full };
    static std::string formatDate(double t, Style date, Style time, const std::string& locale, const TimeZone& zone);
    // A pattern best fitting a skeleton ("jmm" gives "h:mm a" in en_US, "HH:mm" in zh_CN).
    static std::string formatSkeleton(double t, const std::string& skeleton, const std::string& locale,
                                      const TimeZone& zone);
    // Relative time in the largest whole unit, short words: "2 hr. ago", "in 5 min.", "3天前".
    static std::string relativeShort(double offsetSeconds, const std::string& locale);
    // A number in the locale's digits without grouping, with at most maxFraction digits.
    static std::string formatNumber(double v, const std::string& locale, int maxFraction = 2);
};

}  // namespace platform::base
