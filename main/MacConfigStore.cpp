#include "main/MacConfigStore.hpp"

#include "platform/base/Env.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Text.hpp"

namespace mv::MacConfigStore {
namespace {

std::optional<std::string> twoUpper(const std::string& s) {
    if (platform::base::Text::graphemeCount(s) != 2) return std::nullopt;
    return platform::base::Text::uppercase(s);
}

}  // namespace

std::optional<std::string> macRegion() {
    if (auto v = platform::base::Env::nonEmpty("MIRRAVEL_MAC_REGION")) return twoUpper(*v);
    if (auto r = platform::base::Locale::regionCode()) return twoUpper(*r);
    return std::nullopt;
}

}  // namespace mv::MacConfigStore
