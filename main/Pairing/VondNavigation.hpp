#pragma once
// Static hooks through which views, intents and panels reach the application delegate. Each does nothing
// (stopOperation answers false) until the launch fills it.
#include <functional>
#include <string>

#include "main/Pairing/SetupNavigator.hpp"

namespace mv::VondNavigation {

extern std::function<void()> coverNow;
extern std::function<void()> capture;
extern std::function<void()> newTask;
extern std::function<void()> brief;
extern std::function<bool(const std::string& id)> stopOperation;
extern std::function<void(SetupPage)> settings;
// Back to the do-nothing hooks (tests).
void reset();

}  // namespace mv::VondNavigation
