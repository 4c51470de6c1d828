#pragma once
// The companion's words for a shift: the takeover line when the person leaves, the headline on return.
#include <functional>
#include <optional>
#include <string>

#include "main/Return/HandoverModel.hpp"

namespace mv::HandoverWords {

std::string takeover(int running, std::optional<double> wake);
std::string head(const ShiftRecord& shift);

// Why a session stopped, as handed over: a reason word and when it is back.
struct HandoverStop {
    std::optional<std::string> reason;
    std::optional<double> until;   // seconds since 1970
};
// The phrase of a known reason ("usage limit reached, back at 14:00", "signed out" ...), lower-case in English;
// none without a stop, a reason or a known one.
std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop,
                                      const std::function<std::string(double)>& time);
// In the language of the view that draws it.
std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop,
                                      const std::function<std::string(double)>& time, bool zh);

}  // namespace mv::HandoverWords
