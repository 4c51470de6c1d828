#pragma once
// What the return detectors keep across the application's restarts: the general absence in progress
// (run/return-presence.json) and the Build-return rule's inputs of one Wild or Sleep period
// (run/build-return-presence.json). Times in both files are seconds since 1 January 2001 UTC.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct ReturnPresence {
    std::optional<std::string> modeKey;
    std::optional<double> pendingSince;   // seconds since 1970 in memory
    std::optional<double> lastInput;
    bool coveredDuringAbsence = false;
    std::optional<std::string> restoredKey;
    bool operator==(const ReturnPresence&) const = default;

    platform::base::Json encode() const;
    static std::optional<ReturnPresence> decode(const platform::base::Json& value);
};

struct BuildReturnPresence {
    std::optional<std::string> modeKey;
    std::optional<std::string> suppressedKey;
    std::optional<std::string> firedKey;
    std::vector<double> inputs;           // oldest first, seconds since 1970 in memory
    bool wasAbsent = false;
    bool operator==(const BuildReturnPresence&) const = default;

    // The Build-return rule: "unlock", "local_message", "input" or none; at most once per mode key and absence.
    std::optional<std::string> observe(double now, const std::string& mode, const std::optional<std::string>& since,
                                       bool unlocked, bool input, bool localMessage, bool blocked, bool absent);

    platform::base::Json encode() const;
    static std::optional<BuildReturnPresence> decode(const platform::base::Json& value);
};

// "<mode>:<since>" (since empty when absent): one mode period.
std::string modeKeyOf(const std::string& mode, const std::optional<std::string>& since);

}  // namespace mv
