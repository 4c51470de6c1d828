// The agent-use and usage-statistics consents against the sync service's stand-in, and the navigator's walk.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Settings/AgentUseConsentSheet.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/StatsConsentRow.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Settings/VondStatsConsentModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
namespace pb = platform::base;
namespace pl = platform::loop;
using SK = VondStatsConsentState::Kind;

Json consentRecord(bool granted = false, bool slowPath = true) {
    return {{"slow_path", slowPath}, {"region", "US"}, {"version", "v1"}, {"granted", granted},
            {"text", {{"en", {{"title", "Screenshots to a model"}, {"body", {"One.", "Two."}}, {"agree", "Agree"}, {"decline", "Not now"}}},
                      {"zh", {{"title", "截图"}, {"body", {"一。"}}, {"agree", "同意"}, {"decline", "不同意"}}}}}};
}

struct ConsentModelsTest : ::testing::Test {
    UILanguage::Override english{false};
    testkit::PeerWorld world;
    pl::ManualClock clock{1.8e9};
    Json settings = {{"consent", consentRecord()}, {"stats", {{"share_stats", false}}}};
    Json rules = Json::array();
    ConsentModelsTest() { write(); }
    void write() { world.scenario("ferrant", {{"settings", settings}, {"rules", rules}}); }
    bool waitFor(const std::function<bool()>& done, double seconds = 60) { return pl::RunLoop::main().runUntil(done, seconds); }
    size_t callsOf(const std::string& method) const {
        size_t n = 0;
        for (auto& c : world.calls("ferrant")) n += c.value("method", Json()) == method;
        return n;
    }
};

TEST_F(ConsentModelsTest, RecordsDecodeStrictly) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"whole", [](Json&) {}, true},
        {"no version", [](Json& j) { j.erase("version"); }, false},
        {"granted as text", [](Json& j) { j["granted"] = "true"; }, false},
        {"slow_path as a number", [](Json& j) { j["slow_path"] = 1; }, false},
        {"a wording without decline", [](Json& j) { j["text"]["zh"].erase("decline"); }, false},
        {"a paragraph that is no text", [](Json& j) { j["text"]["en"]["body"] = Json::array({1}); }, false},
        {"text as a list", [](Json& j) { j["text"] = Json::array(); }, false},
        {"a last answer without action", [](Json& j) { j["last"] = Json{{"version", "v1"}}; }, false},
        {"a last answer", [](Json& j) { j["last"] = Json{{"action", "grant"}, {"version", "v0"}, {"client_kind", "phone"}}; }, true},
        {"no wording at all", [](Json& j) { j["text"] = Json::object(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = consentRecord();
        c.edit(j);
        EXPECT_EQ(VondAgentUseConsent::decode(j).has_value(), c.decodes);
    }
    Json onlyZh = consentRecord();
    onlyZh["text"].erase("en");
    EXPECT_EQ(VondAgentUseConsent::decode(onlyZh)->words()->title, "截图") << "English falls back to Chinese";
    Json none = consentRecord();
    none["text"] = Json::object();
    EXPECT_FALSE(VondAgentUseConsent::decode(none)->words());
}

TEST_F(ConsentModelsTest, SwitchingOnAsksOnceThenTheStepRunsOnEitherAnswer) {
    VondAgentUseConsentModel m;
    int ran = 0;
    m.beforeSwitchOn([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    EXPECT_EQ(ran, 0) << "waits for the sheet";
    m.decline();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(m.asking.peek());
    EXPECT_EQ(m.note.peek(), std::optional<std::string>("Not agreed. When a script can't finish, Vond won't ask a model"));
    EXPECT_EQ(callsOf("setAgentUseConsent"), 0u) << "declining sends nothing";

    m.review();
    EXPECT_TRUE(m.asking.peek());
    m.decline();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(m.note.peek()) << "a review declined leaves no note";

    m.beforeSwitchOn([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    m.agree();
    EXPECT_TRUE(m.busy.peek());
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(m.consent.peek()->granted);
    EXPECT_FALSE(m.asking.peek());

    m.beforeSwitchOn([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return ran == 3; })) << "granted: the step runs at once";
}

TEST_F(ConsentModelsTest, NoRecordOrNoSlowPathRunsTheStepAtOnce) {
    for (Json consent : {Json(), consentRecord(false, false)}) {
        settings["consent"] = consent;
        if (consent.is_null()) settings.erase("consent");
        write();
        VondAgentUseConsentModel m;
        bool ran = false;
        m.beforeSwitchOn([&] { ran = true; });
        ASSERT_TRUE(waitFor([&] { return ran; }));
        EXPECT_FALSE(m.asking.peek());
    }
}

TEST_F(ConsentModelsTest, AFailedGrantKeepsTheSheetAndTheStepThenAgreesOnce) {
    settings["consentFail"] = {"grant"};
    write();
    VondAgentUseConsentModel m;
    int ran = 0;
    m.beforeSwitchOn([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    m.agree();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_TRUE(m.failed.peek());
    EXPECT_EQ(m.note.peek(), std::optional<std::string>("Not saved. Try again"));
    EXPECT_TRUE(m.asking.peek());
    EXPECT_TRUE(m.hasWaitingStep());
    m.agree();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(m.note.peek());
    EXPECT_FALSE(m.failed.peek());
}

TEST_F(ConsentModelsTest, OutdatedWordingIsReadAgainAndAgreedInItsNewVersion) {
    settings["nextVersion"] = "v2";
    settings["consent"]["version"] = "v1";
    write();
    VondAgentUseConsentModel m;
    int ran = 0;
    m.beforeSwitchOn([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    // The service moved on meanwhile: the grant names an older version.
    auto stale = *m.asking.peek();
    stale.version = "v0";
    m.asking.set(stale);
    m.agree();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    ASSERT_TRUE(m.asking.peek());
    EXPECT_EQ(m.asking.peek()->version, "v2");
    EXPECT_FALSE(m.failed.peek());
    EXPECT_EQ(ran, 0);
    m.agree();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(ran, 1);
}

TEST_F(ConsentModelsTest, ThePressBelongsToTheWordsTheSheetShowed) {
    VondAgentUseConsentModel m;
    m.beforeSwitchOn([] {});
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    const auto shown = *m.asking.peek();
    ui::Host zh(ui::view(AgentUseConsentSheet{&m, shown}).environment(mvLanguage, MvLanguage(MvLanguage::zh)));
    zh.layout({480, 420});
    EXPECT_TRUE(zh.find(ui::byText("截图"))) << "the service's wording in the sheet's language";
    EXPECT_TRUE(zh.find(ui::byText("同意")));

    // The record asked about moves on before the sheet is drawn again: a press on the old words grants nothing.
    auto newer = shown;
    newer.version = "v2";
    newer.text["en"].body = {"Something else."};
    m.asking.set(newer);
    ui::Host h(ui::view(AgentUseConsentSheet{&m, shown}));
    h.layout({480, 420});
    ASSERT_TRUE(h.tap(ui::byId("agent-use-consent-agree")));
    EXPECT_FALSE(m.busy.peek());
    EXPECT_EQ(callsOf("setAgentUseConsent"), 0u);
    ui::Host fresh(ui::view(AgentUseConsentSheet{&m, newer}));
    fresh.layout({480, 420});
    ASSERT_TRUE(fresh.tap(ui::byId("agent-use-consent-agree")));
    EXPECT_TRUE(m.busy.peek()) << "the words now shown can be agreed to";
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(callsOf("setAgentUseConsent"), 1u);
}

// The sheet grants only words the person could read to their end: with no wording in either language it says the
// terms can't be shown, Agree stays disabled and closing switches nothing on; a long wording is agreed to only once
// its end has been on screen. Return is the Agree button's, so it follows it.
TEST_F(ConsentModelsTest, OnlyWordsShownToTheirEndCanBeAgreedTo) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;   // of the record the service holds
        bool agreeable;                    // once scrolled to its end
    };
    const std::vector<Case> cases = {
        {"no wording in either language", [](Json& c) { c["text"] = Json::object(); }, false},
        {"a wording only in a third language",
         [](Json& c) { c["text"] = {{"fr", c["text"]["en"]}}; }, false},
        {"a wording of blank strings in both languages",
         [](Json& c) {
             for (const char* l : {"en", "zh"}) c["text"][l] = Json{{"title", ""}, {"agree", " "}, {"decline", ""}, {"body", Json::array({"", "  "})}};
         },
         false},
        {"four hundred paragraphs",
         [](Json& c) {
             Json body = Json::array();
             for (int i = 0; i < 400; ++i) body.push_back("Paragraph " + std::to_string(i) + " of the terms.");
             c["text"]["en"]["body"] = body;
         },
         true},
        {"two short paragraphs", [](Json&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json record = consentRecord();
        c.edit(record);
        settings["consent"] = record;
        pb::remove(pb::joinPath(world.supportDir(), "ferrant-settings.json"));   // what the last case agreed to
        write();
        const size_t grants = callsOf("setAgentUseConsent");
        auto granted = [&] { return callsOf("setAgentUseConsent") - grants; };
        VondAgentUseConsentModel m;
        int ran = 0;
        m.beforeSwitchOn([&] { ++ran; });
        ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
        ui::Host h(ui::view(AgentUseConsentSheet{&m, *m.asking.peek()}));
        h.layout({480, 420});
        for (int i = 0; i < 4; ++i) {
            clock.advance(0);
            h.update();
        }
        const bool words = m.asking.peek()->words().has_value();
        EXPECT_EQ(bool(h.find(ui::byId("agent-use-consent-no-terms"))), !words);
        const bool short_ = std::string(c.name) == "two short paragraphs";
        EXPECT_EQ(h.find(ui::byId("agent-use-consent-agree")).isEnabled(), short_) << "Agree before the end was on screen";
        if (!short_) {
            h.pressKey(ui::KeyEquivalent{"return"});
            h.tap(ui::byId("agent-use-consent-agree"));
            EXPECT_FALSE(m.busy.peek());
            EXPECT_EQ(granted(), 0u) << "granted unread";
        }
        if (!words) {
            // Closing it leaves everything off: the step that waited is not run.
            ASSERT_TRUE(h.tap(ui::byId("agent-use-consent-decline")));
            EXPECT_FALSE(m.asking.peek());
            EXPECT_EQ(ran, 0);
            EXPECT_EQ(granted(), 0u);
            continue;
        }
        // The person scrolls: a paragraph and a half on screen grants nothing; the end does.
        if (!short_) {
            ASSERT_TRUE(h.scrollTo(ui::byId("agent-use-consent-paragraph-1")));
            h.update();
            EXPECT_FALSE(h.find(ui::byId("agent-use-consent-agree")).isEnabled());
            for (int step = 0; step < 5000 && !h.find(ui::byId("agent-use-consent-end")); ++step) {
                auto shown = h.findAll(ui::byPredicate(
                    [](const ui::Found& f) { return f.identifier().starts_with("agent-use-consent-paragraph-"); }));
                if (shown.empty()) break;
                h.scrollTo(ui::byId(shown.back().identifier()));
                h.update();
            }
            for (int i = 0; i < 4; ++i) {
                clock.advance(0);
                h.update();
            }
        }
        ASSERT_EQ(h.find(ui::byId("agent-use-consent-agree")).isEnabled(), c.agreeable);
        EXPECT_FALSE(h.find(ui::byId("agent-use-consent-more")));
        ASSERT_TRUE(h.pressKey(ui::KeyEquivalent{"return"}));
        ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
        EXPECT_EQ(granted(), 1u);
        EXPECT_EQ(ran, 1);
    }
}

TEST_F(ConsentModelsTest, AWithdrawalThatFailsKeepsWhatWasAgreed) {
    settings["consent"] = consentRecord(true);
    settings["consentFail"] = {"withdraw"};
    write();
    VondAgentUseConsentModel m;
    bool loaded = false;
    m.load([&](auto) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    m.withdraw();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_TRUE(m.failed.peek());
    EXPECT_TRUE(m.consent.peek()->granted);
    m.withdraw();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_FALSE(m.consent.peek()->granted);
    EXPECT_EQ(m.note.peek(), std::optional<std::string>("Withdrawn. When a script can't finish, Vond won't ask a model"));
}

TEST_F(ConsentModelsTest, AGrantThatNeverAnswersEndsAtItsLimitWithTheSheetUsable) {
    rules = Json::array({{{"when", {{"verb", "vond-call"}, {"method", "setAgentUseConsent"}}}, {"sleepMs", 600000}}});
    write();
    VondAgentUseConsentModel m;
    m.beforeSwitchOn([] {});
    ASSERT_TRUE(waitFor([&] { return m.asking.peek().has_value(); }));
    m.agree();
    ASSERT_TRUE(waitFor([&] { return callsOf("setAgentUseConsent") == 1; }));
    clock.advance(VondAgentUseConsentModel::kCallLimit + 1);
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_TRUE(m.failed.peek()) << "an unconfirmed grant, the buttons enabled again";
    EXPECT_TRUE(m.asking.peek());
}

TEST_F(ConsentModelsTest, TheStatisticsSwitchAsTheServiceAnswers) {
    VondStatsConsentModel m;
    EXPECT_EQ(m.valueLine(), std::optional<std::string>("Reading…"));
    EXPECT_FALSE(m.showsSwitch());
    m.load();
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(m.state.peek(), VondStatsConsentState::of(false));
    EXPECT_TRUE(m.showsSwitch());
    EXPECT_TRUE(m.canSwitch());
    m.toggle(true);
    m.toggle(false);   // ignored while the first is pending
    EXPECT_EQ(m.valueLine(), std::optional<std::string>("Saving…"));
    EXPECT_TRUE(m.isOn());
    EXPECT_FALSE(m.canSwitch());
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(callsOf("setSignalsConsent"), 1u);
    EXPECT_EQ(m.state.peek(), VondStatsConsentState::of(true));
}

TEST_F(ConsentModelsTest, ARowThatReadsNothingOnShowDrawsTheStateItWasGiven) {
    VondStatsConsentModel m;
    m.state.set(VondStatsConsentState::of(false));
    m.unsaved = true;
    ui::Host h(ui::view(StatsConsentRow{&m, false}));
    h.layout({600, 0});
    EXPECT_TRUE(h.find(ui::byId("stats-consent")).isEnabled()) << "no read under way to disable it";
    EXPECT_TRUE(h.find(ui::byId("stats-consent-retry")).isEnabled());
    ui::Host reading(ui::view(StatsConsentRow{&m}));
    reading.layout({600, 0});
    EXPECT_TRUE(m.busy.peek()) << "a row that reads does read";
    ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
    EXPECT_EQ(callsOf("signalsConsent"), 1u);
}

// A read whose life overlapped a write never overwrites what the write returned, whichever of them started first
// and whichever answers last.
TEST_F(ConsentModelsTest, AReadNeverOverwritesWhatANewerWriteReturned) {
    struct Case {
        const char* name;
        int readMs, writeMs;
        bool readFirst;
    };
    const std::vector<Case> cases = {
        {"a read started before the write answers after it", 1500, 0, true},
        {"a read started while the write is in flight answers after it", 2000, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rules = Json::array({{{"when", {{"verb", "vond-call"}, {"method", "signalsConsent"}}}, {"sleepMs", c.readMs},
                              {"json", {{"status", "ok"}, {"data", {{"share_stats", false}}}}}},
                             {{"when", {{"verb", "vond-call"}, {"method", "setSignalsConsent"}}}, {"sleepMs", c.writeMs},
                              {"json", {{"status", "ok"}, {"data", {{"share_stats", true}}}}}}});
        write();
        VondStatsConsentModel m;
        m.state.set(VondStatsConsentState::of(false));
        if (c.readFirst) m.load();   // slow: answers "off" after the write below answered "on"
        m.toggle(true);
        if (!c.readFirst) m.load();
        ASSERT_TRUE(waitFor([&] { return !m.pending.peek(); }));
        EXPECT_EQ(m.state.peek(), VondStatsConsentState::of(true));
        EXPECT_TRUE(m.busy.peek()) << "the read is still out";
        ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
        EXPECT_EQ(m.state.peek(), VondStatsConsentState::of(true));
        EXPECT_TRUE(m.isOn());
    }
}

TEST_F(ConsentModelsTest, StatisticsFailuresAsATable) {
    struct Case {
        const char* name;
        Json settingsEdit;
        bool write;   // a write of "on" after the read
        VondStatsConsentState state;
        std::optional<bool> unsaved;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"not joined", {{"stats", "not_joined"}}, false, {SK::notJoined, false}, std::nullopt,
         "Follows your account's setting once this Mac joins"},
        {"unreadable", {{"statsFail", {"read"}}}, false, {SK::unreadable, false}, std::nullopt, "Couldn't read this setting"},
        {"a reply without share_stats", {{"statsReadAnswer", {{"share", true}}}}, false, {SK::unreadable, false}, std::nullopt,
         "Couldn't read this setting"},
        {"a reply of another type", {{"statsReadAnswer", {{"share_stats", "yes"}}}}, false, {SK::unreadable, false}, std::nullopt,
         "Couldn't read this setting"},
        {"a write that fails", {{"statsFail", {"write"}}}, true, VondStatsConsentState::of(false), true, "Not saved. Try again"},
        {"a write answered with the other value", {{"statsAnswer", false}}, true, VondStatsConsentState::of(false), std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::remove(pb::joinPath(world.supportDir(), "ferrant-settings.json"));
        Json s = settings;
        for (auto it = c.settingsEdit.begin(); it != c.settingsEdit.end(); ++it) s[it.key()] = it.value();
        world.scenario("ferrant", {{"settings", s}});
        VondStatsConsentModel m;
        m.load();
        ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
        if (c.write) {
            m.toggle(true);
            ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
        }
        EXPECT_EQ(m.state.peek(), c.state);
        EXPECT_EQ(m.unsaved.peek(), c.unsaved);
        auto note = m.note();
        EXPECT_EQ(note ? std::optional<std::string>(note->text) : std::nullopt, c.note);
        if (c.unsaved) {
            EXPECT_TRUE(m.isOn()) << "the chosen value stays on the switch";
            m.retry();
            ASSERT_TRUE(waitFor([&] { return !m.busy.peek(); }));
            EXPECT_FALSE(m.unsaved.peek());
            EXPECT_EQ(m.state.peek(), VondStatsConsentState::of(true));
        }
    }
}

TEST_F(ConsentModelsTest, TheWalkAsATable) {
    struct Case {
        const char* name;
        std::set<SetupPage> walked;
        SetupPage from;
        bool scopeSaved;
        SetupPage page;
        bool guided;
        int agentsRuns;
    };
    const std::vector<Case> cases = {
        {"agents, no scope", {}, SetupPage::agents, false, SetupPage::privacy, true, 1},
        {"agents, scope saved", {}, SetupPage::agents, true, SetupPage::overview, false, 1},
        {"agents, privacy walked", {SetupPage::privacy}, SetupPage::agents, false, SetupPage::overview, false, 1},
        {"privacy first", {}, SetupPage::privacy, false, SetupPage::agents, true, 0},
        {"privacy after agents", {SetupPage::agents}, SetupPage::privacy, false, SetupPage::overview, false, 0},
        {"overview", {}, SetupPage::overview, false, SetupPage::overview, false, 0},
        {"zuli", {}, SetupPage::zuli, true, SetupPage::overview, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupNavigator nav;
        int runs = 0;
        nav.onAgentsWalked = [&] { ++runs; };
        nav.setGuided(true);
        nav.walked = c.walked;
        nav.setGuided(true);
        EXPECT_EQ(nav.walked, c.walked) << "a second true keeps the walked pages";
        nav.advance(c.from, c.scopeSaved);
        EXPECT_EQ(nav.page.peek(), c.page);
        EXPECT_EQ(nav.guided(), c.guided);
        EXPECT_EQ(runs, c.agentsRuns);
    }
    SetupNavigator off;
    off.advance(SetupPage::privacy, true);
    EXPECT_EQ(off.page.peek(), SetupPage::agents) << "the same rules with the walk off";
    EXPECT_FALSE(off.guided());
    off.requestPermissions();
    off.requestPermissions();
    EXPECT_EQ(off.permissionsRequest.peek(), 2);
    EXPECT_TRUE(off.permissionsPending);
    EXPECT_EQ(off.page.peek(), SetupPage::overview);
}

}  // namespace
}  // namespace mv
