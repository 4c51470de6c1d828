#pragma once
// One operation that runs, or ran, in the background for the person, as a row: which run, which session and
// host, its state word, status line and detail, whether it still runs, and its times.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/State/StateKind.hpp"

namespace mv {

struct VondBackground {
    std::string id;                            // the run identifier
    std::optional<std::string> kind;           // "send", "new", "fork", "settings" or another
    std::optional<std::string> askId;          // the board task it came from
    std::vector<std::string> requestIds;
    std::optional<std::string> sessionKey;     // mirror key of the session it concerns
    std::optional<std::string> session;        // that session's title
    std::string host = "Agent";                // display label of the agent host
    StateKind state = StateKind::run;
    std::string line;                          // the status line
    std::optional<std::string> detail;
    bool running = false;                      // unfinished and heard from within 120 s
    std::optional<double> updatedAt;           // seconds since 1970
    std::optional<double> heartbeatAt;
    std::optional<double> lastEventAt;
    std::optional<std::string> newSessionKey;  // agent host id, ":" and the created session's id
    bool readOnly = false;
    bool operator==(const VondBackground&) const = default;

    // session (when set) and line, joined with " · ".
    std::string stepLine() const;
    // host, session (when set) and line, joined with " · ".
    std::string text() const;
};

}  // namespace mv
