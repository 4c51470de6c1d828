// The sync scope model against the sync service's stand-in: loading, the draft arguments, the debounce and
// generations, the two-place save and the mirror days that another writer changes.
#include <gtest/gtest.h>

#include "main/Settings/ScopeModel.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
namespace pb = platform::base;
namespace pl = platform::loop;
using PK = ScopeModel::Phase::Kind;

struct ScopeModelTest : ::testing::Test {
    UILanguage::Override english{false};
    testkit::PeerWorld world;
    pl::ManualClock clock{1.8e9};
    std::unique_ptr<MacConfigModel> config = MacConfigModel::makeForTesting();
    Json settings = {{"sessions", Json::array({
                          {{"repo", "/w/vond"}, {"app", "claude"}, {"ageDays", 1}, {"events", 10}, {"bytes", 2000}, {"lastActiveMs", 1.8e12}},
                          {{"repo", "/w/vond"}, {"app", "codex"}, {"ageDays", 3}, {"events", 5}, {"bytes", 1000}},
                          {{"repo", "--days"}, {"app", "codex"}, {"ageDays", 2}, {"events", 1}, {"bytes", 10}},
                          {{"repo", "/w/old"}, {"app", "claude"}, {"ageDays", 12}, {"events", 1}, {"bytes", 10}},
                      })}};
    Json rules = Json::array();
    ScopeModelTest() { write(); }
    void write() {
        Json s = {{"settings", settings}, {"rules", rules}};
        world.scenario("ferrant", s);
    }
    void mirrorDays(int64_t d) {
        MacConfigStore::update(pb::Defaults::standard(), "test", [d](MacConfigStore::Values& v) { v.mirrorDays = d; });
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 60) { return pl::RunLoop::main().runUntil(done, seconds); }
    std::vector<std::vector<std::string>> calls(const std::string& verb) const {
        std::vector<std::vector<std::string>> out;
        for (auto& c : world.calls("ferrant"))
            if (c.value("verb", "") == verb && c.contains("args")) out.push_back(c["args"].get<std::vector<std::string>>());
        return out;
    }
    bool ready(ScopeModel& m) {
        return waitFor([&] { return !m.inFlight() && !m.phase.peek().is(PK::loading) && !m.phase.peek().is(PK::saving) && !m.measuring.peek(); });
    }
    // A draft change is measured once its pause has passed on the clock.
    void settle(ScopeModel& m) {
        clock.advance(ScopeModel::kSettle);
        ready(m);
    }
    void scopeFile(const Json& scope) { world.writeFile("support/scope.json", pb::dump(scope)); }
};

TEST_F(ScopeModelTest, TheDraftArgumentsAsATable) {
    struct Case {
        const char* name;
        int64_t days;
        std::set<std::string> apps, excluded;
        std::optional<std::set<std::string>> savedExcluded;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"nothing excluded", 7, {"claude", "codex", "cursor"}, {}, std::nullopt, {"--days", "7", "--apps", "claude,codex,cursor", "--exclude="}},
        {"in order, keys sorted", 14, {"codex", "claude"}, {"b", "a"}, std::nullopt,
         {"--days", "14", "--apps", "claude,codex", "--exclude=a", "--exclude=b"}},
        {"an unknown app is left out", 7, {"claude", "vim"}, {}, std::nullopt, {"--days", "7", "--apps", "claude", "--exclude="}},
        {"only unknown apps", 7, {"vim"}, {}, std::nullopt, {"--days", "7", "--apps", "", "--exclude="}},
        {"a key like an option stays a key", 30, {"cursor"}, {"--days", "-x"}, std::nullopt,
         {"--days", "30", "--apps", "cursor", "--exclude=--days", "--exclude=-x"}},
        {"excluded before, outside the window", 7, {"claude"}, {}, std::set<std::string>{"/w/gone", "/w/vond"},
         {"--days", "7", "--apps", "claude", "--exclude=/w/gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeModel m(*config);
        std::optional<ScopeModel::Saved> saved;
        if (c.savedExcluded) saved = ScopeModel::Saved{7, {"claude"}, *c.savedExcluded};
        m.apply(saved, ScopeModel::Saved{c.days, c.apps, c.excluded},
                Json{{"repos", Json::array({{{"repo", "/w/vond"}, {"sessions", 2}}})}});
        EXPECT_EQ(m.draftArguments(), c.args);
    }
}

TEST_F(ScopeModelTest, LoadsTheSavedScopeAndItsPreview) {
    settings["scope"] = {{"historyDays", 7}, {"apps", {"claude", "codex"}}, {"excludeRepos", {"/w/old", ""}}};
    write();
    scopeFile(settings["scope"]);
    ScopeModel m(*config);
    EXPECT_FALSE(m.loadedOnce());
    m.load();
    EXPECT_TRUE(m.loadedOnce());
    ASSERT_TRUE(ready(m));
    EXPECT_EQ(m.phase.peek(), ScopeModel::Phase{PK::ready});
    ASSERT_TRUE(m.saved.peek());
    EXPECT_EQ(*m.saved.peek(), (ScopeModel::Saved{7, {"claude", "codex"}, {"/w/old"}})) << "empty keys dropped";
    EXPECT_FALSE(m.dirty());
    EXPECT_FALSE(m.canSave());
    EXPECT_EQ(calls("preview").size(), 1u) << "the saved window is the mirror days: one preview";
    ASSERT_EQ(m.repos.peek().size(), 2u);
    EXPECT_EQ(m.repos.peek()[0].key, "/w/vond");
    EXPECT_EQ(m.repos.peek()[0].sessions, 2);
    EXPECT_EQ(m.repos.peek()[0].lastActive, std::optional<double>(1.8e9));
    EXPECT_EQ(m.repos.peek()[1].key, "--days");
    EXPECT_EQ(m.draftSessions(), 3);
    EXPECT_EQ(m.dayOptions(), (std::vector<int64_t>{7, 14, 30}));
}

TEST_F(ScopeModelTest, MirrorDaysOtherThanTheSavedWindowTakeASecondPreview) {
    settings["scope"] = {{"historyDays", 7}, {"apps", {"claude", "codex", "cursor"}}, {"excludeRepos", Json::array()}};
    write();
    scopeFile(settings["scope"]);
    mirrorDays(14);
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    auto previews = calls("preview");
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1], (std::vector<std::string>{"preview", "--json", "--days", "14"}));
    EXPECT_EQ(m.days(), 14);
    EXPECT_EQ(m.saved.peek()->days, 14);
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(m.draftSessions(), 4) << "the 14-day window";
}

TEST_F(ScopeModelTest, NoScopeFileStartsWithADirtySavableDraft) {
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    EXPECT_FALSE(m.saved.peek());
    EXPECT_FALSE(m.syncStarted());
    EXPECT_TRUE(m.dirty());
    EXPECT_TRUE(m.canSave());
}

TEST_F(ScopeModelTest, ABurstOfChangesIsOneMeasurementAndAnEqualValueNone) {
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    const size_t before = calls("preview").size();
    m.setDays(7);
    EXPECT_FALSE(m.measuring.peek()) << "the value it already has";
    const ScopeModel::Repo vond = m.repos.peek()[0];
    m.toggle(vond);
    m.toggle(vond);
    EXPECT_TRUE(m.excluded().empty());
    EXPECT_TRUE(m.measuring.peek());
    clock.advance(0.4);
    pl::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(calls("preview").size(), before);
    settle(m);
    EXPECT_EQ(calls("preview").size(), before + 1);
    EXPECT_FALSE(m.measuring.peek());
    m.setApps({});
    EXPECT_FALSE(m.measuring.peek()) << "no app: nothing is measured";
}

TEST_F(ScopeModelTest, AMeasurementThatLandsDuringALoadFinishesIt) {
    rules = Json::array({{{"when", {{"verb", "preview"}, {"call", 1}}}, {"sleepMs", 1500}, {"json", {{"scope", Json::object()}}}}});
    write();
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(world.waitForCalls("ferrant", 1));
    m.setDays(14);   // voids the load
    settle(m);
    ASSERT_TRUE(waitFor([&] { return !m.inFlight(); }));
    EXPECT_EQ(m.phase.peek().kind, PK::ready) << "never loading with nothing in flight";
    EXPECT_EQ(m.days(), 14);
}

TEST_F(ScopeModelTest, ALateMeasurementIsDroppedByANewerLoad) {
    rules = Json::array({{{"when", {{"verb", "preview"}, {"call", 2}}}, {"sleepMs", 1500},
                          {"json", {{"scope", Json::object()}, {"repos", Json::array({{{"repo", "/late"}}})}}}}});
    write();
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    m.setDays(30);
    clock.advance(ScopeModel::kSettle);
    ASSERT_TRUE(world.waitForCalls("ferrant", 2));
    m.load();
    ASSERT_TRUE(ready(m));
    for (const auto& r : m.repos.peek()) EXPECT_NE(r.key, "/late");
    EXPECT_EQ(m.days(), 7) << "the load's draft";
}

TEST_F(ScopeModelTest, SavesInTwoPlacesAndFollowsMirrorDaysFromElsewhere) {
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    m.setDays(14);
    settle(m);
    bool saved = false;
    m.save([&] { saved = true; });
    EXPECT_EQ(m.phase.peek().kind, PK::saving);
    ASSERT_TRUE(ready(m));
    EXPECT_TRUE(saved);
    auto sets = calls("set-scope");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], (std::vector<std::string>{"set-scope", "--days", "14", "--apps", "claude,codex,cursor", "--exclude="}));
    EXPECT_TRUE(pb::exists(pb::joinPath(KernelPaths::supportDir(), "scope.json")));
    EXPECT_EQ(MacConfigStore::current(pb::Defaults::standard()).mirrorDays, 14);
    EXPECT_EQ(config->mirrorDays.peek(), 14);
    EXPECT_EQ(m.saved.peek()->days, 14);
    EXPECT_EQ(m.phase.peek().kind, PK::ready) << "its own write reached the watch while saving";

    // Another writer moves the window to 30 while the draft is clean: followed and measured, not saved.
    const size_t setsBefore = calls("set-scope").size();
    mirrorDays(30);
    config->reload();
    EXPECT_EQ(m.saved.peek()->days, 30);
    EXPECT_EQ(m.days(), 30);
    settle(m);
    EXPECT_EQ(calls("set-scope").size(), setsBefore);
    // With a dirty draft only the saved days move (the sheet holds it, so nothing saves it meanwhile).
    m.holdsDraft = true;
    m.setApps({"claude"});
    settle(m);
    mirrorDays(7);
    config->reload();
    EXPECT_EQ(m.saved.peek()->days, 7);
    EXPECT_EQ(m.days(), 30);
}

TEST_F(ScopeModelTest, SaveFailuresAsATable) {
    struct Case {
        const char* name;
        Json settingsEdit;
        Json rule;
        std::string message;   // the start of the failure text
        bool scopeFile;
    };
    const std::vector<Case> cases = {
        {"refused", {{"setScope", "refuse"}}, Json(), "Could not save. " + Failure::explain("Error: scope_refused: the service would not save it"), false},
        {"half done", {{"setScope", "partial"}}, Json(), "Could not save. " + Failure::explain("Error: mirror_failed: saved, but the mirror did not restart"), true},
        {"no JSON", {{"setScope", "text"}}, Json(), "Could not save. ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::remove(pb::joinPath(KernelPaths::supportDir(), "scope.json"));
        pb::remove(pb::joinPath(KernelPaths::supportDir(), "ferrant-settings.json"));
        Json s = settings;
        for (auto it = c.settingsEdit.begin(); it != c.settingsEdit.end(); ++it) s[it.key()] = it.value();
        world.scenario("ferrant", {{"settings", s}});
        ScopeModel m(*config);
        m.load();
        ASSERT_TRUE(ready(m));
        bool ran = false;
        m.save([&] { ran = true; });
        ASSERT_TRUE(ready(m));
        EXPECT_FALSE(ran);
        EXPECT_EQ(m.phase.peek().kind, PK::failed);
        EXPECT_EQ(m.phase.peek().message(false).rfind(c.message, 0), 0u) << m.phase.peek().message(false);
        EXPECT_EQ(pb::exists(pb::joinPath(KernelPaths::supportDir(), "scope.json")), c.scopeFile);
        m.save([&] { ran = true; });
        EXPECT_FALSE(ran) << "no save while failed";
    }
}

TEST_F(ScopeModelTest, AnUnreadableSettingsFileIsNotOverwrittenBySavingTheScope) {
    pb::makeDirs(KernelPaths::runDir());
    world.writeFile("support/run/mac-config.json", "{\"version\":1,\"agent_use\":tr");
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    m.save();
    ASSERT_TRUE(ready(m));
    EXPECT_EQ(m.phase.peek(), (ScopeModel::Phase{PK::failed, ScopeModel::Phase::Reason::save, std::nullopt, false}));
    EXPECT_EQ(m.phase.peek().message(false), "Could not save. ");
    EXPECT_EQ(m.phase.peek().message(true), "没能保存。");
    EXPECT_EQ(pb::readFile(MacConfigStore::filePath()), std::optional<std::string>("{\"version\":1,\"agent_use\":tr"));
    EXPECT_TRUE(m.saved.peek()) << "the service holds the new scope, and so does the model";
}

TEST_F(ScopeModelTest, ACommandThatNeverAnswersFailsAtItsLimit) {
    rules = Json::array({{{"when", {{"verb", "set-scope"}}}, {"sleepMs", 600000}}});
    write();
    ScopeModel m(*config);
    m.load();
    ASSERT_TRUE(ready(m));
    m.save();
    ASSERT_TRUE(waitFor([&] { return !calls("set-scope").empty(); }));
    clock.advance(ScopeModel::kCommandLimit + 1);
    ASSERT_TRUE(ready(m));
    EXPECT_EQ(m.phase.peek().kind, PK::failed) << "never saving for good";
}

TEST_F(ScopeModelTest, HostilePreviewsAsATable) {
    std::string big = "[";
    for (int i = 0; i < 10000; ++i) big += (i ? "," : "") + std::string("{\"repo\":\"/r/") + std::to_string(i) + "\",\"sessions\":1}";
    big += "]";
    struct Case {
        const char* name;
        std::string answer;
        size_t repos;
        int64_t sessions;
    };
    const std::vector<Case> cases = {
        {"10,000 folders", "{\"scope\":{},\"repos\":" + big + "}", 10000, 10000},
        {"a newline and right-to-left names", R"({"scope":{},"repos":[{"repo":"/a\nb","label":"\u202eevil"},{"repo":"/×ª"}]})", 2, 0},
        {"sizes of 2^63", R"({"scope":{},"repos":[{"repo":"/x","sessions":9223372036854775808}],"encryptedBytes":9223372036854775808,"sessions":-1})", 1, 0},
        // The total saturates: two huge folders never wrap into a negative count, and a negative one adds nothing.
        {"two folders of 5e18 sessions", R"({"scope":{},"repos":[{"repo":"/a","sessions":5000000000000000000},{"repo":"/b","sessions":5000000000000000000},{"repo":"/c","sessions":-7}]})", 3, INT64_MAX},
        {"wrong types", R"({"scope":{},"repos":[{"repo":5},{"repo":"/y","sessions":"3","apps":[1],"lastActiveMs":"x"},7],"byApp":{"claude":"2"}})", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeModel m(*config);
        auto j = pb::parse(c.answer);
        ASSERT_TRUE(j);
        m.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}}, *j);
        EXPECT_EQ(m.repos.peek().size(), c.repos);
        EXPECT_EQ(m.draftSessions(), c.sessions);
        ASSERT_TRUE(m.totals.peek());
    }
}

}  // namespace
}  // namespace mv
