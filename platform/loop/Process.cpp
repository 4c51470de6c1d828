#include "platform/loop/Process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"

extern char** environ;

namespace platform::loop {

namespace {

// Our descriptors never sit on 0..2, so a dup2 in the child always really copies (and so clears
// close-on-exec) and a closed standard stream of ours is never mistaken for a pipe.
int lift(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return high;
}

bool makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fds[0] = lift(fds[0]);
    fds[1] = lift(fds[1]);
    return fds[0] >= 0 && fds[1] >= 0;
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void setNonBlocking(int fd) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

Termination fromStatus(int status) {
    if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

struct Spawned {
    pid_t pid = -1;
    int pidfd = -1;
    int in = -1;    // our write end
    int out = -1;   // our read ends
    int err = -1;
    std::string error;
};

std::atomic<bool> withoutPidfd{false};

Spawned spawnChild(const ProcessOptions& o) {
    static std::once_flag sigpipeOnce;
    std::call_once(sigpipeOnce, [] { std::signal(SIGPIPE, SIG_IGN); });   // a reader gone is EPIPE, not death
    Spawned s;
    if (o.executable.empty()) {
        s.error = "no executable";
        return s;
    }
    int inP[2] = {-1, -1}, outP[2] = {-1, -1}, errP[2] = {-1, -1};
    auto fail = [&](const std::string& what) {
        for (int* p : {inP, outP, errP}) { closeFd(p[0]); closeFd(p[1]); }
        s.error = what + ": " + std::strerror(errno);
        return s;
    };
    bool stdinPipe = o.stdinMode != StdinMode::null;
    if (stdinPipe && !makePipe(inP)) return fail("pipe");
    if (o.stdoutMode == OutputMode::pipe && !makePipe(outP)) return fail("pipe");
    if (o.stderrMode == OutputMode::pipe && !makePipe(errP)) return fail("pipe");
    if (o.stdoutMode == OutputMode::fd && o.stdoutFd < 0) { errno = EBADF; return fail("stdout descriptor"); }
    if (o.stderrMode == OutputMode::fd && o.stderrFd < 0) { errno = EBADF; return fail("stderr descriptor"); }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinPipe) posix_spawn_file_actions_adddup2(&fa, inP[0], 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);

    switch (o.stdoutMode) {
        case OutputMode::pipe: posix_spawn_file_actions_adddup2(&fa, outP[1], 1); break;
        case OutputMode::fd: posix_spawn_file_actions_adddup2(&fa, o.stdoutFd, 1); break;
        case OutputMode::inherit: break;
        case OutputMode::null:
        case OutputMode::toStdout: posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0); break;
    }
    switch (o.stderrMode) {
        case OutputMode::pipe: posix_spawn_file_actions_adddup2(&fa, errP[1], 2); break;
        case OutputMode::fd: posix_spawn_file_actions_adddup2(&fa, o.stderrFd, 2); break;
        case OutputMode::toStdout: posix_spawn_file_actions_adddup2(&fa, 1, 2); break;
        case OutputMode::inherit: break;
        case OutputMode::null: posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0); break;
    }
    // Nothing of ours beyond 0..2 reaches the child, close-on-exec or not (close_range in the child).
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);   // our ignored SIGPIPE must not reach the child
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (o.newSession) flags |= POSIX_SPAWN_SETSID;   // a session leader leads its group too
    else if (o.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    std::vector<std::string> argStore;
    argStore.push_back(o.argv0.value_or(o.executable));
    for (auto& a : o.args) argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (auto& [k, v] : o.env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, o.executable.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return fail(o.executable);
    }
    s.pid = pid;
    s.pidfd = withoutPidfd ? -1 : int(syscall(SYS_pidfd_open, pid, 0));
    if (s.pidfd >= 0) {
        s.pidfd = lift(s.pidfd);
        fcntl(s.pidfd, F_SETFD, FD_CLOEXEC);
    }
    closeFd(inP[0]);
    closeFd(outP[1]);
    closeFd(errP[1]);
    s.in = inP[1];
    s.out = outP[0];
    s.err = errP[0];
    return s;
}

int sendTo(int pidfd, pid_t pid, int sig) {
    if (pidfd >= 0) return int(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
    return ::kill(pid, sig);
}

}  // namespace

// Standard output read on a thread of its own, so a busy main thread never stops the pipe draining. It
// owns the descriptor and the handler until the end of the stream, whatever becomes of the Process.
class BackgroundReader : public std::enable_shared_from_this<BackgroundReader> {
public:
    BackgroundReader(int fd, std::function<void(std::string_view)> fn) : m_fd(fd), m_fn(std::move(fn)) {
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake >= 0) m_wake = lift(m_wake);
        setNonBlocking(m_fd);
    }
    ~BackgroundReader() {
        closeFd(m_fd);
        closeFd(m_wake);
    }
    void start() {
        std::thread([self = shared_from_this()] { self->loop(); }).detach();
    }
    // Main thread: `then` runs on the main queue after every line that is readable now has been handed on
    // (at once when the stream has already ended).
    void afterReadable(std::function<void()> then) {
        {
            std::lock_guard lock(m_mu);
            if (!m_ended) {
                m_after.push_back(std::move(then));
                uint64_t one = 1;
                ssize_t r = ::write(m_wake, &one, sizeof one);
                (void)r;
                return;
            }
        }
        RunLoop::main().post(std::move(then));
    }

private:
    void loop() {
        for (;;) {
            pollfd pf[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            int r = ::poll(pf, m_wake >= 0 ? 2 : 1, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) break;
            const bool asked = m_wake >= 0 && pf[1].revents;
            if (asked) {
                uint64_t v;
                while (::read(m_wake, &v, sizeof v) > 0) {}
            }
            if ((pf[0].revents || asked) && !readAvailable()) break;
            if (asked) flushAfter();
        }
        if (auto fn = std::move(m_fn)) fn(std::string_view());   // the end, then nothing more
        m_fn = nullptr;
        {
            std::lock_guard lock(m_mu);
            m_ended = true;
        }
        flushAfter();
    }
    // False at the end of the stream.
    bool readAvailable() {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                if (m_fn) m_fn(std::string_view(buf, size_t(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && errno == EAGAIN;
        }
    }
    void flushAfter() {
        std::vector<std::function<void()>> after;
        {
            std::lock_guard lock(m_mu);
            after.swap(m_after);
        }
        for (auto& fn : after) RunLoop::main().post(std::move(fn));
    }

    int m_fd;
    int m_wake = -1;
    std::function<void(std::string_view)> m_fn;
    std::mutex m_mu;
    std::vector<std::function<void()>> m_after;
    bool m_ended = false;
};

struct Process::State : std::enable_shared_from_this<Process::State> {
    Spawned sp;
    bool started = false;
    bool running = false;
    std::optional<Termination> term;
    std::string launchError;
    std::function<void(std::string_view)> onOut, onErr;
    std::function<void(Termination)> onExit;
    std::function<void(std::string_view)> onOutBackground;
    std::shared_ptr<BackgroundReader> outReader;
    FdWatch outWatch, errWatch, inWatch, exitWatch;
    std::string inBuf;
    bool closeInWhenDrained = false;
    Timer limit;
    Timer exitPoll;
    bool orphaned = false;

    // From the watch, a few chunks a turn: a child that writes as fast as we read never holds the loop (the
    // watch calls again next turn). At its end, everything that is there.
    void readPipe(int& fd, FdWatch& watch, std::function<void(std::string_view)>& fn, int chunksLeft = -1) {
        char buf[65536];
        for (;; --chunksLeft) {
            if (fd < 0 || chunksLeft == 0) return;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                if (fn) {
                    auto copy = fn;
                    copy(std::string_view(buf, size_t(n)));
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            // End of file (or a broken pipe): the handler hears an empty chunk, then is dropped.
            watch.cancel();
            closeFd(fd);
            auto last = std::move(fn);
            fn = nullptr;
            if (last) last(std::string_view());
            release();
            return;
        }
    }

    void writeIn() {
        while (!inBuf.empty() && sp.in >= 0) {
            ssize_t n = ::write(sp.in, inBuf.data(), inBuf.size());
            if (n > 0) { inBuf.erase(0, size_t(n)); continue; }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                if (!inWatch.isActive()) {
                    auto weak = weak_from_this();
                    inWatch = RunLoop::main().watchFd(sp.in, EPOLLOUT, [weak](uint32_t) {
                        if (auto s = weak.lock()) s->writeIn();
                    });
                }
                return;
            }
            // EPIPE: the child does not read; what is left is dropped.
            inBuf.clear();
            closeIn();
            return;
        }
        inWatch.cancel();
        if (inBuf.empty() && closeInWhenDrained) closeIn();
    }

    void closeIn() {
        inWatch.cancel();
        closeFd(sp.in);
    }

    void exited() {
        int status = 0;
        pid_t r;
        do r = waitpid(sp.pid, &status, WNOHANG); while (r < 0 && errno == EINTR);
        if (r == 0) return;   // not yet (spurious)
        exitWatch.cancel();
        closeFd(sp.pidfd);
        limit.invalidate();
        exitPoll.invalidate();
        running = false;
        term = r == sp.pid ? fromStatus(status) : Termination{false, 255};
        auto keep = shared_from_this();
        // What the child wrote before it ended comes first.
        readPipe(sp.out, outWatch, onOut);
        readPipe(sp.err, errWatch, onErr);
        if (outReader) {
            auto reader = std::move(outReader);
            reader->afterReadable([keep] { keep->reportExit(); });
            return;
        }
        reportExit();
    }

    void reportExit() {
        if (auto fn = std::move(onExit)) {
            onExit = nullptr;
            fn(*term);
        }
        release();
    }

    void release() {
        if (orphaned && !running && sp.out < 0 && sp.err < 0) {
            orphaned = false;
            orphans().erase(shared_from_this());
        }
    }

    // Abandoned children's states, kept until the child is reaped and its pipes have ended.
    static std::set<std::shared_ptr<State>>& orphans() {
        static auto* set = new std::set<std::shared_ptr<State>>();
        return *set;
    }

    void watchAll() {
        auto weak = weak_from_this();
        if (sp.out >= 0 && onOutBackground) {
            outReader = std::make_shared<BackgroundReader>(sp.out, std::move(onOutBackground));
            onOutBackground = nullptr;
            sp.out = -1;   // the reader's now
            outReader->start();
        }
        if (sp.out >= 0) {
            setNonBlocking(sp.out);
            outWatch = RunLoop::main().watchFd(sp.out, EPOLLIN, [weak](uint32_t) {
                if (auto s = weak.lock()) s->readPipe(s->sp.out, s->outWatch, s->onOut, 16);
            });
        }
        if (sp.err >= 0) {
            setNonBlocking(sp.err);
            errWatch = RunLoop::main().watchFd(sp.err, EPOLLIN, [weak](uint32_t) {
                if (auto s = weak.lock()) s->readPipe(s->sp.err, s->errWatch, s->onErr, 16);
            });
        }
        if (sp.in >= 0) setNonBlocking(sp.in);
        if (sp.pidfd >= 0) {
            exitWatch = RunLoop::main().watchFd(sp.pidfd, EPOLLIN, [weak](uint32_t) {
                if (auto s = weak.lock()) s->exited();
            });
        }
    }
};

Process::Process() : m(std::make_shared<State>()) {}

Process::~Process() {
    m->onOut = nullptr;
    m->onErr = nullptr;
    m->onExit = nullptr;
    if (m->running || m->sp.out >= 0 || m->sp.err >= 0) {
        // Our side of stdin goes now, as a dropped handle would; output is drained and the child reaped.
        m->inBuf.clear();
        m->closeIn();
        m->orphaned = true;
        State::orphans().insert(m);
    }
}

void Process::onStdout(std::function<void(std::string_view)> fn) { m->onOut = std::move(fn); }
void Process::onStdoutInBackground(std::function<void(std::string_view)> fn) {
    m->onOutBackground = std::move(fn);
    m->onOut = nullptr;
}
void Process::onStderr(std::function<void(std::string_view)> fn) { m->onErr = std::move(fn); }
void Process::onExit(std::function<void(Termination)> fn) { m->onExit = std::move(fn); }

bool Process::start(const ProcessOptions& o) {
    if (m->started) {
        m->launchError = "already started";
        return false;
    }
    m->started = true;
    m->sp = spawnChild(o);
    if (m->sp.pid < 0) {
        m->launchError = m->sp.error.empty() ? "could not launch" : m->sp.error;
        return false;
    }
    m->running = true;
    m->watchAll();
    if (o.stdinMode == StdinMode::pipeWriteClose) {
        m->inBuf = o.stdinData;
        m->closeInWhenDrained = true;
        m->writeIn();
    } else if (!o.stdinData.empty()) {
        m->inBuf = o.stdinData;
        m->writeIn();
    }
    if (o.timeLimit > 0) {
        std::weak_ptr<State> weak = m;
        m->limit = Timer::schedule(o.timeLimit, false, TimerModes::common, [weak] {
            if (auto s = weak.lock(); s && s->running) sendTo(s->sp.pidfd, s->sp.pid, SIGKILL);
        });
    }
    if (m->sp.pidfd < 0) {
        // No pidfd (old kernel): poll for the end on the clock, beside the time limit.
        std::weak_ptr<State> weak = m;
        m->exitPoll = Timer::schedule(0.05, true, TimerModes::common, [weak] {
            if (auto s = weak.lock()) s->exited();
        });
    }
    return true;
}

const std::string& Process::launchError() const { return m->launchError; }
pid_t Process::pid() const { return m->sp.pid; }
bool Process::isRunning() const { return m->running; }
std::optional<Termination> Process::termination() const { return m->term; }

bool Process::signal(int sig) {
    if (!m->running) return false;
    return sendTo(m->sp.pidfd, m->sp.pid, sig) == 0;
}

bool Process::writeStdin(std::string_view bytes) {
    if (m->sp.in < 0) return false;
    m->inBuf.append(bytes);
    m->writeIn();
    return true;
}

void Process::closeStdin() {
    if (m->inBuf.empty()) m->closeIn();
    else m->closeInWhenDrained = true;
}

bool Process::waitUntilExit(double realTimeout) {
    if (!m->started || m->sp.pid < 0) return false;
    auto s = m;
    return RunLoop::main().runUntil([s] { return !s->running; }, realTimeout);
}

namespace {

// The child of a collected run, shared by the thread that reads and reaps it and the main thread that may
// end it: a signal is sent only while the child is unreaped, so it never reaches a recycled pid or group.
struct Reaping {
    std::mutex mu;
    pid_t pid = -1;
    int pidfd = -1;
    bool group = false;
    bool reaped = false;
    int status = 0;

    bool signal(int sig) {
        std::lock_guard lock(mu);
        if (reaped || pid < 0) return false;
        if (group) ::kill(-pid, sig);   // its group, the leader included (zombie or not, the group is ours)
        return sendTo(pidfd, pid, sig) == 0 || group;
    }
    bool reap(bool block) {
        std::lock_guard lock(mu);
        if (reaped) return true;
        int st = 0;
        pid_t r;
        do r = waitpid(pid, &st, block ? 0 : WNOHANG); while (r < 0 && errno == EINTR);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            reaped = true;
            status = r == pid ? st : (255 << 8);
            closeFd(pidfd);
        }
        return reaped;
    }
    bool isReaped() {
        std::lock_guard lock(mu);
        return reaped;
    }
};

// One stream of a collected run: kept up to the cap, the rest drained and dropped.
void drainInto(int& fd, std::string& into, size_t cap, bool& overCap) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            size_t take = size_t(n);
            if (cap > 0 && into.size() + take > cap) {
                take = cap - into.size();
                overCap = true;
            }
            into.append(buf, take);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        closeFd(fd);
        return;
    }
}

// Drains both pipes while the child runs and feeds its stdin; returns once it has been reaped and what
// was readable then has been read. `realLimit` > 0 ends it after that many seconds of real time.
ProcessResult collect(Spawned& sp, const ProcessOptions& o, Reaping& child, double realLimit) {
    ProcessResult res;
    std::string inBuf = o.stdinData;
    if (sp.in >= 0) setNonBlocking(sp.in);
    if (sp.in >= 0 && o.stdinMode == StdinMode::pipeWriteClose && inBuf.empty()) closeFd(sp.in);
    if (sp.out >= 0) setNonBlocking(sp.out);
    if (sp.err >= 0) setNonBlocking(sp.err);

    auto start = std::chrono::steady_clock::now();
    bool endedForCap = false;
    for (;;) {
        if (child.reap(false)) break;
        if (res.outOverCap && !endedForCap) {
            endedForCap = true;
            child.signal(SIGKILL);
        }
        int timeoutMs = -1;
        if (realLimit > 0 && !res.timedOut) {
            double left = realLimit - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0) {
                res.timedOut = true;
                child.signal(SIGKILL);
                continue;
            }
            timeoutMs = int(left * 1000) + 1;
        }
        // Without a pidfd the end is polled for.
        int pidfd;
        {
            std::lock_guard lock(child.mu);
            pidfd = child.pidfd;
        }
        if (pidfd < 0 && (timeoutMs < 0 || timeoutMs > 50)) timeoutMs = 50;
        pollfd pf[4];
        int n = 0;
        int iOut = -1, iErr = -1, iIn = -1;
        if (sp.out >= 0) { iOut = n; pf[n++] = {sp.out, POLLIN, 0}; }
        if (sp.err >= 0) { iErr = n; pf[n++] = {sp.err, POLLIN, 0}; }
        if (sp.in >= 0 && !inBuf.empty()) { iIn = n; pf[n++] = {sp.in, POLLOUT, 0}; }
        if (pidfd >= 0) pf[n++] = {pidfd, POLLIN, 0};
        int r = ::poll(pf, nfds_t(n), timeoutMs);
        if (r < 0 && errno != EINTR) {
            child.reap(true);
            break;
        }
        if (r <= 0) continue;
        if (iOut >= 0 && pf[iOut].revents) drainInto(sp.out, res.out, o.outputCap, res.outOverCap);
        if (iErr >= 0 && pf[iErr].revents) drainInto(sp.err, res.err, o.outputCap, res.errOverCap);
        if (iIn >= 0 && pf[iIn].revents) {
            ssize_t w = ::write(sp.in, inBuf.data(), inBuf.size());
            if (w > 0) inBuf.erase(0, size_t(w));
            else if (w < 0 && errno != EAGAIN && errno != EINTR) inBuf.clear();
            if (inBuf.empty() && o.stdinMode == StdinMode::pipeWriteClose) closeFd(sp.in);
        }
    }
    // Everything the child wrote is in the pipes by now; what a grandchild may write later is not waited for.
    if (sp.out >= 0) drainInto(sp.out, res.out, o.outputCap, res.outOverCap);
    if (sp.err >= 0) drainInto(sp.err, res.err, o.outputCap, res.errOverCap);
    if (res.outOverCap) std::string().swap(res.out);
    closeFd(sp.out);
    closeFd(sp.err);
    closeFd(sp.in);
    {
        std::lock_guard lock(child.mu);
        res.termination = fromStatus(child.status);
    }
    res.status = res.termination.status();
    return res;
}

}  // namespace

ProcessResult Process::run(const ProcessOptions& o) {
    Spawned sp = spawnChild(o);
    if (sp.pid < 0) {
        ProcessResult res;
        res.status = -1;
        res.launchError = sp.error.empty() ? "could not launch" : sp.error;
        return res;
    }
    Reaping child;
    child.pid = sp.pid;
    child.pidfd = sp.pidfd;
    child.group = o.ownGroup;
    sp.pidfd = -1;   // the reaper's now
    return collect(sp, o, child, o.timeLimit);
}

// OneShot

namespace {

struct OneShotRun {
    std::shared_ptr<Reaping> child = std::make_shared<Reaping>();
    Timer limit, kill;
    bool timedOut = false;
    OneShot::Done done;
};

std::set<std::shared_ptr<OneShotRun>>& oneShots() {
    static auto* runs = new std::set<std::shared_ptr<OneShotRun>>();   // main thread only
    return *runs;
}

// The children of every one-shot run whose reader has not finished, for any thread.
std::mutex g_unreapedMu;
std::set<std::shared_ptr<Reaping>>& unreaped() {
    static auto* children = new std::set<std::shared_ptr<Reaping>>();
    return *children;
}

}  // namespace

std::function<void()> OneShot::start(const ProcessOptions& o, Done done) {
    auto run = std::make_shared<OneShotRun>();
    run->done = std::move(done);
    Spawned sp = spawnChild(o);
    if (sp.pid < 0) {
        ProcessResult res;
        res.status = -1;
        res.launchError = sp.error.empty() ? "could not launch" : sp.error;
        RunLoop::main().post([run, res = std::move(res)]() mutable {
            if (auto fn = std::move(run->done)) fn(std::move(res));
        });
        return [run] { run->done = nullptr; };
    }
    run->child->pid = sp.pid;
    run->child->pidfd = sp.pidfd;
    run->child->group = o.ownGroup;
    sp.pidfd = -1;
    oneShots().insert(run);
    {
        std::lock_guard lock(g_unreapedMu);
        unreaped().insert(run->child);
    }
    std::weak_ptr<OneShotRun> weak = run;
    if (o.timeLimit > 0) {
        const double grace = o.termGrace;
        run->limit = Timer::once(o.timeLimit, TimerModes::common, [weak, grace] {
            auto r = weak.lock();
            if (!r) return;
            r->timedOut = true;
            if (grace <= 0) {
                r->child->signal(SIGKILL);
                return;
            }
            r->child->signal(SIGTERM);
            r->kill = Timer::once(grace, TimerModes::common, [weak] {
                if (auto k = weak.lock()) k->child->signal(SIGKILL);
            });
        });
    }
    std::thread([run, sp, o]() mutable {
        ProcessResult res = collect(sp, o, *run->child, 0);
        {
            std::lock_guard lock(g_unreapedMu);
            unreaped().erase(run->child);
        }
        RunLoop::main().post([run, res = std::move(res)]() mutable {
            run->limit.invalidate();
            run->kill.invalidate();
            if (!oneShots().erase(run)) return;   // ended by endAll
            res.timedOut = run->timedOut;
            if (auto fn = std::move(run->done)) fn(std::move(res));
        });
    }).detach();
    return [weak] {
        if (auto r = weak.lock()) {
            r->done = nullptr;
            r->child->signal(SIGKILL);
        }
    };
}

void OneShot::endAll(double grace) {
    auto runs = std::move(oneShots());
    oneShots().clear();
    for (const auto& r : runs) {
        r->done = nullptr;
        r->limit.invalidate();
        r->kill.invalidate();
        r->child->signal(SIGTERM);
    }
    auto waitReaped = [&](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (const auto& r : runs) {
            while (!r->child->isReaped() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    waitReaped(grace);
    for (const auto& r : runs) r->child->signal(SIGKILL);
    waitReaped(1.0);
}

void OneShot::killAllNow() {
    std::lock_guard lock(g_unreapedMu);
    for (const auto& child : unreaped()) child->signal(SIGKILL);
}

size_t OneShot::running() { return oneShots().size(); }

// LineSplitter

void LineSplitter::feed(std::string_view chunk) {
    while (!chunk.empty()) {
        size_t lf = chunk.find('\n');
        std::string_view head = chunk.substr(0, lf);
        if (m_skipping) {
            if (lf != std::string_view::npos) m_skipping = false;
        } else if (m_buf.size() + head.size() > m_max) {
            // Too long, whether or not its end is in this chunk: skipped whole, up to its LF.
            m_buf.clear();
            m_buf.shrink_to_fit();
            ++m_dropped;
            m_skipping = lf == std::string_view::npos;
        } else if (lf == std::string_view::npos) {
            m_buf.append(head);
        } else if (m_buf.empty()) {
            m_onLine(head);
        } else {
            m_buf.append(head);
            std::string line = std::move(m_buf);
            m_buf.clear();
            m_onLine(line);
        }
        if (lf == std::string_view::npos) return;
        chunk.remove_prefix(lf + 1);
    }
}

std::string LineSplitter::finish() {
    std::string rest = m_skipping ? std::string() : std::move(m_buf);
    m_buf.clear();
    m_skipping = false;
    return rest;
}

namespace testing {
WithoutPidfd::WithoutPidfd() { withoutPidfd = true; }
WithoutPidfd::~WithoutPidfd() { withoutPidfd = false; }
}  // namespace testing

}  // namespace platform::loop
