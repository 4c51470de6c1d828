#include <gtest/gtest.h>
#include <sys/stat.h>


#include "main/Board/VondAsksModel.hpp"
#include "main/Board/GlanceExport.hpp"
#include "main/Records/VondGlance.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/services/WidgetCenter.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
using mv::GlanceExport::Board;
using mv::VondGlance;

namespace {
// The glance as the person's own process writes it: no support folder of its own, the glance queue replaced
// by a manual one the test runs, the manual clock.
struct GlanceExportTestWorld {
    loop::ManualClock clock;
    b::Env::Override noSupportDir{"MIRRAVEL_SUPPORT_DIR", std::nullopt};
    std::shared_ptr<loop::ManualExecutor> queue = loop::makeManualExecutor();
    mv::SyncSnapshot running;
    Board board{2, VondGlance::Counts{3, 1, 0}, std::string("Ship the release")};
    GlanceExportTestWorld() {
        mv::KernelPaths::resetForTesting();
        mv::GlanceExport::resetForTesting();
        mv::GlanceExport::setQueueForTesting(queue->queue("glance"));
        platform::services::WidgetCenter::shared().resetForTesting();
        running.daemonRunning = true;
        b::removeTree(container());
        b::remove(runFile());
    }
    ~GlanceExportTestWorld() {
        queue->runAll();
        clock.advance(0);
        mv::GlanceExport::setQueueForTesting(std::nullopt);
        mv::GlanceExport::resetForTesting();
        mv::KernelPaths::resetForTesting();
    }
    // The file's folder by name: "<file>/.." does not resolve once the file exists.
    static std::string container() { return b::dirName(*VondGlance::url()); }
    static std::string file() { return *VondGlance::url(); }
    static std::string runFile() { return mv::KernelPaths::supportDir() + "/run/vond.json"; }
    // One refresh: the call, then the queued write (if any) and its completion on the main queue.
    size_t refresh(const Board& b, bool daemon = true) {
        auto s = running;
        s.daemonRunning = daemon;
        mv::GlanceExport::write(s, b);
        size_t jobs = queue->runAll();
        clock.advance(0);
        return jobs;
    }
    int reloads() const { return platform::services::WidgetCenter::shared().reloadRequests(); }
    std::optional<VondGlance> onDisk() const {
        auto t = b::readFile(file());
        return t ? VondGlance::decode(*t) : std::nullopt;
    }
};
}  // namespace

TEST(GlanceExport, FirstWriteReloadsThenTheSkipRules) {
    GlanceExportTestWorld w;
    EXPECT_EQ(w.refresh(w.board), 1u);
    EXPECT_EQ(w.reloads(), 1);
    auto g = w.onDisk();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->vond, "present");
    EXPECT_EQ(g->needs, 2);
    EXPECT_EQ(g->counts, (VondGlance::Counts{3, 1, 0}));
    EXPECT_EQ(g->askTitle, "Ship the release");
    EXPECT_NEAR(g->at, w.clock.now(), 1e-3);
    EXPECT_EQ(b::mode(w.file()).value_or(0) & 0777, 0600u);

    struct Step {
        double after;   // seconds since the last successful write
        bool changed;
        size_t writes;
        int reloads;
    } steps[] = {
        {2, false, 0, 1},      // unchanged, 2 s later: nothing
        {299, false, 0, 1},    // still under 300 s
        {300, false, 1, 1},    // rewritten with a fresh time, no reload
        {2, true, 1, 2},       // a change: written and reloaded at once
        {899, false, 1, 2},    // one rewrite at 300 s or more; no reload before 900 s
        {900, false, 1, 3},    // 900 s without a write: rewritten and reloaded
    };
    double lastAt = w.clock.now();
    int count = 5;
    for (auto& s : steps) {
        w.clock.setNow(lastAt + s.after);
        Board board = w.board;
        if (s.changed) board.waiting = count++;
        w.board = board;
        EXPECT_EQ(w.refresh(board), s.writes) << s.after;
        EXPECT_EQ(w.reloads(), s.reloads) << s.after;
        if (s.writes) lastAt = w.clock.now();
        EXPECT_NEAR(w.onDisk()->at, lastAt, 1e-3) << s.after;
    }
}

// A first task titled with a huge text still gives a glance the widget reads: the title is cut at a character.
TEST(GlanceExport, AHugeTitleIsCutSoTheWidgetStillReadsTheGlance) {
    GlanceExportTestWorld w;
    Board board = w.board;
    board.firstTitle = std::string(300 << 10, 'x') + "\u00e9";
    board.firstTitle = "\u00e9" + std::string(999, 'y') + *board.firstTitle;   // a two-byte character across the cut
    w.board = board;
    EXPECT_EQ(w.refresh(board), 1u);
    auto g = VondGlance::readFrom(w.file());
    ASSERT_TRUE(g) << "the widget's reader takes the file";
    ASSERT_TRUE(g->askTitle);
    EXPECT_LE(g->askTitle->size(), 1000u + 3u);
    EXPECT_TRUE(b::Text::isValidUtf8(*g->askTitle));
    EXPECT_TRUE(g->askTitle->ends_with("\u2026"));
}

TEST(GlanceExport, OneWriteInFlightAtATimeAndAChangeWaitsForIt) {
    GlanceExportTestWorld w;
    auto s = w.running;
    mv::GlanceExport::write(s, w.board);
    ASSERT_TRUE(mv::GlanceExport::inFlightSince());
    Board changed = w.board;
    changed.waiting = 7;
    mv::GlanceExport::write(s, changed);
    EXPECT_EQ(w.queue->pending(), 1u) << "the second call waits for the first";
    w.queue->runAll();
    w.clock.advance(0);
    EXPECT_FALSE(mv::GlanceExport::inFlightSince());
    EXPECT_EQ(w.onDisk()->needs, 2);
    EXPECT_EQ(w.refresh(changed), 1u);
    EXPECT_EQ(w.onDisk()->needs, 7);
    EXPECT_EQ(w.reloads(), 2);
}

TEST(GlanceExport, StateWordAndAbsentBoardValues) {
    GlanceExportTestWorld w;
    b::makeDirs(mv::KernelPaths::supportDir() + "/run");
    struct Case {
        const char* file;   // run/vond.json, or none
        bool daemon;
        const char* want;
    } cases[] = {
        {R"({"state":"covered"})", true, "covered"},
        {R"({"state":"covered"})", false, "off"},
        {R"({"state":3})", true, "present"},
        {"[1,2]", true, "present"},
        {"not json", true, "present"},
        {nullptr, true, "present"},
    };
    for (auto& c : cases) {
        if (c.file) b::writeAtomic(w.runFile(), c.file);
        else b::remove(w.runFile());
        EXPECT_EQ(mv::GlanceExport::stateWord(c.daemon), c.want) << (c.file ? c.file : "no file");
    }
    // A pipe with no writer standing in its place is passed over at once, never waited on.
    b::remove(w.runFile());
    ASSERT_EQ(::mkfifo(w.runFile().c_str(), 0600), 0);
    EXPECT_EQ(mv::GlanceExport::stateWord(true), "present");
    b::remove(w.runFile());
    w.refresh(Board{});
    auto text = b::readFile(w.file());
    ASSERT_TRUE(text);
    auto j = b::parse(*text);
    ASSERT_TRUE(j && j->is_object());
    EXPECT_EQ(j->size(), 2u) << *text;   // "vond" and "at" only: no nulls for the absent values
    EXPECT_TRUE(b::has(*j, "vond") && b::has(*j, "at"));
}

TEST(GlanceExport, AnOwnSupportFolderWritesOnlyIntoAPrivateContainer) {
    GlanceExportTestWorld w;
    b::Env::Override empty("MIRRAVEL_SUPPORT_DIR", std::string());
    // This test's own home and groups folder, as a run sets them up: the glance is written there.
    EXPECT_EQ(w.refresh(w.board), 1u);
    EXPECT_TRUE(w.onDisk());
    EXPECT_EQ(w.reloads(), 1);

    // The same process sharing the account's own home: nothing (the container here stays the test's own, so a
    // broken guard could never reach the person's files).
    mv::GlanceExport::resetForTesting();
    b::remove(w.file());
    b::Env::Override shared("HOME", b::Places::accountHome());
    EXPECT_EQ(w.refresh(w.board), 0u);
    EXPECT_FALSE(b::readFile(w.file()));
    EXPECT_EQ(w.reloads(), 1);
}

// The answer for one home is not kept for another: a process that comes to share the account's home stops
// writing at its next glance, and writes again once its home is its own.
TEST(GlanceExport, TheContainersPrivacyFollowsTheHome) {
    GlanceExportTestWorld w;
    b::Env::Override empty("MIRRAVEL_SUPPORT_DIR", std::string());
    EXPECT_EQ(w.refresh(w.board), 1u);
    Board other = w.board;
    other.waiting = 5;
    {
        b::Env::Override shared("HOME", b::Places::accountHome());
        EXPECT_EQ(w.refresh(other), 0u);
        EXPECT_EQ(w.onDisk()->needs, 2);
    }
    EXPECT_EQ(w.refresh(other), 1u);
    EXPECT_EQ(w.onDisk()->needs, 5);
}

TEST(GlanceExport, APrivateContainerLiesOutsideTheAccountsDataHomeUnderAHomeOfItsOwn) {
    struct Case {
        const char* container;
        const char* home;
        bool want;
    } cases[] = {
        {"/t/groups/G", "/t/home", true},
        {"/t/data/mirravel/groups/G", "/t/home", true},
        {"/home/ann/.local/share/mirravel/groups/G", "/t/home", false},
        {"/home/ann/.local/share", "/t/home", false},
        {"/home/ann/.local/share/x/../mirravel/groups/G", "/t/home", false},
        {"/home/ann/.local/share/../../../t/g", "/t/home", true},
        {"/home/ann/.local/share-old/G", "/t/home", true},
        {"/t/data/mirravel/groups/G", "/home/ann", false},
        {"/t/data/mirravel/groups/G", "/home/ann/", false},
        {"/t/data/mirravel/groups/G", "/home/./ann", false},
        {"relative/groups/G", "/t/home", false},
        {"", "/t/home", false},
        {"/t/groups/G", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mv::GlanceExport::containerIsPrivate(c.container, c.home, "/home/ann"), c.want)
            << c.container << " with HOME " << c.home;
}

TEST(GlanceExport, AFailedWriteKeepsThePreviousFileLogsOnceAndTriesAgain) {
    GlanceExportTestWorld w;
    w.refresh(w.board);
    auto before = b::readFile(w.file());
    ASSERT_TRUE(before);
    // The container cannot take a new file: a folder stands where the temporary's rename would go.
    b::Log::Capture log;
    b::remove(w.file());
    b::makeDirs(w.file() + "/blocker");
    Board changed = w.board;
    changed.waiting = 9;
    w.refresh(changed);
    w.clock.setNow(w.clock.now() + 2);
    w.refresh(changed);
    EXPECT_EQ(log.lines().size(), 1u) << "one line for a run of failures";
    EXPECT_EQ(mv::GlanceExport::last()->needs, 2) << "the last good glance stays";
    EXPECT_EQ(w.reloads(), 1);
    b::removeTree(w.file());
    b::writeAtomic(w.file(), *before, 0600);
    w.refresh(changed);
    EXPECT_EQ(w.onDisk()->needs, 9);
    EXPECT_EQ(w.reloads(), 2);
}

TEST(GlanceExport, TheStatusRefreshTakesTheBoardModelsValues) {
    GlanceExportTestWorld w;
    auto& asks = mv::VondAsksModel::shared();
    struct Reset {
        ~Reset() { mv::VondAsksModel::shared().snapshot.set(nullptr); }
    } reset;
    // The shared board may hold an earlier launch's failed poll: this test's board is read as it sets it.
    asks.loadError.set(false);
    double nowMs = w.clock.now() * 1000;
    mv::VondAsk task;
    task.ask_id = "a1";
    task.title = "Ship the release";
    task.changed_at = "2001-01-01T00:00:00Z";
    mv::VondAsksSnapshot snap;
    snap.at = nowMs;
    snap.status = "ok";
    snap.asks = mv::VondAsksList{};
    snap.asks->asks = {task};
    snap.needs_you = mv::VondAsksSnapshot::NeedsYou{};
    snap.needs_you->total = 3;
    snap.needs_you->at = nowMs;
    asks.clock.set(w.clock.now());
    asks.snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(snap));
    ASSERT_TRUE(asks.waitingCount());

    mv::GlanceExport::write(w.running);   // the overload the status model calls
    w.queue->runAll();
    w.clock.advance(0);
    auto g = w.onDisk();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->needs, 3);
    EXPECT_EQ(g->askTitle, "Ship the release");
    EXPECT_EQ(g->counts, asks.glanceCounts());
    ASSERT_TRUE(g->counts);

    // A board that can't tell leaves the keys out.
    asks.snapshot.set(nullptr);
    w.clock.setNow(w.clock.now() + 2);
    mv::GlanceExport::write(w.running);
    w.queue->runAll();
    w.clock.advance(0);
    g = w.onDisk();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->needs);
    EXPECT_FALSE(g->counts);
    EXPECT_FALSE(g->askTitle);
}

TEST(VondGlance, FileFormatBothWays) {
    VondGlance g{"covered", 4, VondGlance::referenceDate + 1.5, VondGlance::Counts{1, 2, 3}, std::string("Title")};
    EXPECT_EQ(g.encode(),
              R"({"vond":"covered","needs":4,"at":1.5,"counts":{"in_progress":1,"done_today":2,"needs_attention":3},"askTitle":"Title"})");
    EXPECT_EQ(VondGlance::decode(g.encode()), g);
    EXPECT_TRUE(VondGlance::decode(R"({"vond":"off","at":0,"extra":true})"));
    for (const char* bad : {R"({"at":0})", R"({"vond":"off"})", R"({"vond":"off","at":0,"counts":{"in_progress":1,"done_today":2}})",
                            R"({"vond":1,"at":0})", "[]", "", R"({"vond":"off","at":"now"})"})
        EXPECT_FALSE(VondGlance::decode(bad)) << bad;
    EXPECT_EQ(VondGlance::groupFrom(std::nullopt), "QZ7M3KX2VB.app.mirravel.vond");
    EXPECT_EQ(VondGlance::groupFrom(std::string("team.group")), "team.group");
}
