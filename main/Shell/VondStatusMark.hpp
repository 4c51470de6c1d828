#pragma once
// Words for the status item: the running count, the latest beat of a session and the hover line.
#include <optional>
#include <string>
#include <vector>

namespace mv::VondStatusMark {

// A session as the status mark reads it: its agent (host) id, its state word as the sessions model gives it
// (already "unknown" for a "running" session of a stale list) and its last activity in ms since 1970.
struct Session {
    std::string agent;
    std::string state;
    double lastActiveMs = 0;
};

int running(const std::vector<Session>& sessions);
std::optional<std::string> latestBeat(const std::vector<Session>& sessions, double nowMs);
std::string hoverLine(int running, std::optional<int> waiting, const std::optional<std::string>& beat,
                      const std::optional<std::string>& operation, const std::optional<std::string>& pending,
                      const std::optional<std::string>& problem);

// The display label of an agent host id.
std::string hostLabel(const std::string& agent);

}  // namespace mv::VondStatusMark
