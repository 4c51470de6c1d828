#include "main/Sync/ISO.hpp"

#include "platform/base/Date.hpp"

namespace mv::ISO {

std::optional<double> frac(std::string_view text) { return platform::base::parseISOWithFraction(text); }
std::optional<double> plain(std::string_view text) { return platform::base::parseISOWithoutFraction(text); }

std::optional<double> parse(std::string_view text) {
    if (auto t = frac(text)) return t;
    return plain(text);
}

}  // namespace mv::ISO
