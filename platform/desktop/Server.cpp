#include "platform/desktop/Server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace platform::desktop {

namespace b = platform::base;

namespace {

constexpr size_t kMaxLine = 16 * 1024 * 1024;
int g_wakeFd = -1;

void onSignal(int) {
    if (g_wakeFd >= 0) {
        char c = 's';
        [[maybe_unused]] ssize_t n = ::write(g_wakeFd, &c, 1);
    }
}

bool writeAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

struct Server::Impl {
    World world;
    std::string socketPath;
    std::string logPath;
    int listenFd = -1;
    int logFd = -1;
    int wake[2] = {-1, -1};
    struct Client {
        Caller caller;
        std::string buffer;
        bool subscribed = false;
        std::set<std::string> kinds;  // empty = every kind
    };
    std::map<int, Client> clients;
    bool stopping = false;
};

Server::Server(World world, std::string socketPath, std::string logPath) : m(new Impl) {
    m->world = std::move(world);
    m->socketPath = std::move(socketPath);
    m->logPath = std::move(logPath);
}

Server::~Server() {
    for (auto& [fd, c] : m->clients) ::close(fd);
    if (m->listenFd >= 0) {
        ::close(m->listenFd);
        ::unlink(m->socketPath.c_str());
    }
    if (m->logFd >= 0) ::close(m->logFd);
    for (int fd : m->wake) {
        if (fd >= 0) ::close(fd);
    }
    if (g_wakeFd == m->wake[1]) g_wakeFd = -1;
    delete m;
}

bool Server::start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    };
    if (!m->logPath.empty()) {
        m->logFd = ::open(m->logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m->logFd < 0) return fail("cannot open the log " + m->logPath);
    }
    Impl* impl = m;
    m->world.onLog([impl](const Json& entry) {
        std::string line = b::dump(entry) + "\n";
        if (impl->logFd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(impl->logFd, line.data(), line.size());  // one write per entry
        }
        std::string kind = b::str(entry, "kind").value_or("");
        std::string pushed = b::dump(Json{{"entry", entry}}) + "\n";
        for (auto& [fd, c] : impl->clients) {
            if (c.subscribed && (c.kinds.empty() || c.kinds.count(kind))) writeAll(fd, pushed);
        }
    });
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m->socketPath.empty() || m->socketPath.size() >= sizeof(addr.sun_path)) {
        errno = 0;
        return fail("the socket path is empty or too long");
    }
    std::memcpy(addr.sun_path, m->socketPath.c_str(), m->socketPath.size() + 1);
    struct stat st {};
    if (::lstat(m->socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            return fail("something other than a socket stands at " + m->socketPath);
        }
        ::unlink(m->socketPath.c_str());
    }
    m->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m->listenFd < 0) return fail("socket");
    mode_t old = ::umask(0177);
    int rc = ::bind(m->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::umask(old);
    if (rc != 0) return fail("cannot bind " + m->socketPath);
    if (::listen(m->listenFd, 64) != 0) return fail("listen");
    if (::pipe2(m->wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
    return true;
}

void Server::stop() {
    m->stopping = true;
    if (m->wake[1] >= 0) {
        char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(m->wake[1], &c, 1);
    }
}

int Server::run() {
    g_wakeFd = m->wake[1];
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    while (!m->stopping) {
        std::vector<pollfd> fds;
        fds.push_back({m->wake[0], POLLIN, 0});
        fds.push_back({m->listenFd, POLLIN, 0});
        for (auto& [fd, c] : m->clients) fds.push_back({fd, POLLIN, 0});
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int cfd = ::accept4(m->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (cfd >= 0) {
                Impl::Client c;
                ucred cred{};
                socklen_t len = sizeof(cred);
                if (::getsockopt(cfd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) c.caller.pid = cred.pid;
                m->clients[cfd] = std::move(c);
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            auto& client = m->clients[fd];
            char buf[65536];
            ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
            if (got < 0 && errno == EINTR) continue;
            bool drop = got <= 0;
            if (!drop) client.buffer.append(buf, static_cast<size_t>(got));
            size_t nl;
            while (!drop && (nl = client.buffer.find('\n')) != std::string::npos) {
                std::string line = client.buffer.substr(0, nl);
                client.buffer.erase(0, nl + 1);
                Json answer;
                auto request = b::parse(line);
                if (!request || !request->is_object()) {
                    answer = Json{{"ok", false}, {"error", "a request must be one JSON object"}};
                } else if (b::str(*request, "op") == std::string("subscribe")) {
                    // From here on the connection only carries log entries.
                    client.subscribed = true;
                    if (const Json* args = b::object(*request, "args")) {
                        if (auto kinds = b::stringArray(args->value("kinds", Json::array())))
                            client.kinds = std::set<std::string>(kinds->begin(), kinds->end());
                    }
                    answer = Json{{"ok", true}, {"result", true}};
                } else if (b::str(*request, "op") == std::string("hello")) {
                    const Json* args = b::object(*request, "args");
                    if (args) client.caller.program = b::str(*args, "program").value_or("");
                    answer = Json{{"ok", true}, {"result", true}};
                } else {
                    answer = m->world.handle(*request, client.caller);
                }
                drop = !writeAll(fd, b::dump(answer) + "\n");
            }
            if (client.buffer.size() > kMaxLine) drop = true;
            if (drop) {
                ::close(fd);
                m->clients.erase(fd);
            }
        }
    }
    return 0;
}

}  // namespace platform::desktop
