#pragma once
// The agent sessions on this Mac as the sync service lists them in run/frontier.json, and how one is brought
// forward in its host. One instance per process; main thread only. The list is read only when asked (poll).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Sync/StatusFileReading.hpp"
#include "platform/base/JsonFwd.hpp"

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct FrontierStop {
    std::optional<std::string> reason;
    std::optional<double> until;    // ms since 1970
    bool operator==(const FrontierStop&) const = default;
};

struct FrontierEvidence {
    std::optional<std::string> tests;   // "passed", "failed", "not_run"
    std::optional<int64_t> files;       // changed files
    bool operator==(const FrontierEvidence&) const = default;
};

struct FrontierSession {
    std::string id;                 // the session's key in the list
    std::string agent;              // host id: "claude", "claude-code", "codex", "cursor" ...
    std::string state;              // "running", "waiting", "stopped", "ended", or as read
    std::string title;
    double lastActiveMs = 0;        // ms since 1970
    std::vector<FrontierSession> children;
    std::string nativeId;           // the host's own id (Codex thread, Cursor chat, live-page id)
    std::string surface;            // "cli", "desktop", "desktop-code", "ide", "agents", "subagent", "exec" ...
    std::string revision;
    std::optional<std::string> appId;
    std::optional<std::string> cwd;
    std::optional<std::string> reason;
    std::optional<std::string> step;
    std::optional<std::string> activity;
    std::optional<std::string> currentStep;
    std::optional<std::string> currentAsk;
    std::optional<std::string> model;
    std::optional<double> started;
    std::optional<double> since;    // ms since 1970
    std::optional<double> duration;
    std::optional<FrontierStop> stop;
    std::optional<FrontierEvidence> evidence;
    bool operator==(const FrontierSession&) const = default;
};

struct FrontierTask {
    enum class State { proposed, open, taken, waiting, done, dropped };
    struct Worker {
        std::optional<std::string> host;
        std::optional<std::string> label;
        bool operator==(const Worker&) const = default;
    };
    std::string id;
    std::string source;
    std::string title;
    std::optional<State> state;     // a word outside the six reads as none
    std::optional<double> stateChangedAt;
    std::string session;
    std::string sessionTitle;
    std::string agent;
    std::optional<std::string> cwd;
    std::string revision;
    std::optional<int64_t> n;
    std::optional<std::string> askId;
    std::optional<std::string> subtaskId;
    std::optional<std::string> note;
    std::optional<Worker> worker;
    std::optional<double> updatedAt;
    bool operator==(const FrontierTask&) const = default;
};

struct FrontierSnapshot {
    double at = 0;                  // ms since 1970, when the service wrote the list
    std::vector<FrontierSession> sessions;
    std::vector<FrontierTask> tasks;
    std::string contentStatus;
    std::optional<double> contentAt;
    std::vector<std::string> sourceErrors;
    bool operator==(const FrontierSnapshot&) const = default;
};

class LocalSessionsModel final : public platform::observe::ObservableObject {
public:
    using Snapshot = FrontierSnapshot;

    LocalSessionsModel();

    platform::observe::Published<std::optional<FrontierSnapshot>> snapshot{this};
    platform::observe::Published<double> now{this, 0};   // seconds since 1970 of the last poll
    platform::observe::Published<std::optional<std::string>> message{this};
    platform::observe::Published<bool> retryable{this, false};
    platform::observe::Published<std::optional<std::string>> note{this};

    // A failure line: a text also clears the note and then calls onFailure; none changes nothing else.
    void setMessage(std::optional<std::string> text);

    // Looks at run/frontier.json now: read only when the file is another one than at the last look, parsed on a
    // worker when large (the list before stands meanwhile), decoded and published only when what it holds changed.
    // A file that does not decode is not tried again until it changes.
    void poll();
    int polls = 0;
    bool reading() const { return m_file.parsing(); }
    // The most read of the file: a list of the sessions on this Mac.
    static constexpr int64_t kMaxFileBytes = 4 << 20;
    // No list, or a list more than 120,000 ms older than the last poll.
    bool stale() const;
    // A session's shown state: "unknown" for a "running" session of a stale list.
    std::string stateOf(const FrontierSession& session) const;
    // The snapshot's own list (valid until the snapshot changes): views read it on every redraw.
    const std::vector<FrontierSession>& sessions() const {
        static const std::vector<FrontierSession> none;
        return snapshot.get() ? snapshot.get()->sessions : none;
    }
    // Each top-level session followed by its direct children, in file order.
    std::vector<FrontierSession> flattened() const;

    // Strict decode of the file's text; none when any required key is missing or of the wrong type.
    static std::optional<FrontierSnapshot> decode(const std::string& text);
    static std::optional<FrontierSnapshot> decode(const platform::base::Json& file);

    // Starts bringing the session forward in its host; returns at once.
    void open(const std::string& sessionId);
    // Brings the session forward; done(true) when it came forward (or its page opened), else false with
    // `message` set. Main thread.
    void openConfirmed(const std::string& sessionId, std::function<void(bool)> done);
    // "This task has no session to open on this Mac yet."
    void nothingToOpen();

    std::function<void()> onFailure = [] {};
    // The session the last open(_:) asked for (the retry repeats it); read with the message it goes with.
    std::optional<std::string> lastOpened;

    // The URL a session's host is asked to open, or none when its id cannot go into one safely.
    static std::optional<std::string> codexURL(const std::string& nativeId);
    static std::optional<std::string> claudeURL(const std::string& appId);
    static bool safeId(const std::string& id);   // ^[A-Za-z0-9_-]{1,128}$

    // The terminal and editor applications whose windows may hold a session, and Cursor's own.
    static const std::vector<std::string>& terminalBundles();
    static const std::vector<std::string>& cursorBundles();

private:
    void openTerminal(const FrontierSession& s, std::function<void(bool)> done);
    void openCursor(const FrontierSession& s, std::function<void(bool)> done);
    void openLivePage(const std::string& id, std::function<void(bool)> done);
    StatusFileReading m_file{kMaxFileBytes};
    uint64_t m_taken = 0;                                  // the reading of it last decoded
    std::shared_ptr<const platform::base::Json> m_shown;   // what the published snapshot came from
};

}  // namespace mv
