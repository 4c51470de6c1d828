#pragma once
// The companion's local event counters, added to a diagnostics file.
#include <string>

#include "platform/base/Defaults.hpp"

namespace mv::ZuliChecks {

// Adds one to a named counter under the user default zuliChecks.
void bump(const std::string& counter, platform::base::Defaults& defaults);

// Adds vondLocalChecks (the counters under the user default zuliChecks) and zuliPackage (the pose package's
// one-line state) to the JSON object in the file, keeping its permissions. Whether it succeeded.
bool addToDiagnostics(const std::string& path, platform::base::Defaults& defaults);

}  // namespace mv::ZuliChecks
