#include "main/Operations/ActionOverlay.hpp"

#include "platform/base/Defaults.hpp"

namespace mv {

bool ActionOverlay::enabled() { return platform::base::Defaults::standard().boolean("actionOverlay").value_or(false); }

}  // namespace mv
