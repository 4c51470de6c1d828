#pragma once
// Sample sessions for the previews of the float, its rows and its command bar: one in every state.
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"

namespace mv::SessionSamples {

// Running (with a start and a step), waiting, stopped on a usage limit, ended with evidence, and a second
// running session in another folder; the newest first, relative to nowMs.
std::vector<FrontierSession> everyState(double nowMs, bool chinese);

}  // namespace mv::SessionSamples
