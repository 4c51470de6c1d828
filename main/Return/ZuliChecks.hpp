#pragma once
// Six local event counters that show whether the handover and the share cards are used. They live only in this
// Mac's user defaults (zuliChecks) and leave it only inside a diagnostics file the person exports by hand.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform::base {
class Defaults;
}

namespace mv::ZuliChecks {

enum class Name { handoverShown, handoverGoToSession, floatRowAfterReturn, cardMade, cardShared, cardSaved };
inline constexpr std::array<Name, 6> allCases{Name::handoverShown, Name::handoverGoToSession, Name::floatRowAfterReturn,
                                              Name::cardMade, Name::cardShared, Name::cardSaved};
// The counter's key in the defaults and in the export ("handover_shown" ...).
std::string_view key(Name name);

inline constexpr const char* kDefaultsKey = "zuliChecks";

// Adds 1 to the counter; a damaged stored value starts the counting afresh.
void bump(Name name, platform::base::Defaults& defaults);
// The six counters, 0 for one never bumped; other stored keys are left out.
std::map<std::string, int64_t> snapshot(platform::base::Defaults& defaults);

// The companion package's one-line state for a package folder (the vault's line; tests may replace it).
std::function<std::string(const std::string& folder)>& packageLine();

// A diagnostics file the person may be told to send: a regular file with no other name, not a link, whose
// folder is the support folder or one below it.
bool acceptableFile(const std::string& file);

// Adds vondLocalChecks and zuliPackage to the JSON object of a diagnostics file the sync service wrote, keeping
// its permissions (0600 when they cannot be read). Only a regular file inside the support folder is rewritten;
// any other path is refused. Every refusal and failure is logged. Whether the file was rewritten.
bool addToDiagnostics(const std::string& file, platform::base::Defaults& defaults);

// The same in two halves, so a large file is rewritten off the main thread: what is added, gathered where the
// defaults and the package are looked at, and the rewrite itself, on any thread.
struct DiagnosticsAdditions {
    std::map<std::string, int64_t> checks;
    std::string package, keys;
};
DiagnosticsAdditions diagnosticsAdditions(platform::base::Defaults& defaults);
bool addToDiagnostics(const std::string& file, const DiagnosticsAdditions& additions);

}  // namespace mv::ZuliChecks
