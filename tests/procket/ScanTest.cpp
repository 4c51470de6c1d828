#include "procket/ProcFs.hpp"
#include "procket/Scanner.hpp"
#include "tests/procket/Children.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mv::procket;
using namespace mv::procket::testing;
using nlohmann::json;

namespace {

std::vector<std::string> toolArgs(const std::string& host = "codex") {
    return {kNode, toolScript(), "stdio", "--host", host};
}

json scanTools() {
    auto r = runProcket({"scan", kNode, toolScript()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());
    EXPECT_NE(r.out.back(), '\n');
    return json::parse(r.out);
}

std::optional<json> entryOf(const json& list, pid_t pid) {
    for (const auto& e : list)
        if (e.at("pid") == pid) return e;
    return std::nullopt;
}

size_t openDescriptors(pid_t pid) {
    size_t n = 0;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

// The birth stamp and the start time in milliseconds name the same instant.
void expectIdentityShape(const json& id) {
    for (const char* key : {"pid", "ppid", "uid", "executable", "birth", "startedAt"}) EXPECT_TRUE(id.contains(key)) << key;
    EXPECT_EQ(id.size(), 6u);
    std::string birth = id.at("birth");
    auto colon = birth.find(':');
    ASSERT_NE(colon, std::string::npos) << birth;
    ASSERT_EQ(birth.find_first_not_of("0123456789:"), std::string::npos) << birth;
    double seconds = std::stod(birth.substr(0, colon)), micros = std::stod(birth.substr(colon + 1));
    EXPECT_LT(micros, 1e6);
    EXPECT_DOUBLE_EQ(id.at("startedAt").get<double>(), seconds * 1000 + micros / 1000);
    EXPECT_TRUE(id.at("startedAt").is_number_float());
    EXPECT_TRUE(id.at("ppid").is_number_unsigned());
    EXPECT_TRUE(id.at("uid").is_number_unsigned());
}

// "a:b:c:d" with unsigned a and b and signed c and d.
bool isActivityStamp(const std::string& s) {
    std::vector<std::string> parts{""};
    for (char c : s) {
        if (c == ':') parts.emplace_back();
        else parts.back() += c;
    }
    if (parts.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        std::string digits = parts[i];
        if (i >= 2 && !digits.empty() && digits[0] == '-') digits.erase(0, 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    }
    return true;
}

double nowMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count()) / 1000.0;
}

} // namespace

TEST(ProcketScan, ListsAToolWithItsIdentityParentFolderActivityAndQueuedBytes) {
    double before = nowMs();
    auto [inR, inW] = makePipe();
    auto [outR, outW] = makePipe();
    Options o;
    o.fds = {{0, inR.fd}, {1, outW.fd}};
    o.cwd = "/tmp";
    Child tool = startTool(toolArgs("claude-code"), o);
    writeAll(inW.fd, "7 bytes");     // waits for the tool to read it
    writeAll(outW.fd, "five!");      // as if the tool had written it and nobody read it yet
    outW.reset();

    auto list = scanTools();
    auto e = entryOf(list, tool.pid());
    ASSERT_TRUE(e) << list.dump();
    EXPECT_EQ(e->at("argv"), json(toolArgs("claude-code")));
    EXPECT_EQ(e->at("host"), "claude-code");
    EXPECT_EQ(e->at("executable"), kNode);
    EXPECT_EQ(e->at("uid"), ::getuid());
    EXPECT_EQ(e->at("ppid"), ::getpid());
    EXPECT_EQ(e->at("cwd"), "/tmp");
    EXPECT_EQ(e->at("sockets"), 0);
    EXPECT_EQ(e->at("stdioQueued"), 12u);
    EXPECT_TRUE(e->at("stdioQueued").is_number_unsigned());
    EXPECT_TRUE(isActivityStamp(e->at("activity"))) << e->at("activity");
    // Clock ticks are coarse and the boot time is whole seconds.
    EXPECT_GT(e->at("startedAt").get<double>(), before - 2000);
    EXPECT_LT(e->at("startedAt").get<double>(), nowMs() + 2000);

    json identity = *e;
    for (const char* key : {"argv", "host", "parent", "cwd", "activity", "sockets", "stdioQueued"}) identity.erase(key);
    expectIdentityShape(identity);

    // The parent is this test program, and the records agree with `identity`.
    ASSERT_TRUE(e->contains("parent"));
    expectIdentityShape(e->at("parent"));
    EXPECT_EQ(e->at("parent").at("pid"), ::getpid());
    auto self = runProcket({"identity", std::to_string(::getpid())});
    EXPECT_EQ(json::parse(self.out), e->at("parent"));
    auto again = runProcket({"identity", std::to_string(tool.pid())});
    EXPECT_EQ(json::parse(again.out), identity);
}

TEST(ProcketScan, OnlyTheExactFiveArgumentFormIsListed) {
    auto six = toolArgs();
    six.push_back("extra");
    auto relative = toolArgs();
    relative[0] = "node";
    // The same script under another path, so that only the name differs.
    const std::string copy = "/tmp/procket-other-" + std::to_string(::getpid()) + ".js";
    ASSERT_EQ(std::system(("cp " + toolScript() + " " + copy).c_str()), 0);
    auto otherScript = toolArgs();
    otherScript[1] = copy;
    auto flag = toolArgs();
    flag[3] = "--Host";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    } cases[] = {{"six arguments", six},
                 {"another host", toolArgs("gemini")},
                 {"relative executable", relative},
                 {"another script", otherScript},
                 {"flag spelt otherwise", flag}};

    std::vector<Child> children;
    for (auto& c : cases) children.push_back(startTool(c.argv, {}));
    std::vector<Child> listed;
    for (const char* host : {"cursor", "claude-code", "codex"}) listed.push_back(startTool(toolArgs(host), {}));

    auto list = scanTools();
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_FALSE(entryOf(list, children[i].pid())) << cases[i].name;
    for (auto& c : listed) EXPECT_TRUE(entryOf(list, c.pid()));
    std::remove(copy.c_str());
}

TEST(ProcketScan, PipeOnInputAndTerminalOnOutputGiveSocketsButNoQueuedBytes) {
    auto [inR, inW] = makePipe();
    auto [controller, terminal] = makeTerminal();
    Options o;
    o.fds = {{0, inR.fd}, {1, terminal.fd}};
    Child tool = startTool(toolArgs(), o);
    writeAll(inW.fd, "waiting");

    auto e = entryOf(scanTools(), tool.pid());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->at("sockets"), 0);
    EXPECT_FALSE(e->contains("stdioQueued"));
}

TEST(ProcketScan, UnnamedSocketPairsOnStandardChannelsAreNotCountedAsSockets) {
    for (bool errorToo : {false, true}) {
        SCOPED_TRACE(errorToo ? "descriptor 2 a socket pair as well" : "descriptor 2 a pipe");
        auto [in, inPeer] = makeSocketPair();
        auto [out, outPeer] = makeSocketPair();
        auto [err, errPeer] = makeSocketPair();
        int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(udp, 0);
        Fd other(udp);
        auto [extra, extraPeer] = makeSocketPair();
        Options o;
        o.fds = {{0, in.fd}, {1, out.fd}, {3, other.fd}, {4, extra.fd}};
        if (errorToo) o.fds.push_back({2, err.fd});
        Child tool = startTool(toolArgs(), o);
        if (errorToo) {
            ASSERT_TRUE(waitReady(errPeer.fd));
        }
        writeAll(inPeer.fd, "1234567"); // waits on the tool's input
        writeAll(out.fd, "abcde");      // written on the tool's output, not yet read on the other end
        in.reset();
        out.reset();

        auto e = entryOf(scanTools(), tool.pid());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->at("sockets"), 2);
        EXPECT_EQ(e->at("stdioQueued"), 12u);
    }
}

// The kernel reports only the first waiting datagram of a datagram socket: no count beats a wrong one.
TEST(ProcketScan, DatagramPairsOnStandardChannelsGiveNoQueuedBytes) {
    int in[2], out[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, in), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, out), 0);
    Fd inTool(in[0]), inPeer(in[1]), outTool(out[0]), outPeer(out[1]);
    Options o;
    o.fds = {{0, inTool.fd}, {1, outTool.fd}};
    Child tool = startTool(toolArgs(), o);
    for (const char* datagram : {"12345", "1234567", "1"}) writeAll(inPeer.fd, datagram);
    inTool.reset();
    outTool.reset();

    auto e = entryOf(scanTools(), tool.pid());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->at("sockets"), 0);
    EXPECT_FALSE(e->contains("stdioQueued"));
}

TEST(ProcketScan, NamedLocalSocketOnInputCountsAsASocket) {
    for (bool abstract : {false, true}) {
        SCOPED_TRACE(abstract ? "abstract name" : "path name");
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string name = "/tmp/procket-named-" + std::to_string(::getpid());
        socklen_t len;
        if (abstract) {
            addr.sun_path[0] = '\0';
            std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "%s", name.c_str());
            len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        } else {
            ::unlink(name.c_str());
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", name.c_str());
            len = sizeof addr;
        }
        Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
        ASSERT_EQ(::listen(listener.fd, 1), 0);
        Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
        Fd server(::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
        auto [outR, outW] = makePipe();
        Options o;
        o.fds = {{0, client.fd}, {1, outW.fd}}; // a client end: its own name is empty, its peer's is not
        Child tool = startTool(toolArgs(), o);

        auto e = entryOf(scanTools(), tool.pid());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->at("sockets"), 1);
        EXPECT_FALSE(e->contains("stdioQueued"));
        if (!abstract) ::unlink(name.c_str());
    }
}

TEST(ProcketScan, ActivityStampMovesWhileTheToolRuns) {
    Child tool = startTool(toolArgs(), {});
    auto first = entryOf(scanTools(), tool.pid());
    ASSERT_TRUE(first);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string stamp = first->at("activity");
    // The tool's 20 ms timer wakes it; each wake is a context switch.
    while (stamp == first->at("activity") && std::chrono::steady_clock::now() < deadline) {
        auto e = entryOf(scanTools(), tool.pid());
        ASSERT_TRUE(e);
        stamp = e->at("activity");
        EXPECT_EQ(e->at("birth"), first->at("birth"));
    }
    EXPECT_NE(stamp, first->at("activity").get<std::string>());
}

TEST(ProcketScan, AToolThatEndsDuringTheScanIsLeftOut) {
    ProcFs proc;
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "ends before the birth check" : "keeps running");
        Child tool = startTool(toolArgs(), {});
        ScanHooks hooks;
        bool reached = false;
        hooks.beforeBirthCheck = [&](int32_t pid) {
            if (pid != tool.pid()) return;
            reached = true;
            if (ends) tool.end();
        };
        Scanner scanner(proc);
        auto list = scanner.scan(kNode, toolScript(), hooks);
        ASSERT_TRUE(list);
        EXPECT_TRUE(reached);
        EXPECT_EQ(entryOf(*list, tool.pid()).has_value(), !ends);
    }
}

TEST(ProcketScan, ADescriptorTableThatChangesBetweenReadsLeavesOutSocketsAndQueuedBytes) {
    auto [inR, inW] = makePipe();
    auto [outR, outW] = makePipe();
    Options o;
    o.fds = {{0, inR.fd}, {1, outW.fd}};
    Child tool = startTool(toolArgs(), o);
    ScanHooks hooks;
    hooks.betweenTableReads = [&](int32_t pid) {
        if (pid != tool.pid()) return;
        size_t had = openDescriptors(pid);
        ::kill(pid, SIGUSR2); // the tool opens one more descriptor
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (openDescriptors(pid) == had && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    ProcFs proc;
    Scanner scanner(proc);
    auto list = scanner.scan(kNode, toolScript(), hooks);
    ASSERT_TRUE(list);
    auto e = entryOf(*list, tool.pid());
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->contains("sockets"));
    EXPECT_FALSE(e->contains("stdioQueued"));
    EXPECT_TRUE(e->contains("activity"));

    // Once the table holds still, both keys come back.
    e = entryOf(*scanner.scan(kNode, toolScript()), tool.pid());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->at("sockets"), 0);
    EXPECT_EQ(e->at("stdioQueued"), 0u);
}

TEST(ProcketScan, AParentOfAnotherUserIsLeftOut) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start processes under another user id";
    {
        SCOPED_TRACE("the tool and the scanner run as nobody, the parent is root");
        Options o;
        o.uid = kNobody;
        Child tool = startTool(toolArgs(), o);
        auto r = runProcket({"scan", kNode, toolScript()}, kNobody);
        ASSERT_EQ(r.status, 0) << r.err;
        auto e = entryOf(json::parse(r.out), tool.pid());
        ASSERT_TRUE(e) << r.out;
        EXPECT_EQ(e->at("uid"), kNobody);
        EXPECT_EQ(e->at("ppid"), ::getpid());
        EXPECT_FALSE(e->contains("parent"));
        // Root's own scan does not report nobody's tool.
        EXPECT_FALSE(entryOf(scanTools(), tool.pid()));
    }
    {
        SCOPED_TRACE("the parent runs under a changed effective user id");
        Options o;
        o.parentEffectiveUid = kNobody;
        Child tool = startTool(toolArgs(), o);
        auto e = entryOf(scanTools(), tool.pid());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->at("ppid"), tool.parentPid());
        EXPECT_FALSE(e->contains("parent"));
        EXPECT_EQ(runProcket({"identity", std::to_string(tool.parentPid())}).out, "null");
    }
}
