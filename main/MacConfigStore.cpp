#include "main/MacConfigStore.hpp"

#include "main/SystemLocale.hpp"
#include "platform/base/Env.hpp"

namespace mv::MacConfigStore {
namespace {

// Counts code points, so a two-letter region written in any script counts as two characters.
size_t characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::optional<std::string> twoUpper(const std::string& s) {
    if (characters(s) != 2) return std::nullopt;
    std::string out = s;
    for (char& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::optional<std::string> macRegion() {
    if (auto v = platform::base::Env::nonEmpty("MIRRAVEL_MAC_REGION")) return twoUpper(*v);
    if (auto r = SystemLocale::region()) return twoUpper(*r);
    return std::nullopt;
}

}  // namespace mv::MacConfigStore
