#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/services/Keychain.hpp"
#include "tests/support/WorldProcesses.hpp"

namespace kc = platform::services::Keychain;
namespace b = platform::base;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A file's bytes hold none of the secret's forms: as it is, in base64, in hexadecimal.
bool holdsInTheClear(const std::string& file, const std::string& secret) {
    auto text = b::readFile(file).value_or("");
    return text.find(secret) != std::string::npos || text.find(b::base64Encode(secret)) != std::string::npos ||
           text.find(b::hexEncode(secret)) != std::string::npos;
}

class KeychainFileStore : public ::testing::Test {
protected:
    void SetUp() override {
        folder = b::Places::userTemp() + "/keychain-file-store";
        b::removeTree(folder);
        b::removeTree(folder + ".key");
        kc::testing::setFolder(folder);
    }
    void TearDown() override {
        kc::testing::setFolder("");
        b::removeTree(folder);
        b::removeTree(folder + ".key");
    }
    std::string itemFile() const { return folder + "/" + b::listDir(folder).front(); }
    std::string folder;
};

// The secret service stand-in (tests/peers/secrets/service.mjs) with its own bus, in a process group of its own.
class SecretServicePeer {
public:
    SecretServicePeer(const std::string& dir, std::vector<std::string> options) : m_dir(dir) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(m_in, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, m_in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::vector<std::string> args{"/usr/bin/node", std::string(MV_PEERS_DIR) + "/secrets/service.mjs", dir};
        for (auto& o : options) args.push_back(o);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, argv[0], &fa, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        ::close(m_in[0]);
        ::close(out[1]);
        if (rc != 0) m_pid = -1;
        // Its one line says it answers.
        std::string line = m_pid > 0 ? mv::testkit::firstLine(out[0], 30) : "";
        ::close(out[0]);
        auto at = line.find("\"address\":\"");
        if (at != std::string::npos) m_address = line.substr(at + 11, line.find('"', at + 11) - at - 11);
    }
    ~SecretServicePeer() {
        ::close(m_in[1]);
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    const std::string& address() const { return m_address; }
    std::string calls() const { return b::readFile(m_dir + "/calls.jsonl").value_or(""); }

private:
    std::string m_dir, m_address;
    int m_in[2] = {-1, -1};
    pid_t m_pid = -1;
};

// Runs this test program's KeychainChild test in a process of its own (GLib keeps one session bus a process),
// with these variables; its exit status, its output in `output`.
int runChild(const std::vector<std::string>& vars, std::string* output) {
    std::string log = b::Places::userTemp() + "/keychain-child.log";
    std::vector<std::string> env;
    // GLib finalizes the proxies libsecret made on a context nobody runs again; the full stacks let the
    // sanitizer's suppression of libsecret's leaks see them.
    std::string asan = "ASAN_OPTIONS=fast_unwind_on_malloc=0";
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) == 0) asan = std::string(*e) + ":fast_unwind_on_malloc=0";
        else env.push_back(*e);
    }
    env.push_back(asan);
    env.push_back("MV_KEYCHAIN_CHILD=1");
    for (const auto& v : vars) env.push_back(v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char exe[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "/proc/self/exe";
    std::vector<std::string> args{self, "--gtest_filter=KeychainChild.*"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    auto until = Clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *output = b::readFile(log).value_or("");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(KeychainFileStore, SealsEveryItemAndSealsAnItemLeftInTheClearOnceRead) {
    const std::string secret = "0123456789abcdef0123456789ABCDEF";
    ASSERT_EQ(kc::add("app.test", "zuli-1", "label", secret), kc::Status::ok);
    std::string got;
    ASSERT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::ok);
    EXPECT_EQ(got, secret);
    EXPECT_FALSE(holdsInTheClear(itemFile(), secret)) << "the item's file holds the secret sealed only";
    EXPECT_EQ(b::mode(folder + ".key"), std::optional<mode_t>(0700)) << "the sealing key lives apart, private";
    EXPECT_EQ(b::mode(folder + ".key/key"), std::optional<mode_t>(0600));
    EXPECT_EQ(kc::backend(), "file store");
    EXPECT_TRUE(kc::isFallback());

    // An item moved to another account's name does not open there: each is bound to its own.
    std::string moved = folder + "/" + b::hexEncode("app.test") + "." + b::hexEncode("zuli-2") + ".item";
    b::writeAtomic(moved, *b::readFile(itemFile()), 0600);
    EXPECT_EQ(kc::read("app.test", "zuli-2", &got), kc::Status::failed);
    b::remove(moved);

    // An item an earlier build wrote in the clear reads, and is sealed at once.
    std::string old = folder + "/" + b::hexEncode("app.test") + "." + b::hexEncode("zuli-0") + ".item";
    b::writeAtomic(old,
                   "{\"account\":\"zuli-0\",\"data\":\"" + b::base64Encode(secret) +
                       "\",\"label\":\"\",\"service\":\"app.test\"}",
                   0600);
    ASSERT_EQ(kc::read("app.test", "zuli-0", &got), kc::Status::ok);
    EXPECT_EQ(got, secret);
    EXPECT_FALSE(holdsInTheClear(old, secret));
    ASSERT_EQ(kc::read("app.test", "zuli-0", &got), kc::Status::ok) << "and reads sealed";
    EXPECT_EQ(got, secret);

    // Without the sealing key nothing opens.
    b::removeTree(folder + ".key");
    EXPECT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::failed);
}

TEST(Keychain, WithoutASessionBusTheFileStoreIsChosenAtOnceWithoutAsking) {
    // This test program names no session bus, and its runtime folder holds none.
    auto started = Clock::now();
    EXPECT_EQ(kc::testing::choose(), "no session bus");
    EXPECT_LT(secondsSince(started), 0.05);
    EXPECT_EQ(kc::backend(), "file store");
    EXPECT_EQ(kc::testing::choose(false), "no session bus");
    kc::testing::useFileStore();
}

// The secret service against the stand-in, a dead bus and a service that never answers, in a process of its own.
TEST(Keychain, TheSecretServiceWhenOneAnswersTheFileStoreOtherwise) {
    std::string top = b::Places::userTemp() + "/keychain-secret";
    b::removeTree(top);
    SecretServicePeer service(top + "/service", {});
    SecretServicePeer dead(top + "/dead", {"--dead"});
    ASSERT_FALSE(service.address().empty());
    ASSERT_FALSE(dead.address().empty());
    std::string output;
    int status = runChild({"MV_TEST_SERVICE_BUS=" + service.address(), "MV_TEST_DEAD_BUS=" + dead.address(),
                           "MV_TEST_SERVICE_DIR=" + top + "/service"},
                          &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    auto calls = service.calls();
    EXPECT_NE(calls.find("\"member\":\"CreateItem\""), std::string::npos) << calls;
    EXPECT_EQ(calls.find("\"clear\":true"), std::string::npos) << "no secret crossed the bus in the clear: " << calls;
    EXPECT_EQ(calls.find("\"prompted\":true"), std::string::npos) << "nobody was asked anything: " << calls;
    b::removeTree(top);
}

// The child's part of the test above: only in the process that test starts.
TEST(KeychainChild, Scenario) {
    const char* serviceBus = std::getenv("MV_TEST_SERVICE_BUS");
    const char* deadBus = std::getenv("MV_TEST_DEAD_BUS");
    const char* serviceDir = std::getenv("MV_TEST_SERVICE_DIR");
    if (!std::getenv("MV_KEYCHAIN_CHILD") || !serviceBus || !deadBus || !serviceDir) GTEST_SKIP() << "run by its parent";
    auto flag = [&](const char* name, bool on) {
        std::string f = std::string(serviceDir) + "/" + name;
        if (on) b::writeAtomic(f, "");
        else b::remove(f);
    };

    // A bus that never says a word: the caller's thread is not held, and the file store is chosen in time.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", deadBus, 1);
    auto started = Clock::now();
    kc::prepare();
    EXPECT_LT(secondsSince(started), 0.05) << "the choice is made off the caller's thread";
    EXPECT_EQ(kc::backend(), "") << "not chosen yet";
    std::string got;
    EXPECT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::notFound);
    EXPECT_LT(secondsSince(started), kc::kChoiceTimeLimit + 1.5);
    EXPECT_EQ(kc::backend(), "file store");

    // A secret service that answers: every operation goes to it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", serviceBus, 1);
    ASSERT_EQ(kc::testing::choose(), "");
    EXPECT_EQ(kc::backend(), "secret service");
    EXPECT_FALSE(kc::isFallback());
    const std::string k1(32, '\x01'), k2 = std::string("\0\xff", 2) + std::string(30, 'k');
    EXPECT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::notFound);
    EXPECT_EQ(kc::list("app.test", nullptr), kc::Status::notFound);
    EXPECT_EQ(kc::add("app.test", "zuli-1", "label one", k1), kc::Status::ok);
    EXPECT_EQ(kc::add("app.test", "zuli-1", "label one", k1), kc::Status::failed) << "a duplicate";
    EXPECT_EQ(kc::add("app.test", "zuli-2", "label two", k2), kc::Status::ok);
    EXPECT_EQ(kc::add("another.service", "zuli-1", "", k2), kc::Status::ok);
    ASSERT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::ok);
    EXPECT_EQ(got, k1);
    ASSERT_EQ(kc::read("app.test", "zuli-2", &got), kc::Status::ok);
    EXPECT_EQ(got, k2) << "raw bytes, a zero among them";
    std::vector<kc::Item> items;
    ASSERT_EQ(kc::list("app.test", &items), kc::Status::ok);
    ASSERT_EQ(items.size(), 2u) << "the other service's item is not listed";
    std::set<std::string> accounts;
    for (const auto& i : items) accounts.insert(i.account.value_or("?"));
    EXPECT_EQ(accounts, (std::set<std::string>{"zuli-1", "zuli-2"}));
    EXPECT_EQ(kc::remove("app.test", "zuli-1"), kc::Status::ok);
    EXPECT_EQ(kc::remove("app.test", "zuli-1"), kc::Status::notFound);
    EXPECT_EQ(kc::read("app.test", "zuli-1", &got), kc::Status::notFound);
    EXPECT_FALSE(b::exists(kc::folder())) << "nothing went to the file store";

    // Locked: what only a prompt would reach is locked, and nobody is asked.
    flag("locked", true);
    EXPECT_EQ(kc::read("app.test", "zuli-2", &got), kc::Status::locked);
    EXPECT_EQ(kc::add("app.test", "zuli-3", "", k1), kc::Status::locked);
    EXPECT_EQ(kc::remove("app.test", "zuli-2"), kc::Status::locked);
    flag("locked", false);
    EXPECT_EQ(kc::read("app.test", "zuli-2", &got), kc::Status::ok);

    // A service that takes secrets only in the clear is not used.
    flag("plain-only", true);
    EXPECT_EQ(kc::testing::choose(), "the secret service would take secrets in the clear");
    EXPECT_EQ(kc::backend(), "file store");
    flag("plain-only", false);

    // A service that owns its name and never answers: the file store, within the time limit.
    flag("silent", true);
    started = Clock::now();
    auto why = kc::testing::choose(true, 0.5);
    EXPECT_LT(secondsSince(started), 1.5);
    EXPECT_NE(why, "") << why;
    EXPECT_EQ(kc::backend(), "file store");
    // One that stops answering once chosen: each call fails within its own limit.
    flag("silent", false);
    ASSERT_EQ(kc::testing::choose(true, 2, 0.5), "");
    flag("silent", true);
    started = Clock::now();
    EXPECT_EQ(kc::read("app.test", "zuli-2", &got), kc::Status::failed);
    EXPECT_LT(secondsSince(started), 1.5);
    flag("silent", false);
    kc::testing::useFileStore();
}
