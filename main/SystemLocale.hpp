#pragma once
// The system's language and region as this application reads them (a thin seam over the platform's locale).
#include <optional>
#include <string>
#include <vector>

namespace mv::SystemLocale {

// The preferred languages, most preferred first (language codes such as "zh-Hans-CN", "en_GB").
std::vector<std::string> preferredLanguages();
// The current locale's region identifier ("US"), when it has one.
std::optional<std::string> region();
// A short-units relative wording of an offset from now (negative = in the past) for a locale such as "en_US"
// or "zh-Hans_CN": the largest whole unit, "5 min. ago", "in 2 hr.", "3分钟前".
std::string relativeShort(double offsetSeconds, const std::string& locale);

}  // namespace mv::SystemLocale
