#pragma once
// The companion's words for a shift: the takeover line when the person leaves, the headline on return.
#include <optional>
#include <string>

#include "main/Return/HandoverModel.hpp"

namespace mv::HandoverWords {

std::string takeover(int running, std::optional<double> wake);
std::string head(const ShiftRecord& shift);

}  // namespace mv::HandoverWords
