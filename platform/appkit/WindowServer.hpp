#pragma once
// This application's windows on the desktop's one window server, as on a real desktop: every visible window and
// panel, status item and open menu is published to the desktop (owner, frame, level, alpha, order, title,
// sharing type, shadow, the accessibility elements it shows) and its picture is sent when it was drawn anew
// (the regions that changed, packed). The person's pointer and keys that the desktop routes to them come back
// over the desktop connection, on a reader thread of its own, and are handed to the main queue, where they go
// through the same route as the test driver's (platform/appkit/EventRoute).
//
// Publishing never holds the main thread on the socket: the main thread draws only what changed and hands it
// to a thread of its own, which keeps only the latest of each window while the desktop is slow; a desktop that
// goes away is said once in the log, and the application runs on without it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.hpp"

namespace platform::desktop {
class Desktop;
}

namespace platform::appkit {

class Window;

class WindowServer {
public:
    // The application's own, fed by the windows' changes.
    static WindowServer& shared();
    WindowServer();
    ~WindowServer();
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // Publishes this application's windows from now on. A desktop given (not owned: an in-process one of a
    // test, or a picture's own) gets everything at once, on the main thread. Without one, the desktop at
    // MIRRAVEL_DESKTOP is reached through a connection of its own, written from a thread of its own, and the
    // application takes that desktop's screens; when none is named, an in-process desktop of this server's own.
    void start(desktop::Desktop* desktop = nullptr);
    // The windows go from the desktop with the connection.
    void stop();
    bool isRunning() const;

    // Something on the screen may have changed: one commit soon on the main queue, however many ask.
    void setNeedsCommit();
    // What a window shows changed: it is drawn again at the next commit.
    void setNeedsDisplay(const Window* window);
    // Publishes what changed, now (main thread).
    void commit();
    // Waits until everything committed has reached the desktop, at most `seconds`; false when it did not.
    bool flush(double seconds = 10);
    // The whole screen as the desktop composes it, after everything committed: a PNG, or none with why.
    std::optional<std::string> screenPNG(double scale, std::string* error = nullptr);
    // The desktop went away (or refused this application): its windows are no longer shown.
    bool desktopLost() const;
    // A person is at this desktop (not a test's): an open menu waits for their choice.
    bool tracksMenus() const;

    // The desktop's number of one of our windows, while it is published.
    std::optional<uint32_t> numberOf(const Window& window) const;
    // Pictures drawn so far (each window drawn anew counts once).
    int drawings() const;
    // Of those, the ones drawn in part: only the squares around what changed.
    int partDrawings() const;
    // The person's input the desktop routed to one of our windows (a "windowEvent" entry), on the main thread.
    void handleInput(const platform::base::Json& entry);

private:
    struct Impl;
    std::shared_ptr<Impl> m;   // work posted for later holds it weakly: a server that went does nothing
};

}  // namespace platform::appkit
