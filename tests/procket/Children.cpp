#include "tests/procket/Children.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mv::procket::testing {

std::string procketPath() { return std::string(MV_BUNDLE_DIR) + "/Contents/Helpers/procket"; }

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        reset();
        fd = std::exchange(o.fd, -1);
    }
    return *this;
}
Fd::~Fd() { reset(); }
void Fd::reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::pair<Fd, Fd> makePipe() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    return {Fd(p[0]), Fd(p[1])};
}

std::pair<Fd, Fd> makeSocketPair() {
    int s[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) throw std::runtime_error("socketpair");
    return {Fd(s[0]), Fd(s[1])};
}

std::pair<Fd, Fd> makeTerminal() {
    int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0)
        throw std::runtime_error("posix_openpt");
    const char* name = ::ptsname(controller);
    int terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal < 0) throw std::runtime_error("open terminal");
    return {Fd(controller), Fd(terminal)};
}

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write");
        done += size_t(n);
    }
}

namespace {

// Runs in the forked child: only calls that are safe after fork.
[[noreturn]] void execChild(const char* exe, char* const* argv, const std::vector<std::pair<int, int>>& fds,
                            const char* cwd, int uid) {
    if (uid >= 0 && ::setresuid(uid_t(uid), uid_t(uid), uid_t(uid)) != 0) ::_exit(126);
    // Move the sources out of the way first, so that placing one cannot clobber another.
    for (size_t i = 0; i < fds.size(); ++i)
        if (::dup2(fds[i].second, int(200 + i)) < 0) ::_exit(126);
    int top = 2;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (::dup2(int(200 + i), fds[i].first) < 0) ::_exit(126);
        if (fds[i].first > top) top = fds[i].first;
    }
    // Marked rather than closed, so the start pipe stays open until the exec itself.
    ::close_range(unsigned(top + 1), ~0u, CLOSE_RANGE_CLOEXEC);
    if (cwd && ::chdir(cwd) != 0) ::_exit(126);
    char* const env[] = {nullptr};
    ::execve(exe, argv, env);
    ::_exit(127);
}

std::vector<char*> cArgs(std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (auto& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

Child::Child(Child&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), middle_(std::exchange(o.middle_, -1)), reaped_(o.reaped_) {}

Child::~Child() { end(); }

int Child::wait() {
    int status = 0;
    if (pid_ > 0 && !reaped_ && middle_ < 0) {
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
    }
    return status;
}

void Child::end() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        if (middle_ > 0) {
            ::kill(middle_, SIGKILL);
            ::waitpid(middle_, nullptr, 0);
        } else {
            ::waitpid(pid_, nullptr, 0);
        }
        reaped_ = true;
    }
}

Child Child::start(const std::string& exe, const std::vector<std::string>& argvIn, const Options& o) {
    std::vector<std::string> argv = argvIn;
    auto args = cArgs(argv);
    const char* cwd = o.cwd.empty() ? nullptr : o.cwd.c_str();
    int uid = o.uid ? int(*o.uid) : -1;
    Child c;
    if (!o.parentEffectiveUid) {
        // The child's end of this pipe closes at its exec, so a read that ends means the new program runs (or
        // the child gave up): a caller never sees the test program still in the child's place.
        auto [r, w] = makePipe();
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) execChild(exe.c_str(), args.data(), o.fds, cwd, uid);
        w.reset();
        char byte;
        while (::read(r.fd, &byte, 1) < 0 && errno == EINTR) {
        }
        c.pid_ = pid;
        return c;
    }
    // A parent that runs under another effective user id but keeps the test's user as real and saved id, so
    // that its child can take the test's user back whole.
    auto [r, w] = makePipe();
    pid_t middle = ::fork();
    if (middle < 0) throw std::runtime_error("fork");
    if (middle == 0) {
        uid_t real = ::getuid();
        if (::setresuid(real, *o.parentEffectiveUid, real) != 0) ::_exit(126);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setresuid(real, real, real) != 0) ::_exit(126);
            execChild(exe.c_str(), args.data(), o.fds, cwd, uid);
        }
        int32_t sent = pid;
        (void)!::write(w.fd, &sent, sizeof sent);
        ::close_range(0, ~0u, 0);
        for (;;) ::pause();
    }
    w.reset();
    int32_t pid = -1;
    if (::read(r.fd, &pid, sizeof pid) != ssize_t(sizeof pid) || pid <= 0) throw std::runtime_error("grandchild");
    c.pid_ = pid;
    c.middle_ = middle;
    return c;
}

namespace {
// Removes the tool script when the test program ends.
struct ScriptFile {
    std::string path;
    ~ScriptFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};
} // namespace

// Another user may not be able to reach the build folder (a 0700 checkout), so it runs a copy from /tmp.
std::string procketCopyForOtherUsers() {
    static const ScriptFile file{[] {
        std::string p = "/tmp/procket-bin-" + std::to_string(::getpid());
        int in = ::open(procketPath().c_str(), O_RDONLY | O_CLOEXEC);
        int out = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        if (in < 0 || out < 0) throw std::runtime_error("procket copy");
        char buf[65536];
        for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) writeAll(out, std::string(buf, size_t(n)));
        ::close(in);
        ::close(out);
        return p;
    }()};
    return file.path;
}

std::string toolScript() {
    static const ScriptFile file{[] {
        std::string p = "/tmp/procket-tool-" + std::to_string(::getpid()) + ".js";
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("script");
        writeAll(fd, "const fs = require('fs');\n"
                     "const held = [];\n"
                     "process.on('SIGUSR2', () => { held.push(fs.openSync('/dev/null', 'r')); });\n"
                     "setInterval(() => {}, 20);\n"
                     "fs.writeSync(2, 'ready\\n');\n");
        ::close(fd);
        return p;
    }()};
    return file.path;
}

bool waitReady(int fd, int timeoutMs) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen.find("ready\n") == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, size_t(n));
    }
    return true;
}

Child startTool(const std::vector<std::string>& argv, Options options) {
    auto [r, w] = makePipe();
    bool hasErr = false;
    for (auto& [target, source] : options.fds) hasErr = hasErr || target == 2;
    if (!hasErr) options.fds.push_back({2, w.fd});
    Child c = Child::start(kNode, argv, options);
    w.reset();
    if (!hasErr && !waitReady(r.fd)) throw std::runtime_error("tool did not start");
    return c;
}

Run runProcket(const std::vector<std::string>& args, std::optional<uid_t> uid) {
    auto [outR, outW] = makePipe();
    auto [errR, errW] = makePipe();
    std::string program = uid ? procketCopyForOtherUsers() : procketPath();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    Options o;
    o.fds = {{1, outW.fd}, {2, errW.fd}};
    o.uid = uid;
    Child c = Child::start(program, argv, o);
    outW.reset();
    errW.reset();
    Run run;
    pollfd p[2] = {{outR.fd, POLLIN, 0}, {errR.fd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(p, 2, 30000) <= 0) break;
        for (auto& e : p) {
            if (e.fd < 0 || !(e.revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = ::read(e.fd, buf, sizeof buf);
            if (n <= 0) {
                e.fd = -1;
                --open;
            } else {
                (e.fd == outR.fd ? run.out : run.err).append(buf, size_t(n));
            }
        }
    }
    int status = c.wait();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace mv::procket::testing
