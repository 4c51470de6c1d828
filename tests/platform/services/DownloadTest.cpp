#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/Crypto.hpp"
#include "platform/services/Download.hpp"
#include "tests/support/TlsServer.hpp"

namespace dl = platform::services::Download;
namespace b = platform::base;

namespace {

constexpr int64_t kMiB = 1 << 20;

class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new mv::testkit::TlsServer({"pkg.example.test", "other.example.test", "evil.example.test"});
    }
    static void TearDownTestSuite() {
        dl::testing::route("", {}, 0);
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << "the download stand-in did not start";
        dl::testing::route(server->caFile(), server->hosts(), server->port());
        folder = b::Places::userTemp() + "/download-test";
        b::removeTree(folder);
    }
    dl::Request request(const std::string& path, int64_t cap = 64 * kMiB) {
        dl::Request r;
        r.url = "https://pkg.example.test" + path;
        r.allowedHosts = {"pkg.example.test", "other.example.test"};
        r.cap = cap;
        r.folder = folder;
        r.fileName = "body";
        r.idleTimeout = 1;
        r.connectTimeout = 5;
        return r;
    }
    size_t requestsFor(const std::string& host) {
        size_t n = 0;
        for (const auto& line : server->requests()) n += line.find("\"host\":\"" + host) != std::string::npos;
        return n;
    }
    static mv::testkit::TlsServer* server;
    std::string folder;
};

mv::testkit::TlsServer* DownloadTest::server = nullptr;

}  // namespace

TEST_F(DownloadTest, TakesABodyUpToTheCapWhetherDeclaredOrNot) {
    server->routes(R"({"/buddy/exact": {"bytes": 1048576}, "/buddy/exact-undeclared": {"bytes": 1048576, "declare": false},
        "/buddy/over": {"bytes": 1048577}, "/buddy/over-undeclared": {"bytes": 1048577, "declare": false},
        "/buddy/hop": {"redirect": "https://other.example.test/buddy/exact"}})");
    for (const char* path : {"/buddy/exact", "/buddy/exact-undeclared", "/buddy/hop"}) {
        int64_t lastSeen = 0;
        auto req = request(path, kMiB);
        req.progress = [&](int64_t got, int64_t) { lastSeen = got; };
        auto r = dl::fetch(req);
        ASSERT_TRUE(r.ok()) << path << ": " << dl::name(r.failure) << " " << r.detail;
        EXPECT_EQ(r.bytes, kMiB);
        EXPECT_EQ(lastSeen, kMiB);
        EXPECT_EQ(r.path, folder + "/body");
        EXPECT_EQ(r.sha256, platform::services::Crypto::sha256FileHex(r.path));
        EXPECT_EQ(b::mode(r.path), std::optional<mode_t>(0600));
        EXPECT_EQ(b::mode(folder), std::optional<mode_t>(0700));
        b::removeTree(folder);
    }
    EXPECT_EQ(requestsFor("other.example.test"), 1u) << "the allowed redirect was followed";
    for (const char* path : {"/buddy/over", "/buddy/over-undeclared"}) {
        auto r = dl::fetch(request(path, kMiB));
        EXPECT_EQ(r.failure, dl::Failure::tooLarge) << path;
        EXPECT_TRUE(b::listDir(folder).empty()) << path << ": no partial file is left";
    }
}

TEST_F(DownloadTest, RefusesEveryUnexpectedAnswer) {
    server->routes(R"({
        "/buddy/to-evil": {"redirect": "https://evil.example.test/buddy/x"},
        "/buddy/to-plain": {"redirect": "http://pkg.example.test/buddy/x"},
        "/buddy/to-port": {"redirect": "https://pkg.example.test:8443/buddy/x"},
        "/buddy/to-outside": {"redirect": "https://pkg.example.test/elsewhere/x"},
        "/buddy/chain": {"chain": 50},
        "/buddy/huge": {"bytes": 68157440, "declare": false},
        "/buddy/declared": {"declareLength": 1073741824, "bytes": 10},
        "/buddy/stall": {"stall": true, "after": 10},
        "/buddy/partial": {"status": 206, "bytes": 10},
        "/buddy/empty": {"status": 204},
        "/buddy/not-modified": {"status": 304},
        "/buddy/gone": {"status": 404, "bytes": 3}
    })");
    struct Case {
        std::string path;
        dl::Failure expected;
    } cases[] = {
        {"/buddy/to-evil", dl::Failure::refusedRedirect},
        {"/buddy/to-plain", dl::Failure::refusedRedirect},
        {"/buddy/to-port", dl::Failure::refusedRedirect},
        {"/buddy/to-outside", dl::Failure::refusedRedirect},
        {"/buddy/chain", dl::Failure::tooManyRedirects},
        {"/buddy/huge", dl::Failure::tooLarge},
        {"/buddy/declared", dl::Failure::tooLarge},
        {"/buddy/stall", dl::Failure::timedOut},
        {"/buddy/partial", dl::Failure::badStatus},
        {"/buddy/empty", dl::Failure::badStatus},
        {"/buddy/not-modified", dl::Failure::badStatus},
        {"/buddy/gone", dl::Failure::badStatus},
    };
    for (const auto& c : cases) {
        auto req = request(c.path);
        req.allowed = [](const std::string& url) { return url.find("/buddy/") != std::string::npos; };
        auto started = std::chrono::steady_clock::now();
        auto r = dl::fetch(req);
        EXPECT_EQ(r.failure, c.expected) << c.path << ": " << dl::name(r.failure) << " " << r.detail;
        EXPECT_TRUE(b::listDir(folder).empty()) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.path;
    }
    EXPECT_EQ(requestsFor("evil.example.test"), 0u) << "a refused redirect is never asked";
    size_t hops = 0;
    for (const auto& line : server->requests()) hops += line.find("/buddy/chain") != std::string::npos;
    EXPECT_EQ(hops, 6u) << "the first address and five redirects";
}

TEST_F(DownloadTest, RefusesABadFirstAddressWithoutAskingAndHonoursCancel) {
    size_t before = server->requests().size();
    for (const char* url : {"http://pkg.example.test/buddy/a", "https://evil.example.test/buddy/a",
                            "https://pkg.example.test:443/buddy/a", "https://me@pkg.example.test/buddy/a",
                            "HTTPS://pkg.example.test/buddy/a", "not a url"}) {
        auto req = request("/buddy/a");
        req.url = url;
        EXPECT_EQ(dl::fetch(req).failure, dl::Failure::refusedAddress) << url;
    }
    EXPECT_EQ(server->requests().size(), before);
    EXPECT_TRUE(dl::addressAllowed("https://PKG.Example.TEST/buddy/a", {"pkg.example.test"}));

    server->routes(R"({"/buddy/stall": {"stall": true}})");
    auto req = request("/buddy/stall");
    req.idleTimeout = 30;
    req.cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread canceller([flag = req.cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flag->store(true);
    });
    auto r = dl::fetch(req);
    canceller.join();
    EXPECT_EQ(r.failure, dl::Failure::cancelled);

    dl::testing::route("/etc/ssl/certs/ca-certificates.crt", server->hosts(), server->port());
    server->routes(R"({"/buddy/a": {"bytes": 4}})");
    EXPECT_EQ(dl::fetch(request("/buddy/a")).failure, dl::Failure::transport) << "a server the CA did not sign";
}

TEST_F(DownloadTest, TheQueuedFormEndsOnTheMainThreadOnce) {
    server->routes(R"({"/buddy/a": {"bytes": 4}})");
    int calls = 0;
    dl::Result got;
    auto mainThread = std::this_thread::get_id();
    bool onMain = false;
    dl::fetch(request("/buddy/a"), [&](dl::Result r) {
        ++calls;
        got = std::move(r);
        onMain = std::this_thread::get_id() == mainThread;
    });
    platform::loop::RunLoop::main().runUntil([&] { return calls > 0; }, 20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, 4);
}
