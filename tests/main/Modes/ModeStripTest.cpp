// The mode strip and the bedtime round, driven as a person would: which segment sends what, the spinner, the
// error line's order, the bedtime popover's cards and its two Sleep requests; and the default wake-up time.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Shell/ModeStrip.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace pb = platform::base;
using pb::Json;

TEST(ModeStripWake, DefaultWakeTable) {
    pb::Env::Override tz("TZ", "UTC");
    const double day = 1797292800;   // 2026-12-15T00:00:00Z
    struct Case {
        double at;
        double expected;
    } cases[] = {
        {day + 15.5 * 3600, day + 86400 + 7.5 * 3600},          // 15:30:00: exactly 16 h, the coming 07:30
        {day + 15.5 * 3600 - 60, day + 15.5 * 3600 - 60 + 28800},   // 15:29: eight hours on, 23:29
        {day + 7.5 * 3600, day + 15.5 * 3600},                   // 07:30:00: 15:30 the same day
        {day + 23 * 3600, day + 86400 + 7.5 * 3600},             // 23:00: 07:30 the next morning
    };
    for (const auto& c : cases) EXPECT_EQ(ModeStrip::defaultWake(c.at), c.expected) << c.at;
}

struct ModeStripTest : ::testing::Test {
    testkit::PeerWorld peers;
    platform::loop::ManualClock clock{1797292800.0 + 20 * 3600};
    UILanguage::Override lang{false};
    pb::Defaults boardDefaults{"app.mirravel.test.modestrip"};
    VondAsksModel board{boardDefaults};
    WildOnThisMac wild;
    std::shared_ptr<ModeRequest> own = std::make_shared<ModeRequest>();
    std::vector<std::string> reviewed;

    ModeStripTest() {
        KernelPaths::resetForTesting();
        pb::makeDirs(peers.runDir(), 0700);
    }
    ~ModeStripTest() override {
        own->cancel();
        wild.request.cancel();
        KernelPaths::resetForTesting();
    }
    ModeStrip strip(const std::string& mode, std::vector<QuestionModel::Question> qs = {}) {
        VondMode m{mode};
        return ModeStrip{m, std::move(qs), [this](const std::string& id) { reviewed.push_back(id); }, &board, &wild, own};
    }
    std::optional<Json> requested() const {
        auto text = pb::readFile(peers.runDir() + "/mode-request.json");
        return text ? pb::parse(*text) : std::nullopt;
    }
    void answer(const std::string& status) {
        auto r = requested();
        ASSERT_TRUE(r);
        pb::writeAtomic(peers.runDir() + "/mode-result.json",
                        Json{{"id", (*r)["id"]}, {"status", status}, {"error", Json{{"code", "invalid_input"}}}}.dump());
        clock.advance(0.2);
    }
    static QuestionModel::Question question(const std::string& id, std::optional<std::string> group) {
        QuestionModel::Question q;
        q.id = id;
        q.agent = "codex";
        q.session = "s1";
        q.needed = "now";
        q.question = "Ship it tonight?";
        if (group) q.group = QuestionModel::Group{*group, 1, 2};
        return q;
    }
};

TEST_F(ModeStripTest, SegmentsSendWhatTheySay) {
    ui::Host host(strip("wild"));
    host.layout({400, 0});
    // The selected segment sends nothing.
    ASSERT_TRUE(host.tap(ui::byId("mode.wild")));
    EXPECT_FALSE(own->sending.get());
    EXPECT_FALSE(wild.request.sending.get());
    // Build is the strip's own request.
    ASSERT_TRUE(host.tap(ui::byId("mode.build")));
    EXPECT_TRUE(own->sending.get());
    EXPECT_EQ((*requested())["mode"], "build");
    host.update();
    EXPECT_TRUE(host.find(ui::byId("mode.spinner")));
    EXPECT_FALSE(host.find(ui::byId("mode.strip")).isEnabled());
    answer("ok");
    host.update();
    EXPECT_FALSE(host.find(ui::byId("mode.spinner")));
    // Wild goes through the Wild switch, never the strip's own request.
    host.setRoot(strip("build"));
    host.layout({400, 0});
    ASSERT_TRUE(host.tap(ui::byId("mode.wild")));
    EXPECT_TRUE(wild.request.sending.get());
    EXPECT_FALSE(own->sending.get());
    EXPECT_EQ((*requested())["mode"], "wild");
    wild.request.cancel();
}

TEST_F(ModeStripTest, InSleepWakeUpAsksForBuild) {
    VondMode m{"sleep"};
    m.wakeAt = "2026-12-16T07:30:00Z";
    ui::Host host(ModeStrip{m, {}, {}, &board, &wild, own});
    host.layout({400, 0});
    EXPECT_FALSE(host.find(ui::byId("mode.build")));
    EXPECT_EQ(host.find(ui::byId("mode.sleepLabel")).text(), m.line());
    ASSERT_TRUE(host.tap(ui::byId("mode.wake")));
    auto r = requested();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["mode"], "build");
    EXPECT_FALSE(r->contains("wake_at"));
    EXPECT_FALSE(r->contains("start_in_minutes"));
}

TEST_F(ModeStripTest, OneErrorLineInOrder) {
    wild.coverError.set("Couldn't cover the screen. details: gone");
    ui::Host host(strip("build"));
    host.layout({400, 0});
    EXPECT_EQ(host.find(ui::byId("mode.error")).text().find("Try again"), std::string::npos);
    EXPECT_NE(host.find(ui::byId("mode.error")).text().find("Couldn't cover the screen."), std::string::npos);
    wild.request.error.set("The service is unavailable. Check the latest mode before retrying.");
    host.update();
    EXPECT_NE(host.find(ui::byId("mode.error")).text().find("The service is unavailable."), std::string::npos);
    own->error.set("The mode has changed. Check the latest state and try again.");
    host.update();
    EXPECT_NE(host.find(ui::byId("mode.error")).text().find("The mode has changed."), std::string::npos);
    EXPECT_EQ(host.findAll(ui::byId("mode.error")).size(), 1u);
}

TEST_F(ModeStripTest, TheBedtimeRound) {
    auto other = question("c", std::nullopt);
    other.session = "s2";
    std::vector<QuestionModel::Question> qs{question("a", "g"), question("b", "g"), other};
    QuestionModel store;
    store.open.set(qs);
    auto s = strip("build", qs);
    s.store = &store;
    ui::Host host(ui::view(s));
    host.layout({460, 1600});
    ASSERT_TRUE(host.tap(ui::byId("mode.sleep")));
    ASSERT_EQ(host.presentations().size(), 1u);
    EXPECT_TRUE(host.find(ui::byText("Bedtime round")));
    // One card for the group, one for the ungrouped question, each the live question.
    auto cards = host.find(ui::byId("bedtime.cards"));
    ASSERT_TRUE(cards);
    EXPECT_EQ(host.findAll(ui::byId("request-live")).size(), 2u);
    // "Start in 10 minutes": Sleep with the wake time and 10 minutes.
    ASSERT_TRUE(host.tap(ui::byId("bedtime.later")));
    auto r = requested();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["mode"], "sleep");
    EXPECT_EQ((*r)["start_in_minutes"], 10);
    EXPECT_TRUE((*r)["wake_at"].is_string());
    // Refused: the popover stays, with the error under the buttons.
    answer("error");
    host.update();
    ASSERT_EQ(host.presentations().size(), 1u);
    EXPECT_TRUE(host.find(ui::byId("bedtime.error")));
    // Sleep now sends 0 minutes; confirmed, the popover closes.
    ASSERT_TRUE(host.tap(ui::byId("bedtime.now")));
    EXPECT_EQ((*requested())["start_in_minutes"], 0);
    answer("ok");
    host.update();
    EXPECT_TRUE(host.presentations().empty());
}

TEST_F(ModeStripTest, TheRoundSendsTheWakeUpTimeItShows) {
    pb::Env::Override tz("TZ", "UTC");
    const double now = clock.now();   // 20:00
    const double morning = 1797292800.0 + 86400 + 7.5 * 3600;
    struct Case {
        const char* name;
        std::optional<std::string> nextWake;
        double shown;
    } cases[] = {
        {"no next step: the coming 07:30", std::nullopt, morning},
        {"a next step's wake-up time", pb::isoUTC(morning + 3600), morning + 3600},
        {"three days on: sixteen hours at most", pb::isoUTC(now + 3 * 86400), now + 57600},
        {"gone by: a minute from now", pb::isoUTC(now - 3600), now + 60},
        {"not a time: the coming 07:30", std::string("soon"), morning},
    };
    for (const auto& c : cases) {
        VondMode m{"build"};
        if (c.nextWake) m.next = VondMode::Next{"sleep", pb::isoUTC(now + 600), c.nextWake};
        ui::Host host(ui::view(ModeStrip{m, {}, {}, &board, &wild, own}));
        host.layout({460, 700});
        ASSERT_TRUE(host.tap(ui::byId("mode.sleep"))) << c.name;
        EXPECT_EQ(host.find(ui::byId("bedtime.wake")).text(), VondMode::clock(c.shown)) << c.name;
        ASSERT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey())) << c.name;
        auto r = requested();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ((*r)["wake_at"], pb::isoUTC(c.shown)) << c.name;
        own->cancel();
    }
    // The steps move what is shown, a quarter of an hour at a time, never past sixteen hours.
    VondMode far{"build"};
    far.next = VondMode::Next{"sleep", pb::isoUTC(now + 600), pb::isoUTC(now + 3 * 86400)};
    ui::Host host(ui::view(ModeStrip{far, {}, {}, &board, &wild, own}));
    host.layout({460, 700});
    ASSERT_TRUE(host.tap(ui::byId("mode.sleep")));
    ASSERT_TRUE(host.tap(ui::byId("bedtime.later.time")));
    EXPECT_EQ(host.find(ui::byId("bedtime.wake")).text(), VondMode::clock(now + 57600));
    ASSERT_TRUE(host.tap(ui::byId("bedtime.earlier")));
    EXPECT_EQ(host.find(ui::byId("bedtime.wake")).text(), VondMode::clock(now + 57600 - 900));
}

TEST_F(ModeStripTest, TheRoundSpeaksTheLanguageOfItsView) {
    pb::Env::Override tz("TZ", "UTC");
    // The process speaks English; the view is Chinese.
    VondMode sleeping{"sleep"};
    sleeping.wakeAt = "2026-12-16T07:30:00Z";
    ui::Host label(ui::view(ModeStrip{sleeping, {}, {}, &board, &wild, own}).environment(mvLanguage, MvLanguage(MvLanguage::zh)));
    label.layout({400, 0});
    EXPECT_EQ(label.find(ui::byId("mode.sleepLabel")).text(), sleeping.line(true));
    EXPECT_NE(sleeping.line(true), sleeping.line(false));
    EXPECT_EQ(label.find(ui::byId("mode.wake")).text(), "起床");
    ui::Host host(ui::view(strip("build")).environment(mvLanguage, MvLanguage(MvLanguage::zh)));
    host.layout({460, 700});
    ASSERT_TRUE(host.tap(ui::byId("mode.sleep")));
    EXPECT_TRUE(host.find(ui::byText("睡前一问")));
    const double morning = 1797292800.0 + 86400 + 7.5 * 3600;
    std::string shown = host.find(ui::byId("bedtime.wake")).text();
    EXPECT_EQ(shown, VondMode::clock(morning, true));
    EXPECT_NE(shown, VondMode::clock(morning, false));
}

TEST_F(ModeStripTest, BedtimeWithNothingOnThisMac) {
    ui::Host host(strip("build"));
    host.layout({460, 500});
    ASSERT_TRUE(host.tap(ui::byId("mode.sleep")));
    // No count from the board: only the needs-you wording, no phone note.
    auto empty = host.find(ui::byId("bedtime.empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.text().find("phone"), std::string::npos);
}

}  // namespace
}  // namespace mv
