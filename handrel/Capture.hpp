#pragma once
// Window capture, the capture probe and the background pointer commands (click, scroll, move, drag), with the
// check afterwards of whether the window's pixels or its keyboard focus changed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "handrel/Elements.hpp"
#include "handrel/Keyboard.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

// The description of handrel's own failures in replies: InputFailure(message: "...").
std::string describe(const InputFailure& failure);

// Writes the picture as a PNG file whole: a temporary file beside it, written, flushed and renamed into place.
// False with a reason when the file cannot be finished; opened says whether it could be created at all.
bool writePng(const std::string& path, const platform::desktop::Image& image, bool& opened, std::string& why);

using PointerSend = std::function<std::optional<std::string>(const platform::desktop::RunningApp&, const WindowTarget&)>;
// The pointer send with the change check; "changed" is null when the window could not be photographed.
platform::base::Json background(const std::string& appArg, Point point, const PointerSend& send);
std::optional<std::string> backgroundClick(const platform::desktop::RunningApp& app, const WindowTarget& window, Point point,
                                           int64_t count, const std::string& button);
std::optional<std::string> windowImage(uint32_t window);
std::string focusSignature(int32_t pid);

platform::base::Json capture(const std::string& appArg, const std::string& path);
platform::base::Json captureProbe();

// One capture command: its reply (failures of usage and numbers end the run through fail()).
platform::base::Json captureCommand(const std::vector<std::string>& args);

}  // namespace mv
