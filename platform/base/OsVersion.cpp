#include "platform/base/OsVersion.hpp"

#include <mutex>
#include <tuple>

#include "platform/base/Env.hpp"
#include "platform/base/Text.hpp"

namespace platform::base {

namespace {
std::mutex g_osVersionMutex;
std::optional<OsVersion> g_fixed;
}  // namespace

std::optional<OsVersion> OsVersion::parse(const std::string& text) {
    OsVersion v{0, 0, 0};
    int* fields[] = {&v.major, &v.minor, &v.patch};
    size_t i = 0, k = 0;
    while (k < 3) {
        size_t j = text.find('.', i);
        auto part = Text::parseInt32(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (!part || *part < 0) return std::nullopt;
        *fields[k++] = *part;
        if (j == std::string::npos) return v;
        i = j + 1;
    }
    return std::nullopt;
}

OsVersion OsVersion::current() {
    {
        std::lock_guard g(g_osVersionMutex);
        if (g_fixed) return *g_fixed;
    }
    if (auto t = Env::nonEmpty("MIRRAVEL_OS_VERSION"))
        if (auto v = parse(*t)) return *v;
    return OsVersion{};
}

void OsVersion::setForTesting(std::optional<OsVersion> v) {
    std::lock_guard g(g_osVersionMutex);
    g_fixed = v;
}

bool OsVersion::atLeast(int maj, int min, int pat) const {
    return std::tie(major, minor, patch) >= std::tie(maj, min, pat);
}

std::string OsVersion::toString() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

}  // namespace platform::base
