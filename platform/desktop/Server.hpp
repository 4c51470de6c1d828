#pragma once
// desktopd's server: one World served to many clients over a Unix socket, JSON lines in both directions,
// requests handled one at a time in arrival order. Every log entry is appended to the log file as one line.
#include <string>

#include "platform/desktop/World.hpp"

namespace platform::desktop {

class Server {
public:
    Server(World world, std::string socketPath, std::string logPath);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the socket (0600, a stale socket file replaced) and opens the log; false with a reason on failure.
    bool start(std::string* error);
    // Serves until stop() or a termination signal; returns the exit code.
    int run();
    void stop();

private:
    struct Impl;
    Impl* m;
};

}  // namespace platform::desktop
