#pragma once
// ISO-8601 times as the sync service writes them: with fractional seconds first, then without.
#include <optional>
#include <string_view>

namespace mv::ISO {

// Seconds since 1970, or none when the text is no internet date-time.
std::optional<double> parse(std::string_view text);
std::optional<double> frac(std::string_view text);   // only the form with a fraction
std::optional<double> plain(std::string_view text);  // only the form without

}  // namespace mv::ISO
