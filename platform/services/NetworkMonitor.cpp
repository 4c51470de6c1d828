#include "platform/services/NetworkMonitor.hpp"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/Files.hpp"

namespace platform::services {

namespace {

constexpr int64_t kTableCap = 1 << 20;   // route tables past this are not read
constexpr int kLookEveryMs = 30000;
constexpr unsigned kRouteUp = 0x1, kRouteReject = 0x200;
constexpr unsigned kLinkUp = 0x1, kLinkLoopback = 0x8;

std::mutex& monitorLock() {
    static std::mutex m;
    return m;
}
std::string& monitorRoot() {
    static std::string r;
    return r;
}
struct Driver {
    bool on = false;
    NetworkMonitor::Status status = NetworkMonitor::Status::satisfied;
    std::vector<std::weak_ptr<NetworkMonitor::State>> started;
};
Driver& driver() {
    static Driver d;
    return d;
}

std::string rooted(const std::string& path) {
    std::lock_guard<std::mutex> lock(monitorLock());
    return monitorRoot() + path;
}

bool parseHex(const std::string& s, unsigned long long& out) {
    if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out = std::stoull(s, nullptr, 16);
    return true;
}

// An interface name as the kernel makes them, so it can stand in a path.
bool plainInterfaceName(const std::string& name) {
    return !name.empty() && name.size() <= 15 && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

std::string firstLine(const std::string& path) {
    auto text = base::readRegular(path, 4096);   // sysfs files say 4096 bytes whatever they hold
    if (!text) return "";
    std::string line = text->substr(0, text->find('\n'));
    return line;
}

// A link that can carry traffic: up (or, for links that do not say, administratively up with carrier), and not
// the loopback.
bool linkUp(const std::string& iface) {
    if (!plainInterfaceName(iface) || iface == "lo") return false;
    std::string dir = rooted("/sys/class/net/" + iface);
    unsigned long long flags = 0;
    std::string flagText = firstLine(dir + "/flags");
    if (flagText.rfind("0x", 0) == 0) flagText = flagText.substr(2);
    if (!parseHex(flagText, flags) || (flags & kLinkLoopback) || !(flags & kLinkUp)) return false;
    std::string state = firstLine(dir + "/operstate");
    if (state == "up") return true;
    return state == "unknown" && firstLine(dir + "/carrier") == "1";
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The interfaces of the default routes that are up and not reject routes.
std::vector<std::string> defaultRouteInterfaces() {
    std::vector<std::string> out;
    if (auto v4 = base::readRegular(rooted("/proc/net/route"), kTableCap)) {
        std::istringstream in(*v4);
        std::string line;
        std::getline(in, line);   // the header
        while (std::getline(in, line)) {
            auto w = words(line);
            unsigned long long dest = 1, flags = 0, mask = 1;
            if (w.size() < 8 || !parseHex(w[1], dest) || !parseHex(w[3], flags) || !parseHex(w[7], mask)) continue;
            if (dest == 0 && mask == 0 && (flags & kRouteUp) && !(flags & kRouteReject)) out.push_back(w[0]);
        }
    }
    if (auto v6 = base::readRegular(rooted("/proc/net/ipv6_route"), kTableCap)) {
        std::istringstream in(*v6);
        std::string line;
        while (std::getline(in, line)) {
            auto w = words(line);
            unsigned long long flags = 0;
            if (w.size() < 10 || w[0] != std::string(32, '0') || w[1] != "00" || !parseHex(w[8], flags)) continue;
            if ((flags & kRouteUp) && !(flags & kRouteReject)) out.push_back(w[9]);
        }
    }
    return out;
}

}  // namespace

struct NetworkMonitor::State {
    std::mutex mu;
    std::function<void(Status)> handler;
    std::optional<loop::Queue> queue;
    bool running = false;
    uint64_t generation = 0;
    std::optional<Status> last;
    std::thread thread;
    int wake[2] = {-1, -1};
};

namespace {

// Hands a status to the handler on the monitor's queue, when it differs from the last one handed.
void deliver(const std::shared_ptr<NetworkMonitor::State>& s, NetworkMonitor::Status status) {
    std::optional<loop::Queue> queue;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(s->mu);
        if (!s->running || s->last == status || !s->queue) return;
        s->last = status;
        queue = s->queue;
        generation = s->generation;
    }
    std::weak_ptr<NetworkMonitor::State> weak = s;
    queue->async([weak, generation, status] {
        auto st = weak.lock();
        if (!st) return;
        std::function<void(NetworkMonitor::Status)> handler;
        {
            std::lock_guard<std::mutex> lock(st->mu);
            if (!st->running || st->generation != generation) return;
            handler = st->handler;
        }
        if (handler) handler(status);
    });
}

int openRouteSocket() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void watch(std::shared_ptr<NetworkMonitor::State> s, int wakeFd) {
    int nl = openRouteSocket();
    deliver(s, NetworkMonitor::current());
    std::vector<char> buf(1 << 16);
    for (;;) {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {nl, POLLIN, 0}};
        int n = ::poll(fds, nl >= 0 ? 2 : 1, kLookEveryMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
        if (nl >= 0 && (fds[1].revents & POLLIN)) {
            // What changed is not read: the path is looked at again as a whole. A burst is drained first, a
            // bounded amount at a time.
            for (int i = 0; i < 64; ++i) {
                ssize_t got = ::recv(nl, buf.data(), buf.size(), MSG_DONTWAIT);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
            }
        } else if (nl >= 0 && (fds[1].revents & (POLLERR | POLLHUP))) {
            ::close(nl);
            nl = openRouteSocket();
        }
        deliver(s, NetworkMonitor::current());
    }
    if (nl >= 0) ::close(nl);
}

}  // namespace

NetworkMonitor::NetworkMonitor() : m(std::make_shared<State>()) {}

NetworkMonitor::~NetworkMonitor() { cancel(); }

const char* name(NetworkMonitor::Status status) {
    return status == NetworkMonitor::Status::satisfied ? "satisfied" : "unsatisfied";
}

NetworkMonitor::Status NetworkMonitor::current() {
    for (const auto& iface : defaultRouteInterfaces())
        if (linkUp(iface)) return Status::satisfied;
    return Status::unsatisfied;
}

bool NetworkMonitor::isRunning() const {
    std::lock_guard<std::mutex> lock(m->mu);
    return m->running;
}

void NetworkMonitor::start(loop::Queue queue) {
    {
        std::lock_guard<std::mutex> lock(m->mu);
        if (m->running) return;
        m->running = true;
        ++m->generation;
        m->last.reset();
        m->handler = pathUpdateHandler;
        m->queue = std::move(queue);
    }
    std::optional<Status> driven;
    {
        std::lock_guard<std::mutex> lock(monitorLock());
        auto& d = driver();
        if (d.on) {
            std::erase_if(d.started, [](const auto& w) { return w.expired(); });
            d.started.push_back(m);
            driven = d.status;
        }
    }
    if (driven) return deliver(m, *driven);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        deliver(m, current());   // no thread: one report, no changes
        return;
    }
    m->wake[0] = wake[0];
    m->wake[1] = wake[1];
    m->thread = std::thread(watch, m, wake[0]);
}

void NetworkMonitor::cancel() {
    {
        std::lock_guard<std::mutex> lock(m->mu);
        if (!m->running) return;
        m->running = false;
        ++m->generation;
    }
    if (m->wake[1] >= 0) {
        char c = 1;
        while (::write(m->wake[1], &c, 1) < 0 && errno == EINTR) {
        }
    }
    if (m->thread.joinable()) m->thread.join();
    for (int& fd : m->wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

namespace NetworkMonitorTesting {

void drive(bool on, NetworkMonitor::Status initial) {
    std::lock_guard<std::mutex> lock(monitorLock());
    auto& d = driver();
    d.on = on;
    d.status = initial;
    if (!on) d.started.clear();
}

void report(NetworkMonitor::Status status) {
    std::vector<std::shared_ptr<NetworkMonitor::State>> live;
    {
        std::lock_guard<std::mutex> lock(monitorLock());
        auto& d = driver();
        d.status = status;
        for (auto& w : d.started)
            if (auto s = w.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) deliver(s, status);
}

void setRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(monitorLock());
    monitorRoot() = root;
}

}  // namespace NetworkMonitorTesting

}  // namespace platform::services
