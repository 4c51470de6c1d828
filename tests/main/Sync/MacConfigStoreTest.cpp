#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/support/FileOpens.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace loop = platform::loop;
using MacConfigStore::Values;
using platform::base::Json;
using testkit::PeerWorld;

struct ConfigWorld {
    ConfigWorld() { defaults().removeAll(); }
    ~ConfigWorld() {
        MacConfigStore::setBeforeReplaceForTesting(nullptr);
        MacConfigStore::setBeforeSwapBackForTesting(nullptr);
    }
    static pb::Defaults& defaults() { return pb::Defaults::standard(); }
    std::string file() const { return peers.runDir() + "/mac-config.json"; }
    void write(const std::string& text) const { peers.writeFile("support/run/mac-config.json", text); }
    Json json() const { return pb::parse(pb::readFile(file()).value_or("")).value_or(Json()); }
    PeerWorld peers;
};

constexpr int64_t kMacConfigLargestRevision = std::numeric_limits<int64_t>::max();

TEST(MacConfigStore, ValuesFromTheFile) {
    struct Case { const char* name; std::string file; Values values; };
    const Values unusable = MacConfigStore::unusableFileValues();
    const std::vector<Case> cases = {
        {"version only", R"({"version":1})", {true, true, 7, std::nullopt, 0}},
        // A member of another kind is no default: agents may not use the Mac on a file like this.
        {"a number is no flag", R"({"version":1,"agent_use":0,"auto_cover":false})", unusable},
        {"a text is no flag", R"({"version":1,"agent_use":"yes"})", unusable},
        {"a null is no flag", R"({"version":1,"agent_use":null})", unusable},
        {"cover as a number", R"({"version":1,"auto_cover":0})", unusable},
        {"reports as a number", R"({"version":1,"reports":1})", unusable},
        {"14 days", R"({"version":1,"mirror_days":14,"reports":false})", {true, true, 14, false, 0}},
        {"21 days", R"({"version":1,"mirror_days":21})", {true, true, 7, std::nullopt, 0}},
        {"days as a flag", R"({"version":1,"mirror_days":true,"revision":4})", unusable},
        {"days as a text", R"({"version":1,"mirror_days":"14"})", unusable},
        {"fractional days", R"({"version":1,"mirror_days":14.5})", unusable},
        {"revision as a text", R"({"version":1,"revision":"4"})", unusable},
        {"revision as a flag", R"({"version":1,"revision":true})", unusable},
        {"negative revision", R"({"version":1,"revision":-3})", {true, true, 7, std::nullopt, 0}},
        {"largest revision", R"({"version":1,"revision":9223372036854775807})", {true, true, 7, std::nullopt, kMacConfigLargestRevision}},
        {"revision beyond the largest integer", R"({"version":1,"revision":18446744073709551615})",
         {true, true, 7, std::nullopt, kMacConfigLargestRevision}},
        {"revision beyond, written as a float", R"({"version":1,"revision":1e19})", {true, true, 7, std::nullopt, kMacConfigLargestRevision}},
        {"fractional revision", R"({"version":1,"revision":2.5})", unusable},
        {"newer version", R"({"version":2,"agent_use":true})", unusable},
        {"no version", R"({"agent_use":true})", unusable},
        {"not JSON", "{agent_use: true", unusable},
        {"not an object", "[1]", unusable},
    };
    EXPECT_FALSE(unusable.agentUse);
    EXPECT_EQ(unusable.reports, std::nullopt) << "reports not chosen: the region decides";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigWorld w;
        w.write(c.file);
        EXPECT_EQ(MacConfigStore::current(w.defaults()), c.values);
        EXPECT_EQ(pb::readFile(w.file()), c.file) << "reading rewrote the file";
    }
}

TEST(MacConfigStore, UnusableAndNewerFiles) {
    {
        ConfigWorld w;
        w.write(R"({"version":2,"agent_use":true,"x":1})");
        EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = true; }), std::nullopt);
        EXPECT_EQ(pb::readFile(w.file()), R"({"version":2,"agent_use":true,"x":1})");
    }
    {
        // A consent of another kind is neither read as given nor written over by anything but the person.
        ConfigWorld w;
        const std::string file = R"({"version":1,"agent_use":1,"revision":3})";
        w.write(file);
        EXPECT_EQ(MacConfigStore::read(w.defaults()).unusable, true);
        EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.mirrorDays = 30; }), std::nullopt);
        EXPECT_EQ(pb::readFile(w.file()), file);
    }
    {
        ConfigWorld w;
        w.write("not json");
        // Nothing but the person's own change replaces a file that could not be read.
        EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.mirrorDays = 30; }), std::nullopt);
        EXPECT_EQ(pb::readFile(w.file()), "not json");
        auto v = MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.mirrorDays = 30; }, MacConfigStore::Unreadable::replace);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, (Values{false, true, 30, std::nullopt, 1}));
        Json j = w.json();
        EXPECT_EQ(j["revision"], 1);
        EXPECT_EQ(j["agent_use"], false) << "agent use is written as it was read";
        EXPECT_FALSE(j.contains("reports")) << "a choice nobody made was written";
        EXPECT_EQ(j["updated_by"], "vond");
        // Afterwards the region still decides about reports, and agent use stays off until it is turned on.
        EXPECT_EQ(MacConfigStore::current(w.defaults()), (Values{false, true, 30, std::nullopt, 1}));
        EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = true; }),
                  (Values{true, true, 30, std::nullopt, 2}));
    }
}

// Looked at on every change in the run folder and every few seconds: the file is opened again only once it is
// another version, whether it parsed or not; a rewrite in place of the same size is another version.
TEST(MacConfigStore, AReadingOpensTheFileOnlyWhenItChanged) {
    ConfigWorld w;
    mvtest::FileOpens watch;
    auto opens = [&] { return watch.take(); };
    struct Case {
        const char* name;
        const char* text;
        bool unusable;
    } cases[] = {
        {"readable", R"({"version":1,"agent_use":false,"revision":4})", false},
        {"truncated", R"({"version":1,"agent_use":fa)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.write(c.text);
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
        const int wd = watch.watch(w.file());
        ASSERT_GE(wd, 0);
        EXPECT_EQ(MacConfigStore::read(w.defaults()).unusable, c.unusable);
        EXPECT_EQ(opens(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(MacConfigStore::read(w.defaults()).unusable, c.unusable);
            EXPECT_FALSE(MacConfigStore::read(w.defaults()).values.agentUse);
        }
        EXPECT_EQ(opens(), 0) << "an unchanged file was read again";
        watch.unwatch(wd);
    }
    // Rewritten in place to the same size and modification time: read again.
    const auto before = pb::stat(w.file());
    std::ofstream(w.file(), std::ios::in | std::ios::out) << R"({"version":1,"revision":77})";
    ASSERT_TRUE(pb::setMTime(w.file(), before.mtimeNs));
    ASSERT_EQ(pb::stat(w.file()).size, before.size);
    const auto after = MacConfigStore::read(w.defaults());
    EXPECT_FALSE(after.unusable);
    EXPECT_EQ(after.values.revision, 77);
}

// A reading kept for an unchanged file gives way at the next read to whatever stands there now.
TEST(MacConfigStore, AKeptReadingGivesWayToWhatStandsThereNow) {
    const std::string kept = R"({"version":1,"agent_use":false,"revision":4})";
    struct Case {
        const char* name;
        std::function<void(const ConfigWorld&)> change;
        bool unusable;
        int64_t revision;
    };
    const Case cases[] = {
        {"rewritten", [](const ConfigWorld& w) { w.write(R"({"version":1,"agent_use":false,"revision":5})"); }, false, 5},
        {"a link to the same text in its place",
         [&](const ConfigWorld& w) {
             const std::string copy = w.peers.runDir() + "/copy.json";
             ASSERT_TRUE(pb::writeAtomic(copy, kept));
             ASSERT_TRUE(pb::remove(w.file()));
             ASSERT_EQ(::symlink(copy.c_str(), w.file().c_str()), 0);
         },
         true, 0},
        {"a folder in its place",
         [](const ConfigWorld& w) {
             ASSERT_TRUE(pb::remove(w.file()));
             ASSERT_TRUE(pb::makeDirs(w.file()));
         },
         true, 0},
        {"a pipe in its place, which nobody writes to",
         [](const ConfigWorld& w) {
             ASSERT_TRUE(pb::remove(w.file()));
             ASSERT_EQ(::mkfifo(w.file().c_str(), 0600), 0);
         },
         true, 0},
        {"100 MB in its place",
         [](const ConfigWorld& w) {
             const std::string big = w.peers.runDir() + "/big.json";
             ASSERT_TRUE(pb::writeAtomic(big, R"({"version":1,"revision":9,"pad":")"));
             ASSERT_EQ(::truncate(big.c_str(), 100 << 20), 0);
             ASSERT_TRUE(pb::rename(big, w.file()));
         },
         true, 0},
        {"cut short", [](const ConfigWorld& w) { w.write(R"({"version":1,"agent_use":true,"revision":)"); }, true, 0},
        {"removed", [](const ConfigWorld& w) { ASSERT_TRUE(pb::remove(w.file())); }, false, 1},   // migrated again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigWorld w;
        w.write(kept);
        std::this_thread::sleep_for(std::chrono::milliseconds(70));   // settled: the reading is kept
        for (int i = 0; i < 3; ++i) ASSERT_EQ(MacConfigStore::read(w.defaults()).values.revision, 4);
        c.change(w);
        const auto now = MacConfigStore::read(w.defaults());
        EXPECT_EQ(now.unusable, c.unusable);
        EXPECT_EQ(now.values.revision, c.revision);
        EXPECT_EQ(MacConfigStore::read(w.defaults()), now);
        if (!c.unusable) continue;
        // What could not be read stays as it stands: only the person's own change replaces it.
        const auto standing = pb::stampOf(pb::lstat(w.file()));
        EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.mirrorDays = 30; }), std::nullopt);
        EXPECT_EQ(pb::stampOf(pb::lstat(w.file())), standing);
    }
}

TEST(MacConfigStore, Migration) {
    ConfigWorld w;
    w.defaults().setBool("coverOnWild", false);
    w.peers.writeFile("support/scope.json", R"({"historyDays": 20.7})");
    loop::ManualClock clock;
    EXPECT_EQ(MacConfigStore::current(w.defaults()), (Values{true, false, 14, std::nullopt, 1}));
    const Json j = w.json();
    EXPECT_EQ(j, (Json{{"agent_use", true}, {"auto_cover", false}, {"mirror_days", 14}, {"revision", 1},
                       {"updated_at", "2026-12-15T00:00:00.000Z"}, {"updated_by", "migration"}, {"version", 1}}));
    EXPECT_EQ(pb::readFile(w.file()), pb::dumpSortedPretty(j));
    EXPECT_EQ(pb::stat(w.file()).mode, 0600u);
    EXPECT_FALSE(w.defaults().contains("coverOnWild"));
    for (const auto& name : pb::listDir(w.peers.runDir())) EXPECT_FALSE(name.ends_with(".tmp")) << name;

    // "autoCover" wins over "coverOnWild"; thirty days or more give 30.
    pb::remove(w.file());
    w.defaults().setBool("autoCover", true);
    w.defaults().setBool("coverOnWild", false);
    w.peers.writeFile("support/scope.json", R"({"historyDays": 45})");
    EXPECT_EQ(MacConfigStore::current(w.defaults()), (Values{true, true, 30, std::nullopt, 1}));
}

TEST(MacConfigStore, TheOlderSettingStaysWhenTheFirstFileCannotBeWritten) {
    ConfigWorld w;
    w.peers.writeFile("support/run", "a file where the folder should be");
    w.defaults().setBool("coverOnWild", false);
    EXPECT_EQ(MacConfigStore::current(w.defaults()), (Values{true, false, 7, std::nullopt, 1}));
    EXPECT_EQ(w.defaults().boolean("coverOnWild"), false);
    EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = false; }), std::nullopt);
}

TEST(MacConfigStore, Updates) {
    ConfigWorld w;
    w.write(R"({"version":1,"revision":4,"reports":true,"theirs":{"k":[1]},"updated_by":"ferrant"})");
    const std::string before = *pb::readFile(w.file());
    auto same = MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = true; });
    EXPECT_EQ(same, (Values{true, true, 7, true, 4}));
    EXPECT_EQ(pb::readFile(w.file()), before) << "an unchanged value was written";

    auto changed = MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.autoCover = false; });
    EXPECT_EQ(changed, (Values{true, false, 7, true, 5}));
    Json j = w.json();
    EXPECT_EQ(j["theirs"], (Json{{"k", {1}}}));
    EXPECT_EQ(j["reports"], true);
    EXPECT_EQ(j["updated_by"], "vond");

    MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.reports.reset(); });
    EXPECT_FALSE(w.json().contains("reports"));

    // The counter stops at the largest integer.
    w.write(R"({"version":1,"revision":9223372036854775807})");
    EXPECT_EQ(MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.autoCover = false; }),
              (Values{true, false, 7, std::nullopt, kMacConfigLargestRevision}));
    EXPECT_EQ(w.json()["revision"], kMacConfigLargestRevision);
}

TEST(MacConfigStore, AnotherWritersChangeIsNotLost) {
    ConfigWorld w;
    w.write(R"({"version":1,"revision":5})");
    int raced = 0;
    MacConfigStore::setBeforeReplaceForTesting([&] {
        if (raced++) return;
        // The sync service rewrites the file between our read and our rename.
        loop::ProcessOptions o;
        o.executable = PeerWorld::nodePath();
        o.args = {KernelPaths::ferrantScript(), "mac-config-write", R"({"reports":true,"relay_hint":"x"})"};
        o.env = pb::Env::all();
        // A writer that does not take the lock file (ours holds it now): the swap back still keeps its change.
        o.env["MIRRAVEL_MACCONFIG_UNLOCKED"] = "1";
        ASSERT_EQ(loop::Process::run(o).status, 0);
    });
    auto v = MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = false; });
    EXPECT_EQ(raced, 2) << "the change was not redone";
    EXPECT_EQ(v, (Values{false, true, 7, true, 7}));
    const Json j = w.json();
    EXPECT_EQ(j["agent_use"], false);
    EXPECT_EQ(j["reports"], true) << "the other writer's change was lost";
    EXPECT_EQ(j["relay_hint"], "x");
    EXPECT_EQ(j["revision"], 7);
    for (const auto& name : pb::listDir(w.peers.runDir())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

void ferrantWrites(const std::string& set) {
    loop::ProcessOptions o;
    o.executable = PeerWorld::nodePath();
    o.args = {KernelPaths::ferrantScript(), "mac-config-write", set};
    o.env = pb::Env::all();
    o.env["MIRRAVEL_MACCONFIG_UNLOCKED"] = "1";   // racing us inside our own lock: a writer that takes none
    ASSERT_EQ(loop::Process::run(o).status, 0);
}

// The service's file that ours displaced is being given back while the service writes twice more, each time
// over whatever stands there then. Its last file must be the one left standing, and our change redone on it.
TEST(MacConfigStore, TheServicesLastFileStandsAfterItsDisplacedOneIsGivenBack) {
    ConfigWorld w;
    w.write(R"({"version":1,"revision":5})");
    int before = 0;
    MacConfigStore::setBeforeReplaceForTesting([&] {
        if (!before++) ferrantWrites(R"({"ferrant_tag":"x","relay_hint":"kept"})");
    });
    std::vector<std::string> swaps = {R"({"ferrant_tag":"y"})", R"({"ferrant_tag":"z"})"};
    MacConfigStore::setBeforeSwapBackForTesting([&] {
        if (swaps.empty()) return;
        ferrantWrites(swaps.front());
        swaps.erase(swaps.begin());
    });
    auto v = MacConfigStore::update(w.defaults(), "vond", [](Values& v) { v.agentUse = false; });
    ASSERT_TRUE(v);
    EXPECT_TRUE(swaps.empty());
    const Json j = w.json();
    EXPECT_EQ(j["ferrant_tag"], "z") << "a later file of the service was swapped out again";
    EXPECT_EQ(j["relay_hint"], "kept");
    EXPECT_EQ(j["agent_use"], false);
    EXPECT_EQ(j["updated_by"], "vond");
    EXPECT_EQ(j["revision"], v->revision);
    for (const auto& name : pb::listDir(w.peers.runDir())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// The sync service rewrites the file again and again while this side changes it, each of ours waiting a
// random moment between its last look at the file and putting the new one in place, and again before each
// swap that gives back a file of the service it displaced. Whatever the timing, the service's last rewrite
// of each round is still on disk when both are done.
TEST(MacConfigStore, AConcurrentWritersChangesSurviveAtRandomMoments) {
    ConfigWorld w;
    w.write(R"({"version":1,"revision":1})");
    std::mt19937 random(std::random_device{}());
    auto pause = [&](int most) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, most)(random)));
    };
    MacConfigStore::setBeforeReplaceForTesting([&] { pause(1500); });
    MacConfigStore::setBeforeSwapBackForTesting([&] { pause(1000); });
    constexpr int kRounds = 24;
    int ours = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string tag = "r" + std::to_string(round);
        std::atomic<bool> done{false};
        loop::ProcessResult theirs;
        std::thread writer([&] {
            loop::ProcessOptions o;
            o.executable = PeerWorld::nodePath();
            o.args = {KernelPaths::ferrantScript(), "mac-config-writes", "5", "3", tag};
            o.env = pb::Env::all();
            theirs = loop::Process::run(o);
            done = true;
        });
        bool on = false;
        while (!done) {
            on = !on;
            // May give up when the service wins every time; its changes must survive either way.
            if (MacConfigStore::update(w.defaults(), "vond", [&](Values& v) { v.autoCover = on; })) ++ours;
            // A random moment out of the lock too: the service, woken when we let go of it, gets its turn
            // instead of losing every race to this loop until its own wait runs out.
            pause(500);
        }
        writer.join();
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        EXPECT_EQ(w.json()["ferrant_tag"], tag + "-5") << "the service's last change was lost";
    }
    EXPECT_GT(ours, kRounds) << "the two writers never overlapped";
    for (const auto& name : pb::listDir(w.peers.runDir())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST(MacConfigStore, Region) {
    ConfigWorld w;
    w.peers.setEnv("MIRRAVEL_MAC_REGION", "fr");
    EXPECT_EQ(MacConfigStore::macRegion(), "FR");
    w.peers.setEnv("MIRRAVEL_MAC_REGION", "fra");
    EXPECT_EQ(MacConfigStore::macRegion(), std::nullopt);
    EXPECT_EQ(MacConfigStore::reportsOffRegions().size(), 31u);
}

// --- The model --------------------------------------------------------------------------------------

TEST(MacConfigModel, ReportsByRegion) {
    struct Case { std::optional<std::string> region; bool reports; };
    for (const auto& c : std::vector<Case>{{"FR", false}, {"US", true}, {"gb", false}, {std::nullopt, true}}) {
        SCOPED_TRACE(c.region.value_or("none"));
        ConfigWorld w;
        w.peers.setEnv("MIRRAVEL_MAC_REGION", c.region.value_or(""));
        w.peers.setEnv("LC_ALL", "C");
        w.peers.setEnv("LANG", "C");
        w.write(R"({"version":1})");
        auto model = MacConfigModel::makeForTesting();
        EXPECT_EQ(model->reports.get(), c.reports);
    }
}

TEST(MacConfigModel, FollowsTheFileAndItsSetters) {
    ConfigWorld w;
    loop::ManualClock clock;
    w.peers.setEnv("MIRRAVEL_MAC_REGION", "us");
    w.write(R"({"version":2})");
    auto model = MacConfigModel::makeForTesting();
    EXPECT_FALSE(model->agentUse.get()) << "a file of another version";
    EXPECT_TRUE(model->reports.get()) << "reports not chosen: the region decides";
    model->setAgentUse(true);
    EXPECT_FALSE(model->agentUse.get());
    EXPECT_EQ(pb::readFile(w.file()), R"({"version":2})");

    w.write(R"({"version":1,"revision":3,"auto_cover":false})");
    int changes = 0;
    auto sub = model->objectWillChange.sink([&] { ++changes; });
    clock.advance(MacConfigModel::kPollInterval);   // the poll alone, no folder events served
    EXPECT_TRUE(model->agentUse.get());
    EXPECT_FALSE(model->autoCover.get());
    EXPECT_EQ(model->revision.get(), 3);
    EXPECT_EQ(w.defaults().boolean("autoCover"), false);
    changes = 0;
    model->setAutoCover(false);
    model->reload();
    EXPECT_EQ(changes, 0) << "an unchanged value was published";
    EXPECT_EQ(w.json()["revision"], 3);

    model->setReports(false);
    EXPECT_FALSE(model->reports.get());
    EXPECT_EQ(model->revision.get(), 4);

    // Deleted: the next reload migrates again, with the cover setting last applied.
    pb::remove(w.file());
    model->reload();
    EXPECT_EQ(model->revision.get(), 1);
    EXPECT_EQ(w.json()["auto_cover"], false);
    EXPECT_EQ(w.json()["updated_by"], "migration");
}

TEST(MacConfigModel, ReadsAgainOnlyForEventsThatMayConcernItsFile) {
    ConfigWorld w;
    loop::ManualClock clock;   // no poll runs: only folder events can make the model read
    w.write(R"({"version":1,"revision":1,"auto_cover":false})");
    auto model = MacConfigModel::makeForTesting();
    ASSERT_FALSE(model->autoCover.get());
    // A reading copies auto cover into the older setting: set apart from the file, it tells whether one ran.
    auto serve = [] { while (loop::RunLoop::main().runOnce(0.2)) {} };
    auto readAgain = [&] { return w.defaults().boolean("autoCover") == false; };
    serve();
    w.defaults().setBool("autoCover", true);
    // What the application itself rewrites in the folder every few seconds, written as it writes it.
    for (int i = 0; i < 3; ++i) pb::writeAtomicUnsynced(w.peers.runDir() + "/vond.json", R"({"state":"present"})", 0600);
    w.peers.writeFile("support/run/status.json", "{}");
    serve();
    EXPECT_FALSE(readAgain()) << "another file's events read the settings file";

    w.write(R"({"version":1,"revision":2,"auto_cover":false})");
    EXPECT_TRUE(loop::RunLoop::main().runUntil(readAgain, 10)) << "its own file's change was not read";
    EXPECT_EQ(model->revision.get(), 2);

    struct Case { const char* name; uint32_t mask; bool concerns; };
    for (const auto& c : std::vector<Case>{{"mac-config.json", IN_MOVED_TO, true},
                                           {"mac-config.json", IN_DELETE, true},
                                           {"", IN_DELETE_SELF, true},
                                           {"", IN_Q_OVERFLOW, true},
                                           {"vond.json", IN_Q_OVERFLOW, true},
                                           {".vond.json.spare", IN_MOVED_TO, false},
                                           {"vond.json", IN_MOVED_TO, false},
                                           {".mac-config.1.tmp", IN_CLOSE_WRITE, false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.mask));
        EXPECT_EQ(MacConfigModel::concernsFile(loop::FileEvent{c.name, c.mask}), c.concerns);
    }
}

TEST(MacConfigModel, NoticesTheSyncServiceWriting) {
    ConfigWorld w;
    w.write(R"({"version":1,"revision":1})");
    auto model = MacConfigModel::makeForTesting();
    ASSERT_TRUE(model->agentUse.get());
    loop::ProcessOptions o;
    o.executable = PeerWorld::nodePath();
    o.args = {KernelPaths::ferrantScript(), "mac-config-write", R"({"agent_use":false})"};
    o.env = pb::Env::all();
    ASSERT_EQ(loop::Process::run(o).status, 0);
    // The folder event arrives without any clock time passing.
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return !model->agentUse.get(); }, 10));
    EXPECT_EQ(model->revision.get(), 2);
}

}  // namespace
}  // namespace mv
