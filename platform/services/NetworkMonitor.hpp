#pragma once
// The network path monitor: whether this machine has a way out, reported once when started and again at each
// change, on the queue it was started on. A way out is a default route (IPv4 or IPv6, up and not a reject
// route) through an interface other than loopback whose link is up. Changes are heard from the kernel's route
// notifications (a netlink socket of links, addresses and routes) on a thread of the monitor's own, with a
// look every 30 s besides in case a notification was lost; the routes are read from /proc/net and the links
// from /sys/class/net, each read capped.
//
//   auto m = std::make_unique<NetworkMonitor>();
//   m->pathUpdateHandler = [](NetworkMonitor::Status s) { ... };
//   m->start(loop::Queue::serial("app.mirravel.vond.zuli.path"));
//   ...
//   m->cancel();   // no report runs after it returns
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/loop/Queue.hpp"

namespace platform::services {

class NetworkMonitor {
public:
    enum class Status { satisfied, unsatisfied };

    NetworkMonitor();
    ~NetworkMonitor();   // cancels
    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    // Set before start; runs on the start queue.
    std::function<void(Status)> pathUpdateHandler;
    void start(loop::Queue queue);
    void cancel();
    bool isRunning() const;

    // The path as it stands now (what a report would say).
    static Status current();

    struct State;

private:
    std::shared_ptr<State> m;
};

const char* name(NetworkMonitor::Status status);

// The test driver: while driven, monitors open no socket and start no thread; they report what the driver
// says, on their own queues, once when started and then at each change it makes.
namespace NetworkMonitorTesting {
void drive(bool on, NetworkMonitor::Status initial = NetworkMonitor::Status::satisfied);
void report(NetworkMonitor::Status status);
// Where current() reads: <root>/proc/net/route, <root>/proc/net/ipv6_route, <root>/sys/class/net ("" for /).
void setRoot(const std::string& root);
}  // namespace NetworkMonitorTesting

}  // namespace platform::services
