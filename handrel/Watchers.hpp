#pragma once
// The commands that deal with the person at the keyboard: the input watch, the immediate lock, the lock guard's
// cover and keep-awake. Time is the desktop's: event stamps, the grace and the countdown follow its clock.
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace mv {

// The cover's texts.
std::string guardTitle(bool operating, bool face, bool chinese, const std::string& name);
std::string guardHint(long secondsLeft, bool chinese);  // secondsLeft < 1: the lock text
std::string guardFooter(bool chinese);
bool guardChineseFromEnvironment();

void watchInputCommand(const std::vector<std::string>& args);
void lockNowCommand();
void keepAwakeCommand();
void lockGuardCommand();

}  // namespace mv
