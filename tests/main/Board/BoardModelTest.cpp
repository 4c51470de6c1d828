// The board model: the poll of run/asks.json, the model clock and the views it derives, on the manual clock.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fstream>

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"
#include "tests/support/FileOpens.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Board/BoardWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ui = platform::ui;
using pb::Json;
using namespace boardsamples;
using testkit::BoardWorld;

// Counts what the model announces.
struct BoardModelCounts {
    explicit BoardModelCounts(VondAsksModel& m)
        : snapshots(m.snapshot.sink([this](const auto&) { ++published; })),
          clocks(m.clock.sink([this](double) { ++ticks; })) {
        published = 0;
        ticks = 0;
    }
    int published = 0, ticks = 0;
    platform::observe::Cancellable snapshots, clocks;
};

TEST(BoardModel, StartsEmptyAndStale) {
    BoardWorld w;
    auto& m = *w.model;
    EXPECT_FALSE(m.snapshot.get());
    EXPECT_EQ(m.area.get(), "all");
    EXPECT_FALSE(m.loadError.get());
    EXPECT_FALSE(m.busy.get());
    EXPECT_EQ(m.clock.get(), w.clock.now());
    EXPECT_TRUE(m.stale());
    EXPECT_EQ(m.waitingCount(), std::nullopt);
    EXPECT_TRUE(m.asks().empty());
    m.poll();
    EXPECT_TRUE(m.loadError.get()) << "no board file yet";
}

TEST(BoardModel, StaleOneDeadlineAfterTheSnapshotAges) {
    BoardWorld w;
    auto& m = *w.model;
    Json s = snapshot({task("a", "agents")}, w.nowMillis() - 119000);
    s["needs_you"].erase("at");
    w.write(s);
    m.start();
    ASSERT_TRUE(m.snapshot.get());
    EXPECT_FALSE(m.stale());
    BoardModelCounts counts(m);

    w.clock.advance(1.0);   // at + 120 s exactly: not stale yet
    EXPECT_FALSE(m.stale());
    EXPECT_EQ(counts.ticks, 0);
    w.clock.advance(1.0);   // the first poll past the deadline moves the clock
    EXPECT_TRUE(m.stale());
    EXPECT_EQ(counts.ticks, 1);
    EXPECT_EQ(counts.published, 0) << "the file did not change";
    w.clock.advance(30.0);
    EXPECT_EQ(counts.ticks, 1) << "a deadline fires once; the views are not refreshed every second";
    EXPECT_EQ(m.waitingCount(), 1) << "a summary without its own time never ages";
}

TEST(BoardModel, TheWaitingCountAgesOnItsOwnDeadline) {
    UILanguage::Override english(false);
    BoardWorld w;
    auto& m = *w.model;
    w.write(snapshot({task("a")}, w.nowMillis()));
    m.start();
    EXPECT_EQ(m.waitingCount(), 1);
    EXPECT_EQ(m.needsYouLabel(), "Needs you · 1");
    w.clock.advance(60.0);
    EXPECT_EQ(m.waitingCount(), 1) << "exactly 60 s is not old";
    w.clock.advance(1.0);
    EXPECT_EQ(m.waitingCount(), std::nullopt);
    EXPECT_FALSE(m.stale()) << "the snapshot itself is younger than 120 s";

    // A summary already 61 s old when it is published is unknown at once.
    Json old = snapshot({task("a")}, w.nowMillis());
    old["needs_you"]["at"] = w.nowMillis() - 61000;
    w.write(old);
    w.clock.advance(1.0);
    EXPECT_EQ(m.clock.get(), w.clock.now());
    EXPECT_EQ(m.waitingCount(), std::nullopt);
    {
        UILanguage::Override en(false);
        EXPECT_EQ(m.needsYouLabel(), "Status unavailable");
    }
    UILanguage::Override zh(true);
    EXPECT_EQ(m.needsYouLabel(), "状态待更新");
    EXPECT_EQ(m.needsYouLabel(false), "Status unavailable") << "a view drawn in English while the process is Chinese";
}

TEST(BoardModel, AStatusOtherThanOkIsStaleButCounts) {
    BoardWorld w;
    Json s = snapshot({task("a")}, w.nowMillis());
    s["status"] = "degraded";
    s["needs_you"]["total"] = 3;
    w.write(s);
    w.model->poll();
    EXPECT_TRUE(w.model->stale());
    EXPECT_EQ(w.model->waitingCount(), 3);
    UILanguage::Override zh(true);
    EXPECT_EQ(w.model->needsYouLabel(), "需要你 3 件");
    s["needs_you"]["total"] = 0;
    w.write(s);
    w.model->poll();
    EXPECT_EQ(w.model->needsYouLabel(), "暂无待处理事项");
}

// A board or summary dated ahead of the clock, or a count no board could hold, is not shown as current.
TEST(BoardModel, AFutureDateOrAnImpossibleCountIsUnknown) {
    UILanguage::Override english(false);
    BoardWorld w;
    struct Case {
        const char* name;
        double boardAhead, summaryAhead;
        Json total;
        bool stale;
        std::optional<int64_t> count;
        const char* label;
    } cases[] = {
        {"current", 0, 0, 2, false, 2, "Needs you · 2"},
        {"a second ahead: the same Mac's clock", 1000, 1000, 2, false, 2, "Needs you · 2"},
        {"the board an hour ahead", 3600e3, 0, 2, true, 2, "Needs you · 2"},
        {"the summary an hour ahead", 0, 3600e3, 2, false, std::nullopt, "Status unavailable"},
        {"a negative count", 0, 0, -3, false, std::nullopt, "Status unavailable"},
        {"a huge count", 0, 0, int64_t(1) << 40, false, std::nullopt, "Status unavailable"},
        {"the most", 0, 0, VondAsksModel::kMostWaiting, false, VondAsksModel::kMostWaiting, "Needs you · 99999"},
    };
    for (auto& c : cases) {
        Json s = snapshot({task("a")}, w.nowMillis() + c.boardAhead);
        s["needs_you"]["at"] = w.nowMillis() + c.summaryAhead;
        s["needs_you"]["total"] = c.total;
        w.write(s);
        w.clock.advance(1.0);
        w.model->poll();
        ASSERT_TRUE(w.model->snapshot.get()) << c.name;
        EXPECT_EQ(w.model->stale(), c.stale) << c.name;
        EXPECT_EQ(w.model->waitingCount(), c.count) << c.name;
        EXPECT_EQ(w.model->needsYouLabel(), c.label) << c.name;
    }
}

TEST(BoardModel, ALostFileKeepsTheSnapshotAndTheSameBytesComeBackWithoutDecoding) {
    BoardWorld w;
    auto& m = *w.model;
    w.write(snapshot({task("a")}, w.nowMillis()));
    m.start();
    auto first = m.snapshot.get();
    ASSERT_TRUE(first);
    const std::string bytes = *pb::readFile(w.boardPath());
    BoardModelCounts counts(m);

    w.remove();
    w.clock.advance(1.0);
    EXPECT_TRUE(m.loadError.get());
    EXPECT_TRUE(m.stale());
    EXPECT_EQ(m.waitingCount(), std::nullopt);
    EXPECT_EQ(m.snapshot.get(), first);

    w.writeBytes(bytes);
    w.clock.advance(1.0);
    EXPECT_FALSE(m.loadError.get());
    EXPECT_FALSE(m.stale());
    EXPECT_EQ(m.snapshot.get(), first) << "not decoded again";
    EXPECT_EQ(counts.published, 0);
    EXPECT_EQ(counts.ticks, 0);

    // Unchanged polls publish nothing, and neither does the same board written again in other bytes.
    w.clock.advance(5.0);
    EXPECT_EQ(counts.published, 0);
    w.writeBytes(" " + bytes + "\n");
    w.clock.advance(1.0);
    EXPECT_EQ(m.snapshot.get(), first) << "the same board published again";
    EXPECT_EQ(counts.published, 0);
    EXPECT_EQ(counts.ticks, 0);
    EXPECT_FALSE(m.loadError.get());
    // A changed file is published once.
    w.write(snapshot({task("a"), task("b")}, w.nowMillis()));
    w.clock.advance(1.0);
    EXPECT_EQ(counts.published, 1);
    EXPECT_EQ(m.asks().size(), 2u);
}

TEST(BoardModel, AFileRewrittenInPlaceIsNotMissed) {
    BoardWorld w;
    auto& m = *w.model;
    // Same size, same file, written again at once: the stamp may not move, the bytes do.
    Json a = snapshot({task("a")}, w.nowMillis()), b = snapshot({task("b")}, w.nowMillis());
    std::ofstream(w.boardPath(), std::ios::trunc) << pb::dump(a);
    m.poll();
    std::ofstream(w.boardPath(), std::ios::trunc) << pb::dump(b);
    m.poll();
    ASSERT_EQ(m.asks().size(), 1u);
    EXPECT_EQ(m.asks()[0].ask_id, "b");
}

// Settled (older than the stamp's trust window), then rewritten in place: same size, the modification time put
// back. Only the change time tells, and it must.
TEST(BoardModel, AnInPlaceRewriteKeepingSizeAndTimeIsSeen) {
    BoardWorld w;
    auto& m = *w.model;
    const std::string a = pb::dump(snapshot({task("a")}, w.nowMillis())), b = pb::dump(snapshot({task("b")}, w.nowMillis()));
    ASSERT_EQ(a.size(), b.size());
    w.writeBytes(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    m.poll();
    ASSERT_EQ(m.asks().at(0).ask_id, "a");
    m.poll();
    const int64_t mtime = pb::stat(w.boardPath()).mtimeNs;
    std::ofstream(w.boardPath(), std::ios::in | std::ios::out) << b;
    ASSERT_TRUE(pb::setMTime(w.boardPath(), mtime));
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    m.poll();
    ASSERT_EQ(m.asks().size(), 1u);
    EXPECT_EQ(m.asks()[0].ask_id, "b");
}

// A large broken file costs one read and one parse, not one a second: it is opened again only once it changed.
TEST(BoardModel, AFileThatFailedIsNotReadAgainUntilItChanges) {
    BoardWorld w;
    auto& m = *w.model;
    std::string broken = pb::dump(snapshot({task("a")}, w.nowMillis()));
    broken.insert(broken.size() - 1, ",\"pad\":\"" + std::string(1 << 20, 'x'));   // never closed
    w.writeBytes(broken);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    w.pollUntilRead();
    EXPECT_TRUE(m.loadError.get());

    mvtest::FileOpens watch;
    ASSERT_GE(watch.watch(w.boardPath()), 0);
    auto opens = [&] { return watch.take(); };
    for (int i = 0; i < 3; ++i) {
        w.clock.advance(1.0);
        m.poll();
        EXPECT_TRUE(m.loadError.get());
    }
    EXPECT_EQ(opens(), 0);
    std::ofstream(w.boardPath(), std::ios::in | std::ios::out) << "{";   // touched in place
    opens();
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    w.pollUntilRead();
    EXPECT_EQ(opens(), 1);
    EXPECT_TRUE(m.loadError.get());
}

TEST(BoardModel, RefusedFilesKeepTheLastGoodSnapshot) {
    BoardWorld w;
    auto& m = *w.model;
    const Json good = snapshot({task("a"), task("b")}, w.nowMillis());
    w.write(good);
    m.poll();
    const auto first = m.snapshot.get();
    ASSERT_TRUE(first);

    const std::string text = pb::dump(good);
    Json wrongType = good;
    wrongType["asks"]["asks"][1]["quiet"] = "no";
    Json version2 = good;
    version2["version"] = 2;
    Json nested = good;
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::pair<const char*, std::string> refused[] = {
        {"truncated", text.substr(0, text.size() / 2)},
        {"empty", ""},
        {"one task with a wrong type", pb::dump(wrongType)},
        {"version 2", pb::dump(version2)},
        {"not JSON", "\x89PNG\r\n"},
        {"nested 10,000 deep", deep},
        {"an array", "[1,2,3]"},
    };
    for (const auto& [what, bytes] : refused) {
        w.writeBytes(bytes);
        m.poll();
        EXPECT_TRUE(m.loadError.get()) << what;
        EXPECT_EQ(m.snapshot.get(), first) << what;
        EXPECT_TRUE(m.stale()) << what;
    }
    w.write(good);
    m.poll();
    EXPECT_FALSE(m.loadError.get()) << "the good bytes again";
}

TEST(BoardModel, LenientMembersStayLenientAndBadTasksFailTheList) {
    BoardWorld w;
    auto& m = *w.model;
    Json s = snapshot({task("a"), task("b")}, w.nowMillis());
    s["details"] = {{"a", boardsamples::detail("a")}, {"b", {{"ask", task("b")}}}};
    s["briefing"] = {{"since", 1}};
    s["sends"].push_back(Json{{"send_id", "s2"}});
    s["needs_you"]["requests"].push_back(Json{{"request_id", "r9"}});
    s["quiet"] = "loud";
    s["error"] = {{"message", "no code"}};
    s["account_scope"] = Json::array();
    s["future"] = {{"unknown", true}};
    s["asks"]["asks"][0]["unknown"] = {1, 2};
    w.write(s);
    m.poll();
    const auto& p = m.snapshot.get();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->asks->asks.size(), 2u);
    EXPECT_EQ(p->details.size(), 1u) << "one bad detail costs only itself";
    EXPECT_TRUE(p->details.count("a"));
    EXPECT_FALSE(p->briefing || p->sends || p->needs_you || p->quiet || p->error || p->account_scope);
    EXPECT_EQ(p->account_revision, "rev-1");
    EXPECT_EQ(m.waitingCount(), std::nullopt) << "an unreadable summary is no count";

    // Duplicate ids are kept as the service wrote them; lookups take the first.
    Json dup = snapshot({task("a"), task("a", "done")}, w.nowMillis());
    dup["asks"]["asks"][0]["title"] = "First";
    w.write(dup);
    m.poll();
    EXPECT_EQ(m.asks().size(), 2u);
    EXPECT_EQ(m.ask("a")->title, "First");
}

TEST(BoardModel, TenThousandTasks) {
    BoardWorld w;
    auto& m = *w.model;
    // Written as text: building ten thousand JSON values would take longer than reading them.
    Json s = snapshot({}, w.nowMillis());
    const std::string running = pb::dump(task("@", "agents")), asking = pb::dump(task("@", "you"));
    std::string list;
    for (int i = 0; i < 10000; ++i) {
        std::string one = i % 2 ? running : asking;
        one.replace(one.find('@'), 1, "t" + std::to_string(i));
        list += (i ? "," : "") + one;
    }
    std::string text = pb::dump(s);
    const std::string empty = "\"asks\":[]";
    text.replace(text.find(empty), empty.size(), "\"asks\":[" + list + "]");
    w.writeBytes(text);
    ASSERT_GT(text.size(), size_t(VondAsksModel::kDecodedInPlace));
    // Read and decoded on a worker: the poll itself publishes nothing yet, the main thread is free meanwhile.
    m.poll();
    EXPECT_TRUE(m.decoding()) << "ten thousand tasks were decoded on the main thread";
    EXPECT_FALSE(m.snapshot.get());
    ASSERT_TRUE(w.waitFor([&] { return !m.decoding(); }));
    ASSERT_FALSE(m.loadError.get());
    EXPECT_EQ(m.asks().size(), 10000u);
    EXPECT_EQ(m.glanceCounts()->in_progress, 999);
    EXPECT_EQ(m.ask("t9999")->ask_id, "t9999");
}

TEST(BoardModel, AccountChangesDropTheOwnSteps) {
    BoardWorld w;
    auto& m = *w.model;
    Json s = snapshot({task("a")}, w.nowMillis());
    w.write(s);
    m.poll();
    auto own = [&] {
        VondAskSubtask step;
        step.subtask_id = "mine";
        step.title = "Call the bank";
        m.standalone.set({step});
    };
    own();
    s["at"] = w.nowMillis() + 1;
    w.write(s);
    m.poll();
    EXPECT_EQ(m.standalone.get().size(), 1u) << "same account";

    s["account_revision"] = "rev-2";
    w.write(s);
    m.poll();
    EXPECT_TRUE(m.standalone.get().empty());
    own();
    s.erase("asks");
    w.write(s);
    m.poll();
    EXPECT_TRUE(m.standalone.get().empty()) << "no task list";
    own();
    s = snapshot({task("a")}, w.nowMillis());
    s["account_revision"] = 5;   // unreadable: counts as no revision, which differs from rev-2
    w.write(s);
    m.poll();
    EXPECT_TRUE(m.standalone.get().empty());
}

TEST(BoardModel, StartTwicePollsTwiceWithOneTimer) {
    BoardWorld w;
    auto& m = *w.model;
    const size_t before = platform::loop::RunLoop::main().pendingScheduled();
    m.start();
    EXPECT_TRUE(m.loadError.get());
    w.write(snapshot({task("a")}, w.nowMillis()));
    m.start();
    EXPECT_TRUE(m.snapshot.get()) << "the second start polled";
    EXPECT_EQ(platform::loop::RunLoop::main().pendingScheduled(), before + 1);
    w.remove();
    w.clock.advance(1.0);
    EXPECT_TRUE(m.loadError.get()) << "the timer polls";
    // It goes on while a menu is open.
    platform::loop::RunLoop::main().pushMode(platform::loop::Mode::eventTracking);
    w.write(snapshot({task("a")}, w.nowMillis()));
    w.clock.advance(1.0);
    platform::loop::RunLoop::main().popMode();
    EXPECT_FALSE(m.loadError.get()) << "polled in the tracking mode";
}

// The stand-in writes the board itself: at its start from the scenario, later on its own, and on the test verb.
// Each write is awaited through the stand-in's own log line before the manual clock moves the poll on.
TEST(BoardModel, TheServicesOwnWritesReachTheBoardWithinOnePoll) {
    BoardWorld w;
    auto& m = *w.model;
    Json first = snapshot({task("a")}, w.nowMillis());
    Json later = snapshot({task("a"), task("b")}, w.nowMillis());
    Json last = snapshot({task("c")}, w.nowMillis());
    w.board({{"snapshot", first}, {"snapshots", {{"last", last}}}, {"rewrites", Json::array({Json{{"afterMs", 300}, {"snapshot", later}}})}});
    auto wrote = [&](size_t n) {
        return w.waitFor([&] {
            size_t count = 0;
            for (const auto& e : w.boardLog()) count += e["action"] == "wrote";
            return count >= n;
        });
    };
    struct Daemon {
        std::function<void()> stop = BridgeCLI::runCancellable({"daemon"}, 120, [](BridgeCLI::Result) {});
        ~Daemon() { stop(); }
    } daemon;
    ASSERT_TRUE(wrote(1));
    m.start();
    ASSERT_TRUE(m.snapshot.get());
    EXPECT_EQ(m.asks().size(), 1u);

    ASSERT_TRUE(wrote(2)) << "the scheduled rewrite";
    w.clock.advance(1.0);
    EXPECT_EQ(m.asks().size(), 2u);

    std::optional<BridgeCLI::Result> verb;
    BridgeCLI::run({"board-write", "last"}, 30, [&](BridgeCLI::Result r) { verb = std::move(r); });
    ASSERT_TRUE(w.waitFor([&] { return verb.has_value(); }));
    EXPECT_EQ(verb->code, 0);
    ASSERT_TRUE(wrote(3));
    w.clock.advance(1.0);
    ASSERT_EQ(m.asks().size(), 1u);
    EXPECT_EQ(m.asks()[0].ask_id, "c");
}

TEST(BoardModel, ATooLargeOrOddFileIsUnreadable) {
    BoardWorld w;
    auto& m = *w.model;
    pb::makeDirs(w.boardPath());   // a folder where the file should be
    m.poll();
    EXPECT_TRUE(m.loadError.get());
    pb::remove(w.boardPath());
    ASSERT_EQ(::mkfifo(w.boardPath().c_str(), 0600), 0);
    m.poll();   // a pipe would block a read for ever
    EXPECT_TRUE(m.loadError.get());
    pb::remove(w.boardPath());
    std::string big = pb::dump(snapshot({task("a")}, w.nowMillis()));
    big.insert(big.size() - 1, ",\"pad\":\"" + std::string(VondAsksModel::kMaxFileBytes, 'x') + "\"");
    w.writeBytes(big);
    m.poll();
    EXPECT_TRUE(m.loadError.get());
    EXPECT_FALSE(m.snapshot.get());
}

// Views.

Json boardModelTask(const std::string& id, std::function<void(Json&)> change) {
    Json t = task(id, "agents");
    change(t);
    return t;
}

TEST(BoardModel, VisibleTasksAreasAndLookups) {
    BoardWorld w;
    auto& m = *w.model;
    w.write(snapshot({
                         boardModelTask("plain", [](Json&) {}),
                         boardModelTask("quiet", [](Json& t) { t["quiet"] = true; }),
                         boardModelTask("agent", [](Json& t) { t["origin"] = "agent"; }),
                         boardModelTask("gone", [](Json& t) { t["outcome"] = "withdrawn"; }),
                         boardModelTask("web", [](Json& t) { t["area"] = {{"area_id", "web"}, {"name", "Web"}}; }),
                         boardModelTask("other", [](Json& t) { t["area"] = {{"area_id", "other"}, {"name", "Other"}}; }),
                     },
                     w.nowMillis()));
    m.poll();
    std::vector<std::string> ids;
    for (auto& a : m.asks()) ids.push_back(a.ask_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"plain", "web", "other"}));
    EXPECT_FALSE(m.ask("gone"));
    EXPECT_FALSE(m.ask("quiet"));
    EXPECT_TRUE(m.ask("web"));

    auto areaIds = [&](const std::string& area) {
        m.area.set(area);
        std::vector<std::string> out;
        for (auto& a : m.filtered()) out.push_back(a.ask_id);
        return out;
    };
    EXPECT_EQ(areaIds("all").size(), 3u);
    EXPECT_EQ(areaIds("web"), std::vector<std::string>{"web"});
    EXPECT_EQ(areaIds("other"), (std::vector<std::string>{"plain", "other"}));
    EXPECT_TRUE(areaIds("nowhere").empty());

    // The glance counts see withdrawn tasks, the list does not.
    auto counts = m.glanceCounts();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->in_progress, 3);
    EXPECT_EQ(counts->needs_attention, 0);
}

TEST(BoardModel, TasksBySessionKey) {
    BoardWorld w;
    auto& m = *w.model;
    auto withWho = [](const std::string& id, std::vector<Json> who) {
        Json t = task(id, "agents");
        t["who"] = who;
        return t;
    };
    Json unverified = who("claude", "u");
    unverified["session"].erase("verified");
    w.write(snapshot({withWho("one", {who("claude", "s1"), who("codex", "c1")}), withWho("two", {who("codex", "both")}),
                      withWho("three", {who("codex", "both")}), withWho("four", {unverified}),
                      withWho("five", {who("claude-code", "s5")})},
                     w.nowMillis()));
    m.poll();
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"claude-code:s1", "one"}, {"claude:s1", "one"},  {"codex:c1", "one"},   {"codex:both", std::nullopt},
        {"claude:u", std::nullopt}, {"claude:s5", "five"}, {"claude-code:s5", "five"}, {"s1", std::nullopt},
    };
    for (auto& [key, id] : cases) {
        auto found = m.askFor(key);
        EXPECT_EQ(found ? std::optional<std::string>(found->ask_id) : std::nullopt, id) << key;
    }
    w.clock.advance(121.0);
    m.poll();
    EXPECT_TRUE(m.stale());
    EXPECT_FALSE(m.askFor("claude:s1")) << "nothing is found on a stale board";
}

TEST(BoardModel, PendingRequestsSignedOutAndLabels) {
    BoardWorld w;
    auto& m = *w.model;
    Json s = snapshot({task("a")}, w.nowMillis());
    s["needs_you"]["requests"] = Json::array({Json{{"kind", "question"}}, waiting("r1", "a"), waiting("r1", "b")});
    w.write(s);
    m.poll();
    ASSERT_TRUE(m.waiting("r1"));
    EXPECT_EQ(m.waiting("r1")->ask_id, "a") << "the first with the id";
    EXPECT_FALSE(m.waiting("r2"));
    EXPECT_FALSE(m.signedOut());

    const std::pair<Json, bool> errors[] = {
        {Json{{"code", "bad_token"}, {"message", "m"}}, true},
        {Json{{"code", "bad_token"}, {"message", "m"}, {"retryable", false}}, true},
        {Json{{"code", "bad_token"}, {"message", "m"}, {"retryable", true}}, false},
        {Json{{"code", "Bad_token"}, {"message", "m"}}, false},
        {Json{{"code", "bad_token"}}, false},
    };
    for (auto& [error, out] : errors) {
        s["error"] = error;
        s["at"] = s["at"].get<double>() + 1;
        w.write(s);
        m.poll();
        EXPECT_EQ(m.signedOut(), out) << error.dump();
    }

    w.clock.advance(61.0);
    m.poll();
    EXPECT_FALSE(m.waiting("r1")) << "no lookups once the count is unknown";
}

TEST(BoardModel, GlanceCountsByTheDayOfTheModelClock) {
    pb::Env::Override zone("TZ", "Asia/Shanghai");
    BoardWorld w;
    auto& m = *w.model;
    // 2026-12-15 08:00 in Shanghai; its day began at 2026-12-14T16:00:00Z.
    w.clock.setNow(pb::fromCivilUTC({2026, 12, 15, 0, 0, 0}));
    auto done = [](const std::string& id, const std::string& changed) {
        Json t = task(id, "you", changed);
        t["outcome"] = "done";
        return t;
    };
    Json failing = task("f", "agents");
    failing["outcome"] = "failed";
    Json alerted = task("al", "agents");
    alerted["alerts"] = {"lost"};
    Json withdrawnAlert = task("wa");
    withdrawnAlert["outcome"] = "withdrawn";
    withdrawnAlert["alerts"] = {"x"};
    Json quietDone = done("qd", "2026-12-14T20:00:00Z");
    quietDone["quiet"] = true;
    w.write(snapshot({done("today", "2026-12-14T16:00:00Z"), done("frac", "2026-12-14T16:00:00.5+00:00"),
                      done("yesterday", "2026-12-14T15:59:59Z"), done("never", "long ago"), failing, alerted,
                      withdrawnAlert, quietDone},
                     w.nowMillis()));
    m.poll();
    auto c = m.glanceCounts();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->done_today, 2);
    EXPECT_EQ(c->needs_attention, 3) << "failed, alerted, and withdrawn with an alert";
    EXPECT_EQ(c->in_progress, 1);

    w.clock.advance(121.0);
    m.poll();
    EXPECT_FALSE(m.glanceCounts()) << "none while stale";
}

TEST(BoardModel, TheFocusAnchor) {
    BoardWorld w;
    auto& m = *w.model;
    Json s = snapshot({task("a"), task("b")}, w.nowMillis());
    auto with = [&](Json focus, Json left) {
        s["asks"].erase("focus");
        s["asks"].erase("left");
        if (!focus.is_null()) s["asks"]["focus"] = focus;
        if (!left.is_null()) s["asks"]["left"] = left;
        s["at"] = s["at"].get<double>() + 1;
        w.write(s);
        m.poll();
    };
    const Json session = {{"mirror_key", "claude:1"}, {"host", "claude"}};
    with(Json{{"ask_id", "a"}, {"said_at", "2026-12-15T08:00:00Z"}, {"session", session}},
         Json{{"ask_id", "b"}, {"at", "2026-12-15T07:00:00Z"}});
    auto focus = m.anchor(false);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->askId, "a");
    EXPECT_EQ(focus->title, "Task a");
    EXPECT_FALSE(focus->away);
    EXPECT_EQ(focus->saidAt, 1797321600.0);
    EXPECT_EQ(focus->session->mirror_key, "claude:1");
    auto left = m.anchor(true);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->askId, "b");
    EXPECT_TRUE(left->away);
    EXPECT_EQ(left->leftAt, 1797318000.0);
    EXPECT_EQ(left->saidAt, std::nullopt);
    EXPECT_FALSE(left->session) << "the focus is on another task";

    // Left off on the focused task: its said time and session come from the focus.
    with(Json{{"ask_id", "a"}, {"said_at", "2026-12-15T08:00:00Z"}, {"session", session}}, Json{{"ask_id", "a"}});
    EXPECT_EQ(m.anchor(true)->saidAt, 1797321600.0);
    EXPECT_TRUE(m.anchor(true)->session);

    // Left off on a task that is not on the board and has no title: the focus anchor instead.
    with(Json{{"ask_id", "a"}}, Json{{"ask_id", "zz"}});
    EXPECT_FALSE(m.anchor(true)->away);
    EXPECT_EQ(m.anchor(true)->askId, "a");
    // With a title of its own it stands.
    with(Json{{"ask_id", "a"}}, Json{{"ask_id", "zz"}, {"title", "Elsewhere"}});
    EXPECT_EQ(m.anchor(true)->title, "Elsewhere");
    // A focus on a task without a title: none; a focus with its own title: that.
    with(Json{{"ask_id", "zz"}}, nullptr);
    EXPECT_FALSE(m.anchor(false));
    with(Json{{"ask_id", "zz"}, {"title", "Own"}}, nullptr);
    EXPECT_EQ(m.anchor(false)->title, "Own");
    with(Json::object(), nullptr);
    EXPECT_FALSE(m.anchor(false)) << "a focus without a task id is none";
}

TEST(BoardModel, SeenMarksAndTheCaughtUpFile) {
    BoardWorld w;
    const std::string seenFile = w.peers.runDir() + "/asks-seen.json";
    w.write(snapshot({task("a"), task("b"), task("c")}, w.nowMillis()));
    auto& m = *w.model;
    m.poll();
    m.remember({m.asks()[0], m.asks()[1]});
    VondAsksModel::settleSeenFileForTesting();
    auto stored = w.defaults.dictionary("asks.seen");
    ASSERT_TRUE(stored);
    EXPECT_EQ(pb::sortedKeys(*stored), (Json{{"a", "2026-12-15T09:00:00Z"}, {"b", "2026-12-15T09:00:00Z"}}));
    EXPECT_FALSE(pb::exists(seenFile)) << "c has not been seen";
    // The same marks again write nothing.
    ASSERT_TRUE(w.defaults.synchronize());
    const auto written = pb::stampOf(pb::stat(w.defaults.filePath()));
    ASSERT_TRUE(written.exists);
    int changes = 0;
    auto heard = m.objectWillChange.sink([&] { ++changes; });
    m.remember({m.asks()[1], m.asks()[0]});
    m.remember({});
    heard.cancel();
    EXPECT_EQ(changes, 0) << "the same marks were made again";
    ASSERT_TRUE(w.defaults.synchronize());
    EXPECT_EQ(pb::stampOf(pb::stat(w.defaults.filePath())), written);

    m.remember({m.asks()[2]});
    VondAsksModel::settleSeenFileForTesting();
    auto text = pb::readFile(seenFile);
    ASSERT_TRUE(text);
    EXPECT_EQ(*pb::parse(*text), (Json{{"since", pb::isoUTC(w.clock.now())}}));
    EXPECT_EQ(pb::isoUTC(w.clock.now()), "2026-12-15T00:00:00Z");

    // A task that changed is not seen any more; marks of tasks the board dropped go.
    w.write(snapshot({task("a", "", "2026-12-15T10:00:00Z"), task("b")}, w.nowMillis() + 1));
    m.poll();
    pb::remove(seenFile);
    m.remember({m.asks()[1]});
    VondAsksModel::settleSeenFileForTesting();
    EXPECT_FALSE(pb::exists(seenFile));
    EXPECT_EQ(m.seen(), (VondAsksModel::SeenMarks{{"a", "2026-12-15T09:00:00Z"}, {"b", "2026-12-15T09:00:00Z"}}));

    // A new model reads the marks back; a value that is not text everywhere reads as none.
    VondAsksModel again(w.defaults);
    EXPECT_EQ(again.seen().size(), 2u);
    w.defaults.setDictionary("asks.seen", Json{{"a", "x"}, {"b", 1}});
    VondAsksModel bad(w.defaults);
    EXPECT_TRUE(bad.seen().empty());
}

// Two views of the board: one shows its tasks, the other its age.
struct BoardTasksView {
    VondAsksModel* model;
    int* runs;
    ui::View body(ui::Context&) const {
        ++*runs;
        return ui::Text(std::to_string(model->asks().size()) + " tasks");
    }
};
struct BoardAgeView {
    VondAsksModel* model;
    int* runs;
    ui::View body(ui::Context&) const {
        ++*runs;
        const auto waiting = model->waitingCount();
        return ui::Text(std::string(model->stale() ? "stale" : "current") + " waiting " +
                        (waiting ? std::to_string(*waiting) : std::string("unknown")));
    }
};

// The service writes the same board again every few seconds with new stamps: the views that show its age take
// the new stamps, the others are not run again; every subscriber still hears the new snapshot.
TEST(BoardModel, ABoardWrittenAgainLaterRefreshesOnlyTheViewsOfItsAge) {
    BoardWorld w;
    auto& m = *w.model;
    w.write(snapshot({task("a")}, w.nowMillis() - 100000));
    m.start();
    int taskRuns = 0, ageRuns = 0;
    auto views = [&] { return ui::VStack({ui::view(BoardTasksView{&m, &taskRuns}), ui::view(BoardAgeView{&m, &ageRuns})}); };
    ui::Host h(views());
    h.layout({300, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"1 tasks", "current waiting unknown"})) << "its summary is 100 s old";
    BoardModelCounts counts(m);
    taskRuns = ageRuns = 0;

    const double later = w.nowMillis();
    w.write(snapshot({task("a")}, later));
    w.clock.advance(1.0);
    ASSERT_TRUE(m.snapshot.get());
    EXPECT_EQ(m.snapshot.get()->at, later);
    EXPECT_EQ(counts.published, 1) << "subscribers hear the new stamps";
    h.layout({300, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"1 tasks", "current waiting 1"}));
    EXPECT_EQ(ageRuns, 1);
    EXPECT_EQ(taskRuns, 0) << "the tasks did not change";
    {
        ui::Host fresh(views());
        fresh.layout({300, 0});
        EXPECT_EQ(h.dump(), fresh.dump());
    }

    // The age runs from the new stamps: 130 s past the first, 30 s past the second, the board is current.
    w.clock.advance(29.0);
    h.layout({300, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"1 tasks", "current waiting 1"}));
    w.clock.advance(31.0);   // the summary is past its 60 s
    h.layout({300, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"1 tasks", "current waiting unknown"}));

    // A board that changed runs both again.
    taskRuns = ageRuns = 0;
    w.write(snapshot({task("a"), task("b")}, w.nowMillis()));
    w.clock.advance(1.0);
    h.layout({300, 0});
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"2 tasks", "current waiting 1"}));
    EXPECT_EQ(taskRuns, 1);
    EXPECT_EQ(ageRuns, 1);
}

}  // namespace
}  // namespace mv
