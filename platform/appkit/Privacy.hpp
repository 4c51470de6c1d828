#pragma once
// The system's privacy grants of this process: the queries that never prompt, and the reset tool.
#include <optional>
#include <string>

namespace platform::appkit::Privacy {

// Accessibility trust of this process, asked without prompting; false when the desktop cannot be reached.
bool accessibilityTrusted();
// The Screen Recording pre-flight of this process; false when the desktop cannot be reached.
bool screenCapturePreflight();
// The same, none while the desktop cannot be read (unknown, which is no "off").
std::optional<bool> accessibilityTrustedIfRead();
std::optional<bool> screenCapturePreflightIfRead();
// Clears one service ("Accessibility" or "ScreenCapture") for a bundle, as the system's reset tool does.
// None when done, else what went wrong. Blocking: call it off the main thread.
std::optional<std::string> reset(const std::string& service, const std::string& bundleId);

}  // namespace platform::appkit::Privacy
