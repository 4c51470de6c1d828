#pragma once
// The clock of the three update steps (check, download, install) and the one small record each step reports
// to the sync service when it ends. The install's start also lives in the user defaults, so the first launch
// after an update can tell whether it took effect.
#include <map>
#include <optional>
#include <string>

#include "platform/base/Error.hpp"
#include "platform/base/Json.hpp"

namespace platform::base {
class Defaults;
}

namespace mv {

struct VondUpdateSignals {
    enum class Step { check, download, install };
    static std::string text(Step s);

    std::map<Step, double> started;   // seconds since 1970; a report consumes its step's start

    // The report of a step that had started (and forgets its start); none otherwise.
    std::optional<platform::base::Json> finish(Step step, const std::string& outcome, const std::optional<std::string>& code,
                                               double at, const std::optional<std::string>& ver);
    // The install report of the first launch after an install was begun (or after an update).
    static std::optional<platform::base::Json> afterLaunch(bool updated, platform::base::Defaults& defaults, double now,
                                                           const std::optional<std::string>& ver);
    // "<domain>:<code>", the domain kept to 40 ASCII letters, digits, '.', '_' and '-' ("error" when none is left).
    static std::string code(const platform::base::Error& error);
    static std::optional<std::string> version(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
    // Sends the record through "vond-call vondSignal <json>": up to three tries, 20 s apart; then dropped.
    static void handOver(const platform::base::Json& record);
};

inline constexpr const char* kInstallStartedKey = "updatesInstallStartedAt";

}  // namespace mv
