#pragma once
// The words of a session's stop and evidence: why it stopped (and when it is back), what it left behind.
#include <functional>
#include <optional>
#include <string>

#include "main/Records/LocalSessionsModel.hpp"

namespace mv::VondSessionWords {

using TimeText = std::function<std::string(double seconds)>;
// The two-digit hour:minute clock in the current calendar.
std::string clockText(double seconds);

// " · ran the tests · Changed 2 files"; none without evidence or with nothing to say.
std::optional<std::string> tail(const std::optional<FrontierEvidence>& evidence);
std::optional<std::string> tail(const std::optional<FrontierEvidence>& evidence, bool zh);
// "Finished" followed by the tail; none without evidence.
std::optional<std::string> done(const std::optional<FrontierEvidence>& evidence);
std::optional<std::string> done(const std::optional<FrontierEvidence>& evidence, bool zh);
// The stop reason with its first letter upper-cased; none when the reason has no words.
std::optional<std::string> knownStop(const std::optional<FrontierStop>& stop, const TimeText& time = clockText);
std::optional<std::string> knownStop(const std::optional<FrontierStop>& stop, const TimeText& time, bool zh);
// knownStop, else "Stopped".
std::string stop(const std::optional<FrontierStop>& stop, const TimeText& time = clockText);
std::string stop(const std::optional<FrontierStop>& stop, const TimeText& time, bool zh);

}  // namespace mv::VondSessionWords
