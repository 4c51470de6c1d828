#pragma once
// The operating-system version the system's version tests read. On Linux it is a setting:
// MIRRAVEL_OS_VERSION ("26", "14.2", "15.1.1"), else 26.0; tests may also set it directly.
#include <optional>
#include <string>

namespace platform::base {

struct OsVersion {
    int major = 26, minor = 0, patch = 0;

    static OsVersion current();
    // Tests: a fixed version until reset with nullopt.
    static void setForTesting(std::optional<OsVersion> v);
    static std::optional<OsVersion> parse(const std::string& text);

    bool atLeast(int maj, int min = 0, int pat = 0) const;
    std::string toString() const;  // "26.0.0"
    bool operator==(const OsVersion&) const = default;
};

}  // namespace platform::base
