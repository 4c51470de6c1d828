#pragma once
// Words for the status item: the running count, the latest beat of a session and the hover line.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"

namespace mv::VondStatusMark {

// A session's state word as the callers see it: the sessions model's, which is "unknown" for a "running"
// session of a stale list, so such a session is neither counted as running nor a beat.
using StateFn = std::function<std::string(const FrontierSession&)>;
// The state function of a sessions model.
StateFn stateOf(const LocalSessionsModel& model);

int running(const std::vector<FrontierSession>& sessions, const StateFn& state);
// The most recent session that asked, stopped or finished less than ten minutes before now.
std::optional<std::string> latestBeat(const std::vector<FrontierSession>& sessions, const StateFn& state, double nowMs);
std::string hoverLine(int running, std::optional<int> waiting, const std::optional<std::string>& beat,
                      const std::optional<std::string>& operation, const std::optional<std::string>& pending,
                      const std::optional<std::string>& problem);

}  // namespace mv::VondStatusMark
