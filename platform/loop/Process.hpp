#pragma once
// Child processes: posix_spawn with an exact argv, environment and working folder. Every descriptor of
// ours is close-on-exec and the child closes everything above 2, so a long-lived child never holds the
// pipes of another. Output is drained concurrently; termination arrives on the main thread.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::loop {

enum class StdinMode {
    null,             // /dev/null
    pipe,             // a pipe kept open (writeStdin / closeStdin), never closed by us until destruction
    pipeWriteClose,   // stdinData written, then closed
};

enum class OutputMode {
    pipe,             // read by us (onStdout / onStderr, or collected by run())
    null,             // /dev/null
    fd,               // an open descriptor of the caller (e.g. a log file opened for append)
    toStdout,         // stderr only: the same destination as stdout (one shared pipe or fd)
    inherit,          // our own descriptor 1 or 2
};

struct ProcessOptions {
    std::string executable;                   // a path; no search, no shell
    std::vector<std::string> args;            // argv[1..]
    std::map<std::string, std::string> env;   // exactly the child's environment; nothing is inherited
    std::string cwd;                          // empty = ours
    std::optional<std::string> argv0;         // default: executable
    StdinMode stdinMode = StdinMode::null;
    std::string stdinData;
    OutputMode stdoutMode = OutputMode::pipe;
    OutputMode stderrMode = OutputMode::pipe;
    int stdoutFd = -1;                        // for OutputMode::fd; stays the caller's
    int stderrFd = -1;
    bool newSession = false;                  // setsid: no terminal signals from our group
    double timeLimit = 0;                     // > 0: SIGKILL after this long, in total (clock for start() and
                                              // OneShot, real for run())
    // Collected output (run(), OneShot): > 0 keeps at most this many bytes of each stream. Past it the rest is
    // drained and dropped and the stream is over the cap; standard output over it ends the child, since
    // its answer is lost anyway.
    size_t outputCap = 0;
    bool ownGroup = false;                    // the child leads a process group of its own, and every end
                                              // we give it (time limit, cap, cancel, quit) reaches the group
    double termGrace = 0;                     // OneShot: > 0, at the time limit SIGTERM first, SIGKILL this
                                              // long after
};

struct Termination {
    bool signaled = false;
    int code = 0;                             // exit code, or the signal number
    int status() const { return signaled ? -code : code; }   // signals negated: -9, -2
    bool operator==(const Termination&) const = default;
};

struct ProcessResult {
    int status = -1;                          // exit code, or -signal; -1 with launchError = could not launch
    Termination termination;                  // how it ended, signal and code apart (when launched)
    std::string out;
    std::string err;
    std::string launchError;
    bool timedOut = false;
    bool outOverCap = false;                  // standard output passed outputCap: no answer
    bool errOverCap = false;                  // error output passed it: `err` holds its first outputCap bytes
    bool launched() const { return launchError.empty(); }
};

class Process {
public:
    Process();
    ~Process();                               // a running child keeps running and is reaped when it ends
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Handlers run on the main thread. A pipe handler gets an empty chunk at end of file and is then
    // dropped. onExit comes after the output that was readable when the child ended.
    void onStdout(std::function<void(std::string_view chunk)> fn);
    void onStderr(std::function<void(std::string_view chunk)> fn);
    void onExit(std::function<void(Termination)> fn);
    // Before start(), in place of onStdout: the output is read on a thread of its own, so a busy main
    // thread never stops the pipe draining; fn runs on that thread, chunk by chunk, an empty chunk at the
    // end. It keeps reading until the pipe ends, whether or not this handle is kept. onExit still comes
    // after the output that was readable when the child ended has been through fn.
    void onStdoutInBackground(std::function<void(std::string_view chunk)> fn);

    bool start(const ProcessOptions& options);   // main thread; false = could not launch (launchError())
    const std::string& launchError() const;

    pid_t pid() const;
    bool isRunning() const;
    std::optional<Termination> termination() const;

    bool interrupt() { return signal(2); }      // SIGINT
    bool terminate() { return signal(15); }     // SIGTERM
    bool kill() { return signal(9); }           // SIGKILL
    bool signal(int sig);                       // through the pidfd, so never a recycled pid

    // StdinMode::pipe: queued and written as the pipe takes it (never SIGPIPE; a closed reader drops it).
    bool writeStdin(std::string_view bytes);
    void closeStdin();

    // Main thread: serves the run loop until the child has ended (or the real time-out passes).
    bool waitUntilExit(double realTimeoutSeconds = 3600);

    // Synchronous: launches, drains both pipes concurrently while the child runs, waits for it, and
    // returns what was read by the time it ended (a grandchild that holds a pipe open delays nothing).
    // For worker threads.
    static ProcessResult run(const ProcessOptions& options);

    struct State;

private:
    std::shared_ptr<State> m;
};

// A child that answers once (a command, a script): started on the main thread, both pipes read as they
// come on a thread of its own (each up to outputCap), its answer taken when it ends from what was read by
// then, so a grandchild that keeps a pipe open never holds or loses it. timeLimit is total, on the run
// loop's clock. Every one still running is ended with its process group by endAll() on quit.
class OneShot {
public:
    using Done = std::function<void(ProcessResult)>;
    // Main thread. `done` runs on the main thread, never before start returns, also for a launch failure
    // (launchError set). The returned call ends the child at once (its group with ownGroup) and drops
    // `done`.
    static std::function<void()> start(const ProcessOptions& options, Done done);
    // Main thread: every running one is sent SIGTERM, and SIGKILL after `grace` seconds of real time if it
    // has not ended by then; no `done` runs after this.
    static void endAll(double grace = 1.0);
    // Any thread, at once: every one-shot child still unreaped gets SIGKILL (its group with ownGroup). For a
    // process that must end now and cannot wait for its main thread.
    static void killAllNow();
    static size_t running();                  // main thread: started and not yet delivered or ended
};

// Cuts a byte stream at LF. Lines come out without the LF; a CR before it is kept (the caller decides).
// A line longer than maxLine is skipped whole (counted in droppedLines), however the chunks fall.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string_view line)> onLine, size_t maxLine = 64u << 20)
        : m_onLine(std::move(onLine)), m_max(maxLine) {}
    void feed(std::string_view chunk);
    // End of stream: the unterminated rest, if any (not delivered as a line).
    std::string finish();
    const std::string& pending() const { return m_buf; }
    size_t droppedLines() const { return m_dropped; }   // lines longer than maxLine, skipped whole
    size_t maxLine() const { return m_max; }

private:
    std::function<void(std::string_view)> m_onLine;
    std::string m_buf;
    size_t m_max;
    size_t m_dropped = 0;
    bool m_skipping = false;
};
using JsonLinesReader = LineSplitter;

namespace testing {
// While one exists, children start as on a kernel without pidfd: their end is found by polling.
struct WithoutPidfd {
    WithoutPidfd();
    ~WithoutPidfd();
    WithoutPidfd(const WithoutPidfd&) = delete;
    WithoutPidfd& operator=(const WithoutPidfd&) = delete;
};
}  // namespace testing

}  // namespace platform::loop
