#include "platform/loop/Signals.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

SignalResult sendSignal(pid_t pid, int sig) {
    if (pid <= 1) return {EINVAL};
    if (::kill(pid, sig) == 0) return {0};
    return {errno};
}

bool processExists(pid_t pid) {
    auto r = sendSignal(pid, 0);
    return r.ok() || r.error == EPERM;
}

void ignoreSignal(int sig) { std::signal(sig, SIG_IGN); }
void ignoreSigpipe() { ignoreSignal(SIGPIPE); }

namespace {

int g_threadPipe[2] = {-1, -1};

extern "C" void onSignalForThread(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t r = ::write(g_threadPipe[1], &b, 1);
    (void)r;
    errno = saved;
}

}  // namespace

void onSignalsOnThread(const std::vector<int>& sigs, std::function<void(int)> fn) {
    if (g_threadPipe[0] < 0 && ::pipe2(g_threadPipe, O_CLOEXEC) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = onSignalForThread;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : sigs) sigaction(sig, &sa, nullptr);
    std::thread([fn = std::move(fn)] {
        for (;;) {
            unsigned char b = 0;
            ssize_t n = ::read(g_threadPipe[0], &b, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            fn(b);
        }
    }).detach();
}

void dieOfSignal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

namespace {

// A handler writes the signal number into a pipe; the main run loop reads it. This works whatever
// threads exist, and a child started meanwhile gets default dispositions back from exec.
int g_pipe[2] = {-1, -1};
// The signals that end the process in time, and the pipe their watchdog thread waits on.
std::atomic<uint64_t> g_deadlineSignals{0};
int g_deadlinePipe[2] = {-1, -1};

extern "C" void onSignal(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t r = ::write(g_pipe[1], &b, 1);
    if (sig < 64 && (g_deadlineSignals.load() & (uint64_t(1) << sig)) && g_deadlinePipe[1] >= 0)
        r = ::write(g_deadlinePipe[1], &b, 1);
    (void)r;
    errno = saved;
}

struct Registry {
    std::map<int, std::map<uint64_t, std::shared_ptr<std::function<void()>>>> handlers;
    std::map<int, struct sigaction> previous;
    uint64_t nextId = 1;
    FdWatch watch;

    void ensurePipe() {
        if (g_pipe[0] >= 0) return;
        if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        for (int& fd : g_pipe) {
            if (fd <= 2) {
                int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
                close(fd);
                fd = high;
                fcntl(fd, F_SETFL, O_NONBLOCK);
            }
        }
        watch = RunLoop::main().watchFd(g_pipe[0], EPOLLIN, [this](uint32_t) {
            unsigned char buf[64];
            ssize_t n;
            while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0)
                for (ssize_t i = 0; i < n; ++i) deliver(buf[i]);
        });
    }

    void deliver(int sig) {
        auto it = handlers.find(sig);
        if (it == handlers.end()) return;
        std::vector<std::shared_ptr<std::function<void()>>> fns;
        for (auto& [id, fn] : it->second) fns.push_back(fn);
        for (auto& fn : fns)
            if (*fn) (*fn)();
    }
};

Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

SignalSource& SignalSource::operator=(SignalSource&& o) noexcept {
    if (this != &o) {
        cancel();
        m_sig = o.m_sig;
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

SignalSource SignalSource::watch(int sig, std::function<void()> fn) {
    auto& r = registry();
    r.ensurePipe();
    SignalSource s;
    s.m_sig = sig;
    s.m_id = r.nextId++;
    auto& forSig = r.handlers[sig];
    if (forSig.empty()) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        struct sigaction old {};
        sigaction(sig, &sa, &old);
        r.previous[sig] = old;
    }
    forSig[s.m_id] = std::make_shared<std::function<void()>>(std::move(fn));
    return s;
}

void SignalSource::cancel() {
    if (!m_id) return;
    auto& r = registry();
    auto it = r.handlers.find(m_sig);
    if (it != r.handlers.end()) {
        it->second.erase(m_id);
        if (it->second.empty()) {
            r.handlers.erase(it);
            auto prev = r.previous.find(m_sig);
            if (prev != r.previous.end()) {
                sigaction(m_sig, &prev->second, nullptr);
                r.previous.erase(prev);
            }
        }
    }
    m_id = 0;
}

void SignalSource::simulate(int sig) { registry().deliver(sig); }

void SignalSource::endWithin(int sig, double seconds, std::function<void()> lastWords) {
    if (sig <= 0 || sig >= 64) return;
    static std::mutex mu;
    std::lock_guard lock(mu);
    if (g_deadlineSignals.load() & (uint64_t(1) << sig)) return;
    if (g_deadlinePipe[0] < 0) {
        if (pipe2(g_deadlinePipe, O_CLOEXEC) != 0) return;
        for (int& fd : g_deadlinePipe) {
            if (fd <= 2) {
                int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
                close(fd);
                fd = high;
            }
        }
        fcntl(g_deadlinePipe[1], F_SETFL, O_NONBLOCK);   // never block a handler
    }
    struct Deadline { double seconds; std::function<void()> lastWords; };
    static auto* deadlines = new std::map<int, Deadline>();
    (*deadlines)[sig] = Deadline{seconds, std::move(lastWords)};
    g_deadlineSignals.fetch_or(uint64_t(1) << sig);
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            unsigned char b = 0;
            for (;;) {
                ssize_t n = ::read(g_deadlinePipe[0], &b, 1);
                if (n == 1) break;
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            Deadline d;
            {
                std::lock_guard lock(mu);
                d = (*deadlines)[b];
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(d.seconds));
            if (d.lastWords) d.lastWords();
            ::_exit(128 + b);
        }).detach();
    });
}

}  // namespace platform::loop
