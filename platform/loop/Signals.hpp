#pragma once
// Signals: sending with the errno kept, and signal sources whose handlers run on the main thread.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform::loop {

struct SignalResult {
    int error = 0;                          // 0, or errno (ESRCH: no such process, EPERM: alive but not ours)
    bool ok() const { return error == 0; }
};

// kill(pid, sig). Refuses pid <= 1 (EINVAL): 0 and -1 would reach our group or every process of the user.
SignalResult sendSignal(pid_t pid, int sig);
// Signal 0: gone only on ESRCH; EPERM means alive.
bool processExists(pid_t pid);

void ignoreSignal(int sig);
// For a process whose main thread does not serve the run loop (a one-shot command): each time one of sigs
// arrives, fn runs with its number on a thread of its own. A later handler for the same signal replaces this.
void onSignalsOnThread(const std::vector<int>& sigs, std::function<void(int)> fn);
// Ends the process the way the signal's default action would, so a waiting parent sees that signal.
[[noreturn]] void dieOfSignal(int sig);
void ignoreSigpipe();                        // done by the main run loop already

// While one exists, `sig` is caught and its handlers run on the main thread (in every mode). When the
// last source of a signal goes, its earlier disposition comes back.
class SignalSource {
public:
    SignalSource() = default;
    SignalSource(SignalSource&& o) noexcept : m_sig(o.m_sig), m_id(o.m_id) { o.m_id = 0; }
    SignalSource& operator=(SignalSource&& o) noexcept;
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;
    ~SignalSource() { cancel(); }

    static SignalSource watch(int sig, std::function<void()> fn);
    void cancel();
    bool isActive() const { return m_id != 0; }

    // Tests: deliver as if the signal had arrived (no real signal is raised).
    static void simulate(int sig);

    // From the first `sig` on, the process ends within `seconds` of real time whatever its main thread is
    // doing: a thread of its own waits that long after the signal, runs `lastWords` (on that thread; it must
    // not wait for the main thread) and ends the process with exit code 128 + sig. The handlers still run as
    // usual and normally end it first. Once per signal; needs a source of `sig` to catch it.
    static void endWithin(int sig, double seconds, std::function<void()> lastWords = {});

private:
    int m_sig = 0;
    uint64_t m_id = 0;
};

}  // namespace platform::loop
