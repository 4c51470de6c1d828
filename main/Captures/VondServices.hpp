#pragma once
// The Services-menu provider: text sent from other applications becomes a capture.
#include <functional>
#include <string>

#include "main/Captures/VondCaptureModel.hpp"

namespace mv::VondServices {

// Registers the provider with the capture model and the line that tells the person what happened.
void registerProvider(VondCaptureModel& capture, std::function<void(const std::string& line)> say);
// Whether the provider is registered (and its feedback line, for tests).
bool registered();
void sayForTesting(const std::string& line);

}  // namespace mv::VondServices
