#pragma once
// A desktop between handrel and desktopd: every request goes on to desktopd, every answer comes back, except the
// chosen ones. A chosen answer is replaced (a refusal, a garbled result), or held while the caller is sent a
// signal, so the signal arrives exactly while that request is in flight.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Json.hpp"
#include "tests/support/ListsDesktop.hpp"

namespace testing_desktop {

struct RelayRule {
    std::string op;
    int nth = 1;                        // the how-manieth request of the op this rule takes (1 = the first); 0 = every one
    std::optional<std::string> answer;  // the whole answer line sent instead of desktopd's
    int signal = 0;                     // sent to the caller once desktopd has answered, before the answer goes back
    int holdMs = 0;                     // how long the answer is then held back
    std::string after;                  // counted only once a request of this op was made (empty: from the start)
};

class RelayDesktop {
public:
    RelayDesktop(std::string upstream, std::vector<RelayRule> rules) : m_upstream(std::move(upstream)), m_rules(std::move(rules)) {
        m_listen = listenInTemporaryFolder("mv-relay-desktop", m_dir, m_socket);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_listen, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) m_connections.emplace_back([this, fd] { serve(fd); });
            }
            for (auto& t : m_connections) t.join();
        });
    }
    ~RelayDesktop() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::filesystem::remove_all(m_dir);
    }
    RelayDesktop(const RelayDesktop&) = delete;
    RelayDesktop& operator=(const RelayDesktop&) = delete;

    const std::string& socket() const { return m_socket; }
    // How many requests of the op came, and how many rules took one.
    int asked(const std::string& op) {
        std::lock_guard lock(m_mutex);
        return m_asked[op];
    }
    int taken() {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

private:
    struct Pending {
        const RelayRule* rule = nullptr;
    };

    static int connectTo(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void sendAll(int fd, const std::string& text) {
        size_t off = 0;
        while (off < text.size()) {
            ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += size_t(n);
        }
    }

    // The rule that takes this request, counted as it comes.
    const RelayRule* ruleFor(const std::string& op) {
        std::lock_guard lock(m_mutex);
        m_seen.insert(op);
        const RelayRule* found = nullptr;
        for (const auto& r : m_rules) {
            if (r.op != op || (!r.after.empty() && !m_seen.count(r.after))) continue;
            const int k = ++m_counted[&r];
            if (!found && (r.nth == 0 || r.nth == k)) found = &r;
        }
        ++m_asked[op];
        if (found) ++m_taken;
        return found;
    }

    void serve(int client) {
        int up = connectTo(m_upstream);
        if (up < 0) {
            ::close(client);
            return;
        }
        std::string fromClient, fromUp;
        std::deque<Pending> pending;
        pid_t caller = 0;
        bool open = true;
        while (open && !m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {up, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            char buf[65536];
            if (p[0].revents) {
                ssize_t n = ::recv(client, buf, sizeof(buf), 0);
                if (n <= 0) break;
                fromClient.append(buf, size_t(n));
                for (size_t nl; (nl = fromClient.find('\n')) != std::string::npos;) {
                    std::string line = fromClient.substr(0, nl + 1);
                    fromClient.erase(0, nl + 1);
                    auto request = platform::base::parse(line.substr(0, nl)).value_or(platform::base::Json::object());
                    const std::string op = request.value("op", "");
                    if (op == "hello" && request.contains("args")) caller = request["args"].value("pid", 0);
                    pending.push_back(Pending{ruleFor(op)});
                    sendAll(up, line);
                }
            }
            if (p[1].revents) {
                ssize_t n = ::recv(up, buf, sizeof(buf), 0);
                if (n <= 0) break;
                fromUp.append(buf, size_t(n));
                for (size_t nl; (nl = fromUp.find('\n')) != std::string::npos;) {
                    std::string line = fromUp.substr(0, nl + 1);
                    fromUp.erase(0, nl + 1);
                    // Answers come in the order of the requests; what comes with none pending is a subscription's.
                    const RelayRule* rule = nullptr;
                    if (!pending.empty()) {
                        rule = pending.front().rule;
                        pending.pop_front();
                    }
                    if (rule && rule->signal && caller > 1) {
                        ::kill(caller, rule->signal);
                        std::this_thread::sleep_for(std::chrono::milliseconds(rule->holdMs));
                    }
                    sendAll(client, rule && rule->answer ? *rule->answer + "\n" : line);
                }
            }
        }
        ::close(up);
        ::close(client);
    }

    std::string m_upstream;
    std::vector<RelayRule> m_rules;
    std::string m_dir, m_socket;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, int> m_asked;
    std::map<const RelayRule*, int> m_counted;
    std::set<std::string> m_seen;
    int m_taken = 0;
    std::vector<std::thread> m_connections;  // the acceptor's own
    std::thread m_thread;
};

}  // namespace testing_desktop
