#pragma once
// The private window-server and process-manager functions, bound by name at first use. Any of them may be
// absent; every caller has a path for that.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/desktop/Desktop.hpp"

namespace mv::Sky {

bool bound(std::string_view name);
// Forgets what was bound, so a test's next desktop is asked again.
void forgetBindings();

// Each answers the call's status, or none when the function is absent.
std::optional<int> frontProcess(uint64_t& psn);
std::optional<int> processPID(uint64_t psn, int32_t& pid);
std::optional<int> processForPid(int32_t pid, uint64_t& psn);
std::optional<int> postRecord(uint64_t psn, const std::array<uint8_t, 248>& record);
std::optional<int> axGetWindow(const platform::desktop::AXElement& element, uint32_t& window);

// The 248-byte window-focus record: focus given (true) or taken away (false).
std::array<uint8_t, 248> focusRecord(uint32_t window, bool focus);
// Posts the focus record for the window to the process, then pauses 40 ms; false when it was not posted.
bool focus(int32_t pid, uint32_t window, bool on);
// The two key-window records (which = 1 or 2).
std::array<uint8_t, 248> keyRecord(uint32_t window, int which);
// Makes the window the process's key window without raising it; true at once when it already is.
bool makeKey(int32_t pid, uint32_t window);
// The window-server window of an accessibility window, or none.
std::optional<uint32_t> windowID(const platform::desktop::AXElement& element);

}  // namespace mv::Sky
