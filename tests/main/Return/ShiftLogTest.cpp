// The shift log in the defaults, the longest absence and the week, the local counters and their addition to a
// diagnostics file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/Records/ShiftLog.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace pb = platform::base;
using mv::testkit::Json;
using mv::testkit::shiftAt;

namespace {
struct FreshDefaults {
    pb::Defaults d{"test.return." + pb::Uuid::makeLower()};
    ~FreshDefaults() { d.removeAll(); }
};
}  // namespace

TEST(ShiftLog, AppendsInOrderTrimsAt500AndKeepsEveryFieldAcrossARestart) {
    FreshDefaults f;
    {
        // A full log as a restart finds it (every save writes the whole defaults file, so it is stored once).
        std::vector<ShiftRecord> filled;
        for (int i = 499; i >= 0; --i) filled.push_back(shiftAt("s" + std::to_string(i), 1000.0 + i));
        f.d.setData(ShiftLog::kKey, ShiftLog::encode(filled));
        ShiftLog log(&f.d);
        ASSERT_EQ(log.records.get().size(), 500u);
        log.append(shiftAt("middle", 1200.5));
        EXPECT_EQ(log.records.get()[299].id, "middle") << "sorted in by its return";
        EXPECT_FALSE(log.record("s0")) << "the oldest went";
        log.append(shiftAt("older", 10));   // older than all: it is the one dropped
        EXPECT_FALSE(log.record("older"));
        log.append(shiftAt("new", 5000));
        EXPECT_EQ(log.records.get().size(), 500u);
        EXPECT_EQ(log.records.get().front().id, "new");
        EXPECT_FALSE(log.record("s1")) << "the oldest went";
        log.append(shiftAt("tie", 5000));
        EXPECT_EQ(log.records.get()[0].id, "tie") << "a new record goes ahead of one with the same time";
        ShiftRecord full = shiftAt("full", 6000.0001234, 30);
        full.mode = "sleep";
        full.counts = HandoverCounts{3, 0, 1};
        full.stop = HandoverStop{"usage_limit", 7000.25};
        full.sitrepId = "sr-1";
        log.append(full);
    }
    ShiftLog again(&f.d);
    ASSERT_EQ(again.records.get().size(), 500u);
    auto full = again.record("full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->mode, "sleep");
    EXPECT_EQ(full->counts, (HandoverCounts{3, 0, 1}));
    EXPECT_EQ(full->stop->reason, std::optional<std::string>("usage_limit"));
    EXPECT_NEAR(*full->stop->until, 7000.25, 1e-6);
    EXPECT_NEAR(full->returnedAt, 6000.0001234, 1e-6) << "fractions of a millisecond survive";
    EXPECT_EQ(full->sitrepId, std::optional<std::string>("sr-1"));
    // The stored form: camelCase, milliseconds, absent fields left out.
    auto stored = pb::parse(*f.d.data(ShiftLog::kKey));
    ASSERT_TRUE(stored && stored->is_array());
    const Json& first = (*stored)[0];
    EXPECT_EQ(first["id"], "full");
    EXPECT_NEAR(first["returnedAt"].get<double>(), 6000000.1234, 1e-3);
    EXPECT_FALSE((*stored)[1].contains("counts"));
    EXPECT_FALSE((*stored)[1].contains("leftAt"));
}

TEST(ShiftLog, AnUpdateThatChangesNothingPublishesAndSavesNothing) {
    FreshDefaults f;
    ShiftLog log(&f.d);
    log.append(shiftAt("a", 100));
    int published = 0;
    auto c = log.records.publisher().sink([&](const auto&) { ++published; });
    published = 0;
    auto before = f.d.data(ShiftLog::kKey);
    log.update("a", [](ShiftRecord& r) { r.mode = "away"; });
    log.update("nobody", [](ShiftRecord& r) { r.mode = "wild"; });
    EXPECT_EQ(published, 0);
    log.update("a", [](ShiftRecord& r) { r.mode = "wild"; });
    EXPECT_EQ(published, 1);
    EXPECT_NE(f.d.data(ShiftLog::kKey), before);
}

TEST(ShiftLog, AStoredLogThatIsDamagedOrHugeStartsEmpty) {
    std::string good = ShiftLog::encode({shiftAt("a", 100)});
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases{
        {"not JSON", "{[oops"},
        {"an object", "{\"id\":\"a\"}"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"a record without id", R"([{"returnedAt":1000,"mode":"away"}])"},
        {"a record without returnedAt", R"([{"id":"a","mode":"away"}])"},
        {"a record without mode", R"([{"id":"a","returnedAt":1000}])"},
        {"counts short of a key", R"([{"id":"a","returnedAt":1000,"mode":"away","counts":{"done":1,"stopped":0}}])"},
        {"a date as text", R"([{"id":"a","returnedAt":"1000","mode":"away"}])"},
        {"a count with a fraction", R"([{"id":"a","returnedAt":1000,"mode":"away","counts":{"done":1.5,"stopped":0,"needsYou":0}}])"},
        {"one bad record among good ones", "[" + good.substr(1, good.size() - 2) + ",7]"},
        {"50 MB", "[" + std::string(50 << 20, ' ') + "]"},
    };
    for (auto& c : cases) {
        FreshDefaults f;
        f.d.setData(ShiftLog::kKey, c.bytes);
        ShiftLog log(&f.d);
        EXPECT_TRUE(log.records.get().empty()) << c.name;
        // The next save replaces the damage with the current list.
        log.append(shiftAt("b", 200));
        EXPECT_EQ(ShiftLog::decode(*f.d.data(ShiftLog::kKey))->size(), 1u) << c.name;
    }
    FreshDefaults f;
    f.d.setString(ShiftLog::kKey, good);   // a text, not data
    EXPECT_TRUE(ShiftLog(&f.d).records.get().empty());
}

TEST(ShiftLog, LongestAbsence) {
    auto r = [](const char* id, double returned, std::optional<double> minutes) { return shiftAt(id, returned, minutes); };
    struct Case {
        const char* name;
        std::vector<ShiftRecord> log;
        ShiftRecord record;
        bool longest;
    };
    std::vector<Case> cases{
        {"one earlier absence", {r("a", 100000, 10)}, r("x", 200000, 20), false},
        {"900 s against 600 s and 900 s", {r("a", 100000, 10), r("b", 110000, 15)}, r("x", 200000, 15), false},
        {"901 s", {r("a", 100000, 10), r("b", 110000, 15)}, shiftAt("x", 200000, 901.0 / 60), true},
        {"earlier records without leftAt are ignored", {r("a", 100000, 10), r("b", 110000, std::nullopt), r("c", 120000, 5)},
         r("x", 200000, 11), true},
        {"only one with a leftAt", {r("a", 100000, 10), r("b", 110000, std::nullopt)}, r("x", 200000, 11), false},
        {"later records are ignored", {r("a", 100000, 10), r("b", 110000, 5), r("later", 300000, 999)}, r("x", 200000, 11), true},
        {"no leftAt itself", {r("a", 100000, 10), r("b", 110000, 5)}, r("x", 200000, std::nullopt), false},
    };
    for (auto& c : cases) {
        auto all = c.log;
        all.push_back(c.record);
        EXPECT_EQ(ShiftLog::isLongest(c.record, all), c.longest) << c.name;
    }
}

TEST(ShiftLog, WeekTotals) {
    auto cal = pb::Calendar(*pb::TimeZone::named("Asia/Shanghai"), 2);   // weeks begin on Monday
    // Wednesday 2026-12-16 12:00 in Shanghai.
    double now = cal.date({2026, 12, 16, 12, 0, 0});
    double monday = cal.date({2026, 12, 14, 0, 0, 0});
    auto withCounts = [](ShiftRecord r, HandoverCounts c) {
        r.counts = c;
        return r;
    };
    EXPECT_FALSE(ShiftLog::week({shiftAt("old", monday - 1)}, now, cal));
    EXPECT_EQ(ShiftLog::week({shiftAt("bare", monday)}, now, cal), (ShiftLog::Week{1, 0, 0}));
    auto w = ShiftLog::week({withCounts(shiftAt("a", now), {3, 9, 1}), withCounts(shiftAt("b", monday + 60), {2, 0, 4}),
                             shiftAt("c", now - 60), withCounts(shiftAt("old", monday - 1), {100, 0, 100})},
                            now, cal);
    EXPECT_EQ(w, (ShiftLog::Week{3, 5, 5})) << "stopped is not summed; last week's records are out";
    // Counts as large or as small as an integer holds (a damaged log, a service's sitreps) end the totals at
    // the ends instead of wrapping round.
    auto huge = withCounts(shiftAt("h1", now), {INT64_MAX, 0, INT64_MIN});
    auto again = withCounts(shiftAt("h2", now - 1), {INT64_MAX, 0, INT64_MIN});
    EXPECT_EQ(ShiftLog::week({huge, again}, now, cal), (ShiftLog::Week{2, INT64_MAX, INT64_MIN}));
}

TEST(ZuliChecks, CountsAndASnapshotOfTheSix) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        std::map<std::string, int64_t> afterBump;   // the stored dictionary after one card_made
    };
    std::vector<Case> cases{
        {"nothing stored", std::nullopt, {{"card_made", 1}}},
        {"a text among the values", Json{{"card_made", 4}, {"handover_shown", "x"}}, {{"card_made", 1}}},
        {"a fraction among the values", Json{{"card_made", 4}, {"handover_shown", 1.5}}, {{"card_made", 1}}},
        {"an extra old counter", Json{{"card_made", 4}, {"old_counter", 7}}, {{"card_made", 5}, {"old_counter", 7}}},
        {"a count at the top", Json{{"card_made", INT64_MAX}}, {{"card_made", INT64_MAX}}},
    };
    for (auto& c : cases) {
        FreshDefaults f;
        if (c.stored) f.d.setDictionary(ZuliChecks::kDefaultsKey, *c.stored);
        auto snap = ZuliChecks::snapshot(f.d);
        EXPECT_EQ(snap.size(), 6u) << c.name;
        EXPECT_FALSE(snap.count("old_counter")) << c.name;
        ZuliChecks::bump(ZuliChecks::Name::cardMade, f.d);
        auto stored = *f.d.dictionary(ZuliChecks::kDefaultsKey);
        std::map<std::string, int64_t> got;
        for (auto& [k, v] : stored.items()) got[k] = v.get<int64_t>();
        EXPECT_EQ(got, c.afterBump) << c.name;
    }
    FreshDefaults f;
    f.d.setString(ZuliChecks::kDefaultsKey, "damaged");
    ZuliChecks::bump(ZuliChecks::Name::handoverShown, f.d);
    ZuliChecks::bump(ZuliChecks::Name::handoverShown, f.d);
    auto snap = ZuliChecks::snapshot(f.d);
    EXPECT_EQ(snap["handover_shown"], 2);
    EXPECT_EQ(snap["card_shared"], 0);
}

TEST(ZuliChecks, DiagnosticsAdditionsRewriteOnlyTheServicesOwnFile) {
    mv::testkit::PeerWorld world;
    FreshDefaults f;
    ZuliChecks::bump(ZuliChecks::Name::cardSaved, f.d);
    f.d.setDictionary(ZuliChecks::kDefaultsKey, Json{{"card_saved", 2}, {"old_counter", 9}});
    std::string dir = world.supportDir() + "/diagnostics";
    pb::makeDirs(dir, 0700);
    std::string file = dir + "/d.json";
    pb::writeAtomic(file, R"({"versions":{"ferrant":"x"},"vondLocalChecks":"old","zuliPackage":7,"b":1})", 0644);
    ASSERT_TRUE(ZuliChecks::addToDiagnostics(file, f.d));
    auto text = *pb::readFile(file);
    auto j = *pb::parse(text);
    EXPECT_EQ(j["vondLocalChecks"]["card_saved"], 2);
    EXPECT_EQ(j["vondLocalChecks"].size(), 6u);
    EXPECT_FALSE(j["vondLocalChecks"].contains("old_counter"));
    EXPECT_TRUE(j["zuliPackage"].is_string());
    EXPECT_EQ(j["zuliKeys"], "zuli keys: file store (fallback)") << "the fallback key store is named";
    EXPECT_EQ(j["versions"]["ferrant"], "x");
    EXPECT_EQ(text, pb::dumpSortedPretty(j)) << "sorted and indented";
    EXPECT_EQ(*pb::mode(file) & 0777, 0644u) << "its permissions kept";

    // Refused: not JSON, not an object, a link, a FIFO, a file outside the support folder. Each is left alone.
    struct Case {
        const char* name;
        std::string path;
        std::function<void(const std::string&)> make;
    };
    std::string outside = world.root() + "/elsewhere.json";
    std::vector<Case> cases{
        {"not JSON", dir + "/bad.json", [](const std::string& p) { pb::writeAtomic(p, "{oops", 0600); }},
        {"an array", dir + "/array.json", [](const std::string& p) { pb::writeAtomic(p, "[1,2]", 0600); }},
        {"outside the support folder", outside, [](const std::string& p) { pb::writeAtomic(p, "{\"a\":1}", 0600); }},
        {"a link to a file outside", dir + "/link.json",
         [&](const std::string& p) {
             pb::writeAtomic(outside, "{\"a\":1}", 0600);
             ASSERT_EQ(::symlink(outside.c_str(), p.c_str()), 0);
         }},
        {"a hard link to a file outside", dir + "/hard.json",
         [&](const std::string& p) {
             pb::writeAtomic(outside, "{\"secret\":1}", 0600);
             ASSERT_EQ(::link(outside.c_str(), p.c_str()), 0);
         }},
        {"a FIFO", dir + "/fifo.json", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a relative path", "diagnostics/d.json", [](const std::string&) {}},
    };
    for (auto& c : cases) {
        c.make(c.path);
        auto before = pb::readRegularNoFollow(outside, 1 << 20);
        EXPECT_FALSE(ZuliChecks::addToDiagnostics(c.path, f.d)) << c.name;
        EXPECT_EQ(pb::readRegularNoFollow(outside, 1 << 20), before) << c.name;
    }
    EXPECT_EQ(*pb::readFile(dir + "/bad.json"), "{oops");
    EXPECT_EQ(*pb::readFile(dir + "/hard.json"), "{\"secret\":1}") << "the linked file is left as it was";
    EXPECT_TRUE(ZuliChecks::acceptableFile(file));
    EXPECT_FALSE(ZuliChecks::acceptableFile(dir + "/hard.json")) << "not offered to send either";
}
