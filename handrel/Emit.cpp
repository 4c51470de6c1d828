#include "handrel/Emit.hpp"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "handrel/HandrelState.hpp"
#include "handrel/ReplyJson.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Signals.hpp"

namespace mv {

using platform::base::Json;

namespace {

std::mutex g_outputMutex;
std::atomic<bool> g_signalled{false};

struct Cleanups {
    std::mutex mutex;
    std::condition_variable done;
    uint64_t next = 0;
    int running = 0;   // taken from the list and still running, on any thread
    std::vector<std::pair<uint64_t, std::function<void()>>> owed;
};
thread_local int t_running = 0;   // of those, the ones this thread runs

Cleanups& cleanups() {
    static Cleanups* c = new Cleanups;  // never destroyed: an exit on another thread may still use it
    return *c;
}
// Runs one cleanup taken from the list, counted as running until it returns or throws.
void runTaken(std::function<void()>& fn) {
    struct Count {
        Count() { ++t_running; }
        ~Count() {
            --t_running;
            std::lock_guard lock(cleanups().mutex);
            --cleanups().running;
            cleanups().done.notify_all();
        }
    } count;
    fn();
}
std::mutex& exitMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Runs every owed cleanup, the latest first; a desktop gone by now cannot fail the exit. One that another thread
// took as its scope ended is waited for (a few seconds at most): the process must not end in the middle of it.
void runAllCleanups() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(cleanups().mutex);
            if (cleanups().owed.empty()) {
                cleanups().done.wait_for(lock, std::chrono::seconds(5),
                                         [] { return cleanups().running <= t_running || !cleanups().owed.empty(); });
                if (cleanups().owed.empty()) return;
            }
            fn = std::move(cleanups().owed.back().second);
            cleanups().owed.pop_back();
            ++cleanups().running;
        }
        try {
            runTaken(fn);
        } catch (...) {
        }
    }
}

}  // namespace

uint64_t addExitCleanup(std::function<void()> fn) {
    std::lock_guard lock(cleanups().mutex);
    uint64_t id = ++cleanups().next;
    cleanups().owed.emplace_back(id, std::move(fn));
    return id;
}

void runExitCleanup(uint64_t id) {
    std::function<void()> fn;
    {
        std::lock_guard lock(cleanups().mutex);
        auto& owed = cleanups().owed;
        for (auto it = owed.begin(); it != owed.end(); ++it) {
            if (it->first == id) {
                fn = std::move(it->second);
                owed.erase(it);
                ++cleanups().running;
                break;
            }
        }
    }
    if (fn) runTaken(fn);
}

void dropExitCleanup(uint64_t id) {
    std::lock_guard lock(cleanups().mutex);
    auto& owed = cleanups().owed;
    owed.erase(std::remove_if(owed.begin(), owed.end(), [&](const auto& e) { return e.first == id; }), owed.end());
}

void emit(const Json& value) {
    bool ok = value.is_object() && value.contains("ok") && value["ok"] == true;
    emitEncoded(ok && handrelState().droppedWhileLocked ? std::string() : encodeReply(value), ok);
}

void emitEncoded(std::string line, bool ok) {
    auto& st = handrelState();
    bool replaced = false, lost = false;
    if (ok && g_signalled.load()) {
        line = encodeReply(Json{{"error", "the command was cut short by a signal; what it had changed was given back"},
                                {"ok", false}});
        replaced = true;
    } else if (st.droppedWhileLocked && ok) {
        line = encodeReply(Json{{"error", "the screen locked; input was withheld from the lock screen"},
                                {"locked", true},
                                {"ok", false}});
        replaced = true;
    }
    line += '\n';
    {
        // One write for the whole line keeps a reader from ever seeing half of it; the lock keeps the
        // capture service's writers from interleaving theirs.
        std::lock_guard lock(g_outputMutex);
        size_t off = 0;
        while (off < line.size()) {
            ssize_t n = ::write(st.outputFd, line.data() + off, line.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                lost = n < 0 && errno == EPIPE;
                break;
            }
            off += static_cast<size_t>(n);
        }
    }
    if (replaced || (lost && st.endWhenOutputLost)) endRun(1);
}

void fail(std::string_view message) {
    emit(Json{{"ok", false}, {"error", std::string(message)}});
    endRun(1);
}

void endRun(int code) {
    runAllCleanups();
    auto frame = handrelState().frameThread;
    if (frame == std::thread::id() || std::this_thread::get_id() == frame) throw HandrelExit{code};
    // Another thread ends the process itself, once: a second thread that gets here waits for the end.
    exitMutex().lock();
    ::_exit(code);
}

std::recursive_mutex& inputGate() {
    static auto* m = new std::recursive_mutex;  // the exit on another thread may still use it
    return *m;
}

bool throughInputGate(const std::function<void()>& fn) {
    std::lock_guard lock(inputGate());
    if (g_signalled.load()) return false;
    fn();
    return true;
}

void endBySignal(int sig) {
    {
        // Whatever is on its way out finishes first; after this nothing more passes the gate.
        std::lock_guard lock(inputGate());
        g_signalled = true;
    }
    exitMutex().lock();
    runAllCleanups();
    platform::loop::dieOfSignal(sig);
}

bool inputHeldForExit() { return g_signalled.load(); }

void awaitOtherExit() { exitMutex().lock(); }

}  // namespace mv
