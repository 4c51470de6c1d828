#pragma once
// Writing replies and ending the run. Every reply of every command goes through emit().
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/JsonFwd.hpp"

namespace mv {

// Ends the run with an exit code; caught by the frame, which returns the code from main.
struct HandrelExit {
    int code = 0;
};

// Work that must happen before the process ends on any path (the clipboard and focus restores, focus held by
// the capture service): registered while it is owed, run once by whichever exit comes first.
uint64_t addExitCleanup(std::function<void()> fn);
// Runs the cleanup now (when it is still owed) and forgets it.
void runExitCleanup(uint64_t id);
// Forgets it without running it.
void dropExitCleanup(uint64_t id);

// Owes fn until the scope ends; the scope's end or an earlier exit runs it, never both.
class ExitCleanup {
public:
    explicit ExitCleanup(std::function<void()> fn) : m_id(addExitCleanup(std::move(fn))) {}
    ~ExitCleanup() { runExitCleanup(m_id); }
    // No longer owed (what it would undo never happened).
    void dismiss() { dropExitCleanup(m_id); }
    ExitCleanup(const ExitCleanup&) = delete;
    ExitCleanup& operator=(const ExitCleanup&) = delete;

private:
    uint64_t m_id;
};

// Writes the value as one line in a single write; no two writers interleave. An ok reply after input was
// withheld from the lock screen is replaced by the withheld-input failure and ends the run with 1; one written
// once a signal is ending the run is replaced by the interrupted failure: a command cut short never succeeded.
void emit(const platform::base::Json& value);
// The same for a reply already written by the reply writer (without its line feed); ok tells whether it says
// "ok": true.
void emitEncoded(std::string line, bool ok);
// Writes {"error": message, "ok": false} and ends the run with exit code 1. Safe from any thread: the frame's
// own thread unwinds to the frame; any other thread runs the owed cleanups and ends the process itself.
[[noreturn]] void fail(std::string_view message);
[[noreturn]] void endRun(int code);
// A terminate, interrupt or hang-up signal: the owed cleanups run, then the process dies of the signal.
// Until then no further input goes out (inputHeldForExit).
[[noreturn]] void endBySignal(int sig);
bool inputHeldForExit();
// What goes out on the command's behalf (input, focus and key-window records, the pasteboard's clear and write)
// passes this gate: once a signal is ending the run nothing more goes out, and what was already on its way has
// finished before the restores begin. Runs fn under the gate and answers true, or answers false untouched.
bool throughInputGate(const std::function<void()>& fn);
// The gate itself, for work that must be atomic with it (noting a key as held as it goes down).
std::recursive_mutex& inputGate();
// Called by the frame as it returns: an exit already under way on another thread finishes first.
void awaitOtherExit();

}  // namespace mv
