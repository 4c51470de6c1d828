#pragma once
// A desktop on a socket that follows its lists, for answers desktopd never gives (a refused or garbled list).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Json.hpp"

namespace testing_desktop {

// A listening socket "desktop.sock" in a new private folder under /tmp, for a desktop of a test's own making.
inline int listenInTemporaryFolder(const std::string& prefix, std::string& dir, std::string& socketPath) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    dir = ::mkdtemp(pattern.data());
    socketPath = dir + "/desktop.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socketPath.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// A desktop that follows its lists, of our own making: it announces where the lists stand to every subscription
// and answers each read of a list with the next of the answers given for it (the last one again once they run out).
class ListsDesktop {
public:
    explicit ListsDesktop(std::map<std::string, std::vector<std::string>> answers) : m_answers(std::move(answers)) {
        m_listen = listenInTemporaryFolder("mv-lists-desktop", m_dir, m_socket);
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
    ~ListsDesktop() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::filesystem::remove_all(m_dir);
    }
    const std::string& socket() const { return m_socket; }
    int asked(const std::string& op) {
        std::lock_guard lock(m_mutex);
        return m_asked[op];
    }

private:
    void serve(int fd) {
        auto send = [fd](const std::string& text) { (void)!::send(fd, (text + "\n").data(), text.size() + 1, MSG_NOSIGNAL); };
        std::string buffer;
        while (!m_stop) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 50) <= 0) continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) break;
            buffer.append(buf, size_t(n));
            for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
                const std::string op = platform::base::parse(buffer.substr(0, nl)).value_or(platform::base::Json::object()).value("op", "");
                buffer.erase(0, nl + 1);
                std::string answer = R"({"ok":true,"result":{}})";
                {
                    std::lock_guard lock(m_mutex);
                    const int k = m_asked[op]++;
                    if (auto it = m_answers.find(op); it != m_answers.end() && !it->second.empty())
                        answer = it->second[std::min<size_t>(size_t(k), it->second.size() - 1)];
                }
                send(answer);
                if (op == "subscribe") send(R"({"entry":{"kind":"windowList"}})");
            }
        }
        ::close(fd);
    }

    std::map<std::string, std::vector<std::string>> m_answers;
    std::string m_dir, m_socket;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, int> m_asked;
    std::vector<std::thread> m_connections;   // the acceptor's own
    std::thread m_thread;
};

}  // namespace testing_desktop
