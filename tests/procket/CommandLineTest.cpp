#include "tests/procket/Children.hpp"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <thread>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace mv::procket::testing;
using nlohmann::json;

TEST(ProcketCommandLine, WrongCommandsExitWithTwoAndWriteNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"scan"},
        {"scan", kNode},
        {"scan", kNode, "/s.js", "stdio", "--host"},
        {"Scan", kNode, "/s.js"},
        {"identity"},
        {"identity", "1", "2"},
        {"IDENTITY", "1"},
        {"help"},
    };
    for (const auto& args : cases) {
        auto r = runProcket(args);
        std::string shown;
        for (auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, "") << shown;
    }
}

TEST(ProcketCommandLine, ScanWithoutAMatchIsAnEmptyArray) {
    auto r = runProcket({"scan", kNode, "/tmp/procket-no-such-script-" + std::to_string(::getpid()) + ".js"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[]");
    EXPECT_EQ(r.err, "");
}

TEST(ProcketCommandLine, IdentityOfAProcessThatIsNotOursOrGoneIsNull) {
    // A gone process's id may be taken again by then (ids wrap at a few tens of thousands while other tests start
    // processes): such a try says nothing and is made again.
    bool goneSeen = false;
    for (int attempt = 0; attempt < 5 && !goneSeen; ++attempt) {
        Child ended = Child::start("/bin/true", {"/bin/true"}, {});
        ended.wait();
        auto r = runProcket({"identity", std::to_string(ended.pid())});
        if (::kill(ended.pid(), 0) == 0 || errno != ESRCH) continue;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "null");
        EXPECT_EQ(r.err, "");
        goneSeen = true;
    }
    EXPECT_TRUE(goneSeen) << "every ended process's id was taken again at once";
    std::vector<std::string> pids = {"abc", "0", "-1", "99999999999", "4194304"};
    std::optional<Child> other;
    if (::getuid() == 0) {
        Options o;
        o.uid = kNobody;
        other.emplace(Child::start("/bin/sleep", {"/bin/sleep", "30"}, o));
        pids.push_back(std::to_string(other->pid()));
    } else {
        pids.push_back("1"); // root's init
    }
    for (const auto& pid : pids) {
        auto r = runProcket({"identity", pid});
        EXPECT_EQ(r.status, 0) << pid;
        EXPECT_EQ(r.out, "null") << pid;
        EXPECT_EQ(r.err, "") << pid;
    }
}

// /proc answers for a thread id as for a process; ps does not list it, and neither does procket.
TEST(ProcketCommandLine, AThreadOfAnotherProcessIsNoProcess) {
    std::promise<pid_t> tid;
    std::promise<void> done;
    std::thread worker([&] {
        tid.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        done.get_future().wait();
    });
    pid_t thread = tid.get_future().get();
    auto r = runProcket({"identity", std::to_string(thread)});
    done.set_value();
    worker.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "null");
    auto own = runProcket({"identity", std::to_string(::getpid())});
    EXPECT_NE(own.out, "null");  // the thread-group leader still is one
}

TEST(ProcketCommandLine, IdentityReadsThePidLikeAtoi) {
    Child sleeper = Child::start("/bin/sleep", {"/bin/sleep", "30"}, {});
    for (const std::string& text : {std::to_string(sleeper.pid()), "  +" + std::to_string(sleeper.pid()) + "xyz"}) {
        auto r = runProcket({"identity", text});
        ASSERT_EQ(r.status, 0);
        auto id = json::parse(r.out);
        EXPECT_EQ(id.at("pid"), sleeper.pid()) << text;
        EXPECT_EQ(id.at("ppid"), ::getpid());
        EXPECT_EQ(id.at("uid"), ::getuid());
        EXPECT_EQ(id.at("executable"), "/usr/bin/sleep");
        EXPECT_EQ(id.size(), 6u);
    }
}
