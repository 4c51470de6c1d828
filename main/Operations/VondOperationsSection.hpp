#pragma once
// The operations of this Mac in the float; the run that was started outside the console.
#include <optional>

#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"

namespace mv::VondOperationsSection {

// The console's running run with a runner process id, unless the inbox runner has its own active operation.
std::optional<RunState> externalRun(const ConsoleModel& model, const InboxRunner& inbox);

}  // namespace mv::VondOperationsSection
