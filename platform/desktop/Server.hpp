#pragma once
// desktopd's server: one World served to many clients over a Unix socket, JSON lines in both directions,
// requests handled one at a time in arrival order. Every log entry is appended to the log file as one line.
// Answers and pushes never block the loop: each client has a bounded buffer of what it has not read yet, and
// a client over the bound is dropped (one line on standard error), so one stuck reader freezes nobody else.
#include <string>

#include "platform/desktop/World.hpp"

namespace platform::desktop {

class Server {
public:
    Server(World world, std::string socketPath, std::string logPath);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    static constexpr size_t kDefaultMaxPending = 8 * 1024 * 1024;
    void setMaxPending(size_t bytes);
    // What the requests that clients have begun and not ended may hold together (a request holds at most 16 MB).
    static constexpr size_t kDefaultMaxHeld = 256 * 1024 * 1024;
    void setMaxHeld(size_t bytes);
    // Keeps a PNG of the screen as a person sees it at this path, written at most once a second after something
    // on it changed (and when the menu bar's clock moves on). It is drawn and written on a thread of its own:
    // the clients are served meanwhile.
    void setScreenFile(std::string path);

    // Binds the socket (0600, a stale socket file replaced; a socket that answers is another desktop's and is
    // refused) and opens the log (0600); false with a reason on failure.
    bool start(std::string* error);
    // Serves until stop() or a termination signal; returns the exit code.
    int run();
    void stop();

private:
    struct Impl;
    Impl* m;
};

}  // namespace platform::desktop
