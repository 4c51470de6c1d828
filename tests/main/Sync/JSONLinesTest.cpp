#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "main/Sync/JSONLines.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;

// Feeds chunks by hand and collects what reaches the main thread.
struct Reader {
    std::vector<Json> got;
    std::shared_ptr<JSONLines> lines;
    explicit Reader(size_t maxLine = JSONLines::kMaxLine)
        : lines(JSONLines::make([this](const Json& o) { got.push_back(o); }, maxLine)) {}
    Reader& feed(std::string_view chunk) {
        lines->read(chunk);
        return *this;
    }
    std::vector<Json> delivered() {
        platform::loop::RunLoop::main().drain();
        return got;
    }
};

Json obj(int n) { return Json{{"n", n}}; }

TEST(JSONLines, CutsAndFilters) {
    struct Case { const char* name; std::vector<std::string> chunks; std::vector<Json> expected; };
    const std::vector<Case> cases = {
        {"two in one chunk", {"{\"n\":1}\n{\"n\":2}\n"}, {obj(1), obj(2)}},
        {"split across three chunks", {"{\"n\"", ":", "3}\n"}, {obj(3)}},
        {"carriage return before line feed", {"{\"n\":4}\r\n"}, {obj(4)}},
        {"junk does not disturb", {"\n[1,2]\n42\n\"s\"\nnot json\n\xff\xfe{}\n{\"n\":5}\n"}, {obj(5)}},
        {"invalid UTF-8 inside a string", {"{\"n\":\"\xc3\x28\"}\n{\"n\":6}\n"}, {obj(6)}},
        {"empty object counts", {"{}\n"}, {Json::object()}},
        {"no line feed yet", {"{\"n\":7}"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        for (const auto& chunk : c.chunks) r.feed(chunk);
        EXPECT_EQ(r.delivered(), c.expected);
    }
}

TEST(JSONLines, LinesTheMainThreadHasNotTakenAreBounded) {
    platform::base::Log::Capture log;
    Reader r;
    auto line = [](int n) { return "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(1000000, 'p') + "\"}\n"; };
    // Nothing is taken meanwhile: eight lines of a megabyte wait, the next ones find no room.
    for (int n = 0; n < 12; ++n) r.feed(line(n));
    EXPECT_LE(r.lines->waitingBytes(), JSONLines::kMaxWaiting);
    EXPECT_TRUE(log.lines().empty());
    auto got = r.delivered();
    ASSERT_EQ(got.size(), 8u);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(got[size_t(n)]["n"], n);
    EXPECT_EQ(r.lines->waitingBytes(), 0u);
    // Once taken there is room again; the drops are said once.
    r.feed("{\"n\":99}\n");
    EXPECT_EQ(r.delivered().back(), obj(99));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("dropped 4 output lines"), std::string::npos) << log.lines()[0];
    // A line as long as allowed still gets through when nothing waits.
    Reader big;
    big.feed("{\"pad\":\"" + std::string(JSONLines::kMaxWaiting + 100, 'q') + "\"}\n");
    EXPECT_EQ(big.delivered().size(), 1u);
}

TEST(JSONLines, LastLineIsDeliveredAtTheEnd) {
    Reader r;
    r.feed("{\"n\":1}\n{\"n\":").feed("2}");
    EXPECT_EQ(r.delivered(), std::vector<Json>{obj(1)});
    r.feed("");  // end of stream
    EXPECT_EQ(r.delivered(), (std::vector<Json>{obj(1), obj(2)}));
    EXPECT_TRUE(r.lines->ended());
    r.feed("{\"n\":3}\n");  // nothing is read after the end
    EXPECT_EQ(r.delivered().size(), 2u);
}

TEST(JSONLines, OverLongLineIsDroppedWithOneLogLine) {
    platform::base::Log::Capture log;
    Reader r(64);
    r.feed("{\"n\":1}\n{\"pad\":\"");
    for (int i = 0; i < 100; ++i) r.feed(std::string(50, 'x'));  // 5000 bytes, no line feed
    EXPECT_LE(r.lines->pendingBytes(), 64u);
    r.feed("\"}\n{\"n\":2}\n");
    EXPECT_EQ(r.delivered(), (std::vector<Json>{obj(1), obj(2)}));
    EXPECT_EQ(log.lines().size(), 1u);

    // An over-long line that arrives in one chunk, and one cut short by the end of the stream.
    r.feed(std::string(100, 'y') + "\n{\"n\":3}\n" + std::string(100, 'z')).feed("");
    EXPECT_EQ(r.delivered().back(), obj(3));
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(JSONLines, ReadsAChildToItsEnd) {
    testkit::PeerWorld world;
    // Lines split over writes, junk between them, and a last line without a line feed.
    world.scenario("tovask", {{"rules", Json::array({{{"stdout", "{\"step\":1}\n[0]\n{\"step\":2}"},
                                                      {"stderr", "ignored\n"}}})}});
    std::vector<Json> got;
    platform::loop::Process child;
    auto reader = JSONLines::attach(child, [&](const Json& o) { got.push_back(o); });
    bool exited = false;
    child.onExit([&](platform::loop::Termination) { exited = true; });
    platform::loop::ProcessOptions options;
    options.executable = testkit::PeerWorld::nodePath();
    options.args = {world.packageDir() + "/src/cli.mjs", "watch"};
    options.env = platform::base::Env::all();
    options.stderrMode = platform::loop::OutputMode::null;
    ASSERT_TRUE(child.start(options)) << child.launchError();
    auto& loop = platform::loop::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return exited && reader->ended(); }, 30));
    loop.drain();
    EXPECT_EQ(got, (std::vector<Json>{Json{{"step", 1}}, Json{{"step", 2}}}));
}

platform::loop::ProcessOptions shellLines(const std::string& script) {
    platform::loop::ProcessOptions o;
    o.executable = "/bin/sh";
    o.args = {"-c", script};
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.stderrMode = platform::loop::OutputMode::null;
    return o;
}

TEST(JSONLines, KeepsDeliveringAfterTheOwnerDropsTheChild) {
    testkit::PeerWorld world;
    const std::string go = world.path("go");
    std::vector<Json> got;
    {
        platform::loop::Process child;
        JSONLines::attach(child, [&](const Json& o) { got.push_back(o); });
        ASSERT_TRUE(child.start(shellLines("echo '{\"n\":1}'; while [ ! -e '" + go + "' ]; do sleep 0.02; done; "
                                           "echo '{\"n\":2}'")));
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return got.size() == 1; }, 30));
    }   // the handle and the reader are gone; the child still runs
    world.writeFile("go", "");
    EXPECT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return got.size() == 2; }, 30));
    EXPECT_EQ(got, (std::vector<Json>{obj(1), obj(2)}));
}

TEST(JSONLines, ABusyMainThreadDoesNotStopThePipeDraining) {
    testkit::PeerWorld world;
    const std::string done = world.path("done");
    std::vector<Json> got;
    bool exitedAfterLines = false;
    platform::loop::Process child;
    auto reader = JSONLines::attach(child, [&](const Json& o) { got.push_back(o); });
    child.onExit([&](platform::loop::Termination) { exitedAfterLines = got.size() == 5000; });
    // Several times what a pipe holds, then a mark once all of it was taken.
    ASSERT_TRUE(child.start(shellLines(
        "awk 'BEGIN { for (i = 0; i < 5000; i++) printf \"{\\\"n\\\":%d,\\\"pad\\\":\\\"%060d\\\"}\\n\", i, 0 }'; "
        "touch '" + done + "'")));
    // The main thread is busy and serves nothing meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!platform::base::exists(done) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(platform::base::exists(done)) << "the child stalled on a full pipe";
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !child.isRunning() && reader->ended(); }, 30));
    platform::loop::RunLoop::main().drain();
    ASSERT_EQ(got.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(got[size_t(i)]["n"], i);
    EXPECT_TRUE(exitedAfterLines) << "the exit came before the lines";
}

}  // namespace
}  // namespace mv
