#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/NetworkMonitor.hpp"

namespace b = platform::base;
namespace svc = platform::services;
using Status = svc::NetworkMonitor::Status;

namespace {

constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
std::string v4Default(const std::string& iface, const char* flags = "0003") {
    return iface + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
}
std::string v6Default(const std::string& iface, const char* flags = "00000003") {
    return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " + std::string(32, '0') + " 00000400 00000002 " +
           "00000000 " + flags + "     " + iface + "\n";
}

struct NetLink {
    std::string name, operstate, flags, carrier;
};

// A /proc and /sys of the given routes and links under a folder.
void netWorld(const std::string& root, const std::string& route, const std::string& route6, const std::vector<NetLink>& links) {
    b::removeTree(root);
    b::makeDirs(root + "/proc/net", 0700);
    if (!route.empty()) b::writeAtomic(root + "/proc/net/route", route);
    if (!route6.empty()) b::writeAtomic(root + "/proc/net/ipv6_route", route6);
    for (const auto& l : links) {
        std::string dir = root + "/sys/class/net/" + l.name;
        b::makeDirs(dir, 0700);
        b::writeAtomic(dir + "/operstate", l.operstate + "\n");
        b::writeAtomic(dir + "/flags", l.flags + "\n");
        if (!l.carrier.empty()) b::writeAtomic(dir + "/carrier", l.carrier + "\n");
    }
}

}  // namespace

TEST(NetworkMonitor, AWayOutIsADefaultRouteThroughALinkThatIsUp) {
    std::string root = b::Places::userTemp() + "/netmon";
    const NetLink eth{"eth0", "up", "0x1003", "1"};
    struct Case {
        const char* name;
        std::string route, route6;
        std::vector<NetLink> links;
        Status expected;
    } cases[] = {
        {"IPv4 default on a link that is up", kRouteHeader + v4Default("eth0"), "", {eth}, Status::satisfied},
        {"the link is down", kRouteHeader + v4Default("eth0"), "", {{"eth0", "down", "0x1002", "0"}}, Status::unsatisfied},
        {"administratively down though the state says up", kRouteHeader + v4Default("eth0"), "",
         {{"eth0", "up", "0x1002", "1"}}, Status::unsatisfied},
        {"no default route", kRouteHeader + std::string("eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"), "",
         {eth}, Status::unsatisfied},
        {"a default route that is not up", kRouteHeader + v4Default("eth0", "0002"), "", {eth}, Status::unsatisfied},
        {"a reject route", kRouteHeader + v4Default("eth0", "0201"), "", {eth}, Status::unsatisfied},
        {"IPv6 only", kRouteHeader, v6Default("wlan0"), {{"wlan0", "up", "0x1003", "1"}}, Status::satisfied},
        {"only the loopback's unreachable default", kRouteHeader, v6Default("lo", "00200200"),
         {{"lo", "unknown", "0x9", ""}}, Status::unsatisfied},
        {"a loopback by its flags", kRouteHeader + v4Default("lo0"), "", {{"lo0", "up", "0x9", "1"}}, Status::unsatisfied},
        {"a tunnel that says unknown, up with carrier", kRouteHeader + v4Default("tun0"), "",
         {{"tun0", "unknown", "0x1091", "1"}}, Status::satisfied},
        {"unknown without carrier", kRouteHeader + v4Default("tun0"), "", {{"tun0", "unknown", "0x1091", "0"}},
         Status::unsatisfied},
        {"a route through a link that is not there", kRouteHeader + v4Default("eth9"), "", {eth}, Status::unsatisfied},
        {"an interface name that climbs", kRouteHeader + v4Default("../../x"), "", {eth}, Status::unsatisfied},
        {"garbled tables", "garbage\n\t\t\nzz zz zz zz zz zz zz zz\n", "not a table", {eth}, Status::unsatisfied},
        {"no tables at all", "", "", {eth}, Status::unsatisfied},
    };
    for (const auto& c : cases) {
        netWorld(root, c.route, c.route6, c.links);
        svc::NetworkMonitorTesting::setRoot(root);
        EXPECT_EQ(svc::NetworkMonitor::current(), c.expected) << c.name;
    }
    svc::NetworkMonitorTesting::setRoot("");
    b::removeTree(root);
}

TEST(NetworkMonitor, DrivenItReportsOnItsQueueFirstThenEachChangeAndNothingOnceCancelled) {
    svc::NetworkMonitorTesting::drive(true, Status::unsatisfied);
    auto exec = platform::loop::makeManualExecutor();
    std::vector<Status> heard;
    svc::NetworkMonitor m;
    m.pathUpdateHandler = [&](Status s) { heard.push_back(s); };
    m.start(exec->queue("path"));
    EXPECT_TRUE(heard.empty()) << "reports run on the monitor's queue";
    exec->runAll();
    EXPECT_EQ(heard, std::vector<Status>{Status::unsatisfied});
    svc::NetworkMonitorTesting::report(Status::unsatisfied);
    svc::NetworkMonitorTesting::report(Status::satisfied);
    exec->runAll();
    EXPECT_EQ(heard, (std::vector<Status>{Status::unsatisfied, Status::satisfied})) << "a repeat is no change";
    svc::NetworkMonitorTesting::report(Status::unsatisfied);
    m.cancel();
    exec->runAll();
    EXPECT_EQ(heard.size(), 2u) << "a report queued before cancel does not run after it";
    EXPECT_FALSE(m.isRunning());
    svc::NetworkMonitorTesting::drive(false);
}

TEST(NetworkMonitor, OnThisMachineTheFirstReportSaysThePathAsItStandsAndCancelEndsTheWatch) {
    std::mutex mu;
    std::vector<Status> heard;
    auto m = std::make_unique<svc::NetworkMonitor>();
    m->pathUpdateHandler = [&](Status s) {
        std::lock_guard<std::mutex> lock(mu);
        heard.push_back(s);
    };
    m->start(platform::loop::Queue::serial("netmon-test"));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu);
            if (!heard.empty() || std::chrono::steady_clock::now() > until) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard.front(), svc::NetworkMonitor::current());
    }
    auto before = std::chrono::steady_clock::now();
    m->cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the watch thread ends at once";
    m.reset();
}
