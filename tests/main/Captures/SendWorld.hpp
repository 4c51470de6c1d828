#pragma once
// A world for typing into sessions: a private support directory, the manual clock, a session list, and the inbox
// runner's part played by the test (it writes the result file of a request).
#include <optional>
#include <string>
#include <vector>

#include "main/Records/LocalSessionsModel.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv::testkit {

struct SendWorld {
    SendWorld();
    ~SendWorld();

    static FrontierSession session(const std::string& id, const std::string& agent, const std::string& surface,
                                   const std::string& state = "running");
    // Publishes the list, written `ageSeconds` before now.
    void list(std::vector<FrontierSession> sessions, double ageSeconds = 0);
    // The request files in the inbox (not the hidden temporaries), by name.
    std::vector<std::string> requests() const;
    platform::base::Json request(const std::string& id) const;
    void result(const std::string& id, const platform::base::Json& outcome) const;
    void resultBytes(const std::string& id, const std::string& bytes) const;
    // Serves the main run loop until `done` holds (false after 30 s of real time).
    static bool waitFor(const std::function<bool()>& done, double seconds = 30);

    PeerWorld peers;
    platform::loop::ManualClock clock;
    LocalSessionsModel sessions;
};

}  // namespace mv::testkit
