#pragma once
// A desktopd started for one test: a world file in a temporary folder, a socket, an event log; handrel
// runs as a child process with exactly the environment the test gives it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Process.hpp"

namespace testing_desktop {

using platform::base::Json;

inline std::string desktopdPath() { return std::string(MV_BINARY_DIR) + "/desktopd"; }
inline std::string handrelPath() { return std::string(MV_BUNDLE_DIR) + "/Contents/Helpers/handrel"; }

inline Json readWorld(const std::string& name) {
    auto text = platform::base::readFile(std::string(MV_SOURCE_DIR) + "/tests/handrel/worlds/" + name);
    if (!text) throw std::runtime_error("no world " + name);
    auto j = platform::base::parse(*text);
    if (!j) throw std::runtime_error("world " + name + " is not JSON");
    return *j;
}

struct Reply {
    int exit = -1;
    std::string out;  // everything written to standard output
    std::string err;
    Json json;        // the one line, parsed (null when it does not parse)
    std::string line() const { return out.empty() || out.back() != '\n' ? out : out.substr(0, out.size() - 1); }
};

// Starts desktopd; returns its pid and fills err when it ends before it is ready. Once it is ready its standard
// error goes to errPath when one is given.
inline pid_t spawnDesktopd(const std::vector<std::string>& args, std::string& earlyOutput, int& earlyExit,
                           const std::string& errPath = "") {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (errPath.empty())
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> argv{desktopdPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    char* envp[] = {nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), envp);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string got;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) break;
        char buf[4096];
        ssize_t n = ::read(out[0], buf, sizeof(buf));
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        if (got.find("ready\n") != std::string::npos) {
            ::close(out[0]);
            return pid;
        }
    }
    ::close(out[0]);
    // Not ready in time (a loaded machine) is a failure to start, never a wait for a desktop that runs on.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    earlyOutput = got;
    if (!errPath.empty()) earlyOutput += platform::base::readFile(errPath).value_or("");
    earlyExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return -1;
}

class DesktopWorld {
public:
    // prepare runs in the world's folder before desktopd starts; extra goes on desktopd's command line.
    explicit DesktopWorld(const Json& world, const std::vector<std::string>& extra = {},
                          const std::function<void(const std::string& dir)>& prepare = {}) {
        char tmpl[] = "/tmp/mv-desktop-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        m_dir = tmpl;
        platform::base::writeAtomic(m_dir + "/world.json", platform::base::dump(world));
        if (prepare) prepare(m_dir);
        m_args = {"--world", m_dir + "/world.json", "--socket", socket(), "--log", logPath()};
        m_args.insert(m_args.end(), extra.begin(), extra.end());
        restart();
    }
    // Starts desktopd again at the same socket, with the same arguments, after kill() (a desktop that came back).
    void restart() {
        if (m_pid > 0) return;
        m_client.reset();
        std::string early;
        int exit = 0;
        m_pid = spawnDesktopd(m_args, early, exit, errPath());
        if (m_pid < 0) throw std::runtime_error("desktopd did not start: " + early);
    }
    ~DesktopWorld() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        platform::base::removeTree(m_dir);
    }
    DesktopWorld(const DesktopWorld&) = delete;
    DesktopWorld& operator=(const DesktopWorld&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string socket() const { return m_dir + "/desktop.sock"; }
    std::string logPath() const { return m_dir + "/events.jsonl"; }
    std::string errPath() const { return m_dir + "/desktopd.err"; }
    std::string errors() const { return platform::base::readFile(errPath()).value_or(""); }
    pid_t pid() const { return m_pid; }
    // Ends desktopd now (the world's own end then has nothing left to stop).
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // The event log as desktopd wrote it, one entry a line.
    std::vector<Json> log() const {
        std::vector<Json> out;
        auto text = platform::base::readFile(logPath()).value_or("");
        size_t start = 0;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string::npos) break;
            if (auto j = platform::base::parse(text.substr(start, nl - start))) out.push_back(*j);
            start = nl + 1;
        }
        return out;
    }
    std::vector<Json> log(const std::string& kind) const {
        std::vector<Json> out;
        for (auto& e : log()) {
            if (e.value("kind", "") == kind) out.push_back(e);
        }
        return out;
    }

    // A client of our own, for driving the world and reading it back.
    platform::desktop::Desktop& client() {
        if (!m_client) m_client = platform::desktop::connectDesktop(socket());
        return *m_client;
    }
    Json call(const std::string& op, const Json& args) {
        std::string error;
        auto r = client().call(op, args, &error);
        if (!r) throw std::runtime_error(op + ": " + error);
        return *r;
    }
    void set(const std::string& key, const Json& value) { call("test.set", Json{{"key", key}, {"value", value}}); }

    // cwd: the folder handrel runs in (empty: ours). A MIRRAVEL_DESKTOP given in env (a relay) is kept.
    Reply handrel(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                  const std::string& cwd = "") const {
        platform::loop::ProcessOptions o;
        o.executable = handrelPath();
        o.args = args;
        o.env = env;
        o.cwd = cwd;
        o.env.emplace("MIRRAVEL_DESKTOP", socket());
        o.timeLimit = 180;   // a hang still ends here; one capture under a loaded sanitizer build took past a minute
        auto r = platform::loop::Process::run(o);
        Reply reply;
        reply.exit = r.status;
        reply.out = r.out;
        reply.err = r.err;
        if (auto j = platform::base::parse(reply.line())) reply.json = *j;
        return reply;
    }

private:
    std::string m_dir;
    std::vector<std::string> m_args;
    pid_t m_pid = -1;
    std::unique_ptr<platform::desktop::Desktop> m_client;
};

// The keys and mouse buttons the posted events left down, as "route pid kind code text" (empty when each down had
// its up).
inline std::vector<std::string> leftDown(const DesktopWorld& world) {
    std::map<std::string, int> down;
    for (const auto& e : world.log("input")) {
        const Json& ev = e["event"];
        const int type = ev.value("type", 0);
        std::string kind = type == 10 || type == 11 ? "key" : type == 1 || type == 2 ? "left" : type == 3 || type == 4 ? "right" : "";
        if (kind.empty()) continue;
        std::string id = e.value("route", "") + " " + std::to_string(e.value("pid", 0)) + " " + kind + " " +
                         std::to_string(ev.value("keyCode", 0)) + " " + ev.value("unicode", "");
        down[id] += type == 10 || type == 1 || type == 3 ? 1 : -1;
    }
    std::vector<std::string> out;
    for (const auto& [id, n] : down) {
        if (n != 0) out.push_back(id + " x" + std::to_string(n));
    }
    return out;
}

}  // namespace testing_desktop
