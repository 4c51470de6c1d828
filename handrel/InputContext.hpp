#pragma once
// The checks before handrel touches another application: the capture service is alive, the login session
// takes input, the foreground process is known, and the window the person types into is inside the window
// scope. Also the application lookup, the scope match, the posting rule and held background focus.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/Desktop.hpp"

namespace mv {

void requireCaptureAlive();
void checkInputContext(const std::vector<std::string>& args);
bool sessionUsable();
// A flag of the session dictionary (true/false, or the number-backed 0/1); none when the key is missing. A value
// of any other type is a garbled session: DesktopUnavailable, the lost desktop's error.
std::optional<bool> sessionFlag(const platform::base::Json& dict, const char* key);
std::optional<int32_t> foregroundPID();
bool inputFocusHeld(int32_t pid);
void releaseInputFocus(int32_t pid, bool all = false);
// Releases every hold as with all = true (the capture service's exit).
void releaseAllInputFocus();

std::optional<platform::desktop::RunningApp> runningApp(const std::string& name);
bool inScope(const std::optional<std::string>& title);
bool axWindowInScope(const platform::desktop::AXElement& window);
bool isTextInput(const platform::desktop::AXElement& element);

// Posts one input event by the posting rule; false when it was skipped.
bool postInputEvent(platform::desktop::InputEvent event, platform::desktop::PostRoute route, int32_t pid);

// The focus-release command.
void focusReleaseCommand(const std::vector<std::string>& args);

}  // namespace mv
