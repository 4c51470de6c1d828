#pragma once
// The one place where the companion's handover lines are worded: the takeover when the person leaves, the length
// of an absence, a shift's counts and headline, why work stopped, the week, and her sign-off. Counts not yet
// known read "–"; clock times are two-digit hour:minute texts of the current calendar.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "main/Records/ShiftLog.hpp"

namespace mv::HandoverWords {

using HandoverStop = mv::HandoverStop;
using Clock = std::function<std::string(double)>;
// MvTime.clock in the current calendar.
std::string clock(double t);

std::string takeover(int running, std::optional<double> wake, const Clock& time = clock);
std::string span(double seconds, bool chinese);
std::string away(double seconds);
std::string done(std::optional<int64_t> count);
std::string stopped(std::optional<int64_t> count);
std::string needsYou(std::optional<int64_t> count);
std::string head(const ShiftRecord& record);
std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop, const Clock& time = clock);
// In the language of the view that draws it.
std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop, const Clock& time, bool chinese);
std::string week(int64_t aways, int64_t done, int64_t needsYou);
// `shared`: a card that leaves the Mac, whose stop is worded without its time.
std::string signoff(const ShiftRecord& record, bool shared, const Clock& time = clock);
std::optional<std::string> stoppedDetail(const ShiftRecord& record, const Clock& time = clock);

}  // namespace mv::HandoverWords
