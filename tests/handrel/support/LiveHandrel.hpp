#pragma once
// A handrel that keeps running (watch-input, lock-guard, keep-awake, the capture service): its standard input a
// pipe the test writes and closes, its lines read as they come, its end awaited.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Json.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

extern char** environ;

namespace testing_desktop {

class LiveHandrel {
public:
    LiveHandrel(const DesktopWorld& world, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> argv{handrelPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::map<std::string, std::string> all;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            auto eq = kv.find('=');
            if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const char* drop : {"TK_WINDOW", "TK_CAPTURE_PID", "TK_FOCUS_PID", "MIRRAVEL_EVENT_TAG", "MIRRAVEL_COVER_GRACE",
                                 "MIRRAVEL_COVER_FACE", "MIRRAVEL_COVER_NAME", "MIRRAVEL_COVER_OPERATING", "MIRRAVEL_VOND_LANG"})
            all.erase(drop);
        for (const auto& [k, v] : env) all[k] = v;
        all["MIRRAVEL_DESKTOP"] = world.socket();
        std::vector<std::string> envs;
        for (const auto& [k, v] : all) envs.push_back(k + "=" + v);
        std::vector<char*> cenv;
        for (auto& e : envs) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (rc != 0) throw std::runtime_error("spawn handrel");
    }
    ~LiveHandrel() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        if (m_in >= 0) ::close(m_in);
        if (m_out >= 0) ::close(m_out);
    }
    LiveHandrel(const LiveHandrel&) = delete;
    LiveHandrel& operator=(const LiveHandrel&) = delete;

    pid_t pid() const { return m_pid; }
    void write(const std::string& text) {
        if (m_in >= 0) (void)!::write(m_in, text.data(), text.size());
    }
    void closeInput() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }
    // The reader goes away: what the process writes from now on has nowhere to go.
    void closeOutput() {
        if (m_out >= 0) ::close(m_out);
        m_out = -1;
    }
    void signal(int sig) { ::kill(m_pid, sig); }

    // The next line, parsed; null when none comes within the time (or the output ends).
    platform::base::Json line(double seconds = 120) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            auto nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                m_lines.push_back(l);
                return platform::base::parse(l).value_or(platform::base::Json());
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return platform::base::Json();
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return platform::base::Json();
            char buf[4096];
            ssize_t n = ::read(m_out, buf, sizeof(buf));
            if (n <= 0) return platform::base::Json();
            m_buffer.append(buf, static_cast<size_t>(n));
        }
    }
    // Whether no line comes within the time.
    bool quiet(double seconds) { return line(seconds).is_null(); }
    // The exit code once it ends (-signal when a signal ended it).
    int wait() {
        if (m_exited) return m_status;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_exited = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return m_status;
    }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
    bool m_exited = false;
    int m_status = 0;
};

}  // namespace testing_desktop
