#include <gtest/gtest.h>

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdateMachine.hpp"
#include "platform/base/Defaults.hpp"

namespace mv {
namespace {

using K = VondUpdateMachine::Kind;
using P = VondUpdateMachine::Phase;
using B = VondUpdateBlocker;
using T = VondUpdateTrigger;
using D = VondUpdateMachine::Decision;

VondIdleState flags(std::initializer_list<bool VondIdleState::*> on) {
    VondIdleState s;
    for (auto f : on) s.*f = true;
    return s;
}

VondUpdateMachine readyMachine(T trigger = T::background, bool asks = false) {
    auto m = VondUpdateMachine::with(P::ready("1.5"));
    m.trigger = trigger;
    m.asksPerson = asks;
    return m;
}

TEST(VondUpdateGate, TheBlockerRuleTakesTheFirstMatchInDeclarationOrder) {
    using S = VondIdleState;
    struct Case {
        VondIdleState idle;
        std::optional<B> background, check, click;
    } cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {flags({&S::operating, &S::covered}), B::operating, B::operating, B::operating},
        {flags({&S::covered, &S::usedRecently}), B::covered, B::covered, B::covered},
        {flags({&S::unsentAnswer, &S::pairing}), B::pairing, B::pairing, B::pairing},
        {flags({&S::composing, &S::unsentAnswer}), B::unsentAnswer, B::unsentAnswer, B::unsentAnswer},
        {flags({&S::composing, &S::questionOpen}), B::composing, B::composing, B::composing},
        {flags({&S::questionOpen, &S::commandBarOpen}), B::questionOpen, std::nullopt, std::nullopt},
        {flags({&S::commandBarOpen, &S::usedRecently}), B::commandBar, std::nullopt, std::nullopt},
        {flags({&S::usedRecently}), B::inUse, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(VondUpdateMachine::blocker(c.idle, T::background), c.background);
        EXPECT_EQ(VondUpdateMachine::blocker(c.idle, T::check), c.check);
        EXPECT_EQ(VondUpdateMachine::blocker(c.idle, T::click), c.click);
    }
}

TEST(VondUpdateGate, TheDecisionByPhaseTriggerAndInvolvement) {
    using S = VondIdleState;
    struct Case {
        const char* name;
        VondUpdateMachine m;
        VondIdleState idle;
        D decision;
    } cases[] = {
        {"not ready, whatever the flags", VondUpdateMachine::with(P::downloading("1.5", 0.5)), flags({&S::operating}), D::notReady()},
        {"installing is not ready", VondUpdateMachine::with(P::installing("1.5")), {}, D::notReady()},
        {"used 90 s ago, window key", readyMachine(), flags({&S::usedRecently}), D::wait(B::inUse)},
        {"the same after a click", readyMachine(T::click), flags({&S::usedRecently}), D::proceed()},
        {"asks the person, nothing set", readyMachine(T::background, true), {}, D::wait(B::needsClick)},
        {"asks, yet an operation runs", readyMachine(T::background, true), flags({&S::operating}), D::wait(B::needsClick)},
        {"clicked: the hard blockers alone", readyMachine(T::click, true), flags({&S::questionOpen}), D::proceed()},
        {"clicked while operating", readyMachine(T::click, true), flags({&S::operating}), D::wait(B::operating)},
        {"idle background update", readyMachine(), {}, D::proceed()},
    };
    for (auto& c : cases) EXPECT_EQ(c.m.decision(c.idle), c.decision) << c.name;
}

TEST(VondUpdateGate, DownloadProgressOnlyMovesTheFractionWhileDownloading) {
    auto m = VondUpdateMachine::with(P::downloading("1.5", std::nullopt));
    EXPECT_EQ(*m.sidebarLine(false), "Downloading 1.5…");
    m.expectedLength(200);
    m.receivedData(50);
    EXPECT_EQ(m.phase.fraction, std::optional<double>(0.25));
    EXPECT_EQ(*m.sidebarLine(false), "Downloading 1.5 · 25%");
    m.receivedData(500);
    EXPECT_EQ(*m.sidebarLine(false), "Downloading 1.5 · 100%") << "more than expected is capped";
    m.expectedLength(0);
    EXPECT_EQ(m.phase.fraction, std::nullopt) << "an unknown length has no fraction";
    auto ready = readyMachine();
    ready.receivedData(7);
    EXPECT_EQ(ready.phase, P::ready("1.5"));
    EXPECT_EQ(ready.received, 7u);
    EXPECT_EQ(VondUpdateMachine::downloadingLine(std::nullopt, 0.125, false), "Downloading the update · 13%") << "halves away from zero";
    EXPECT_EQ(VondUpdateMachine::downloadingLine(std::nullopt, 0.005, true), "正在下载更新 · 1%");
}

TEST(VondUpdateGate, ReleasedAndDismissedByPhase) {
    auto involved = [](VondUpdateMachine m) {
        m.trigger = T::click;
        m.asksPerson = true;
        m.offered = "1.5";
        return m;
    };
    struct Case {
        const char* name;
        P before;
        bool dismiss;
        std::optional<std::string> reason;
        P after;
        bool involvementReset;
    } cases[] = {
        {"release ready, no reason", P::ready("1.5"), false, std::nullopt, P::idle(), true},
        {"release ready, a reason", P::ready("1.5"), false, "disk full", P::failed("disk full"), true},
        {"release installing", P::installing("1.5"), false, std::nullopt, P::failed("The install didn't finish"), true},
        {"release failed changes nothing", P::failed("x"), false, std::nullopt, P::failed("x"), false},
        {"dismiss downloading", P::downloading("1.5", 0.3), true, std::nullopt, P::idle(), false},
        {"dismiss checking", P::checking(), true, std::nullopt, P::idle(), false},
        {"dismiss ready", P::ready("1.5"), true, std::nullopt, P::idle(), true},
        {"dismiss installing", P::installing("1.5"), true, std::nullopt, P::failed("The install didn't finish"), true},
        {"dismiss manual", P::manual("1.5", std::nullopt), true, std::nullopt, P::manual("1.5", std::nullopt), false},
        {"dismiss up to date", P::upToDate(5), true, std::nullopt, P::upToDate(5), false},
    };
    UILanguage::Override english{false};
    for (auto& c : cases) {
        auto m = involved(VondUpdateMachine::with(c.before));
        if (c.dismiss) m.dismissed();
        else m.released(c.reason);
        EXPECT_EQ(m.phase, c.after) << c.name;
        if (c.involvementReset) {
            EXPECT_EQ(m.trigger, T::background) << c.name;
            EXPECT_FALSE(m.asksPerson) << c.name;
            EXPECT_EQ(m.offered, std::nullopt) << c.name;
        } else if (c.dismiss && c.before.kind != K::manual && c.before.kind != K::upToDate) {
            EXPECT_EQ(m.trigger, T::background) << c.name << ": the trigger only";
            EXPECT_TRUE(m.asksPerson) << c.name;
        } else {
            EXPECT_EQ(m.trigger, T::click) << c.name << ": nothing changes at all";
        }
    }
}

TEST(VondUpdateGate, EveryLineInBothLanguages) {
    struct Case {
        const char* name;
        VondUpdateMachine m;
        std::optional<B> blocker;
        std::optional<std::string> sidebarEn, sidebarZh, statusEn, statusZh;
        std::string menuEn, menuZh;
    } cases[] = {
        {"up to date", VondUpdateMachine::with(P::upToDate(1)), {}, {}, {}, "Up to date", "已是最新", "Check for Updates…", "检查更新…"},
        {"checking", VondUpdateMachine::with(P::checking()), {}, {}, {}, "Checking for updates…", "正在检查更新…", "Checking for updates…",
         "正在检查更新…"},
        {"downloading unknown", VondUpdateMachine::with(P::downloading("1.5", std::nullopt)), {}, "Downloading 1.5…", "正在下载 1.5…",
         "Downloading 1.5…", "正在下载 1.5…", "Downloading 1.5…", "正在下载 1.5…"},
        {"downloading, no version", VondUpdateMachine::with(P::downloading(std::nullopt, 0.5)), {}, "Downloading the update · 50%",
         "正在下载更新 · 50%", "Downloading the update · 50%", "正在下载更新 · 50%", "Downloading the update · 50%", "正在下载更新 · 50%"},
        {"preparing", VondUpdateMachine::with(P::preparing("1.5")), {}, "Preparing 1.5…", "正在准备 1.5…", "Preparing 1.5…", "正在准备 1.5…",
         "Preparing 1.5…", "正在准备 1.5…"},
        {"preparing, no version", VondUpdateMachine::with(P::preparing(std::nullopt)), {}, "Preparing the update…", "正在准备更新…",
         "Preparing the update…", "正在准备更新…", "Preparing the update…", "正在准备更新…"},
        {"installing", VondUpdateMachine::with(P::installing("1.5")), {}, "Restarting…", "正在重启…", "Restarting…", "正在重启…", "Restarting…",
         "正在重启…"},
        {"ready, idle wait", readyMachine(), B::inUse, "Restart to Update to 1.5", "重启并更新到 1.5",
         "1.5 is ready; Vond restarts to update on its own when idle", "1.5 已下好，Vond 空闲时会自己重启更新", "Restart to Update to 1.5",
         "重启并更新到 1.5"},
        {"ready, needs a click", readyMachine(T::background, true), B::needsClick, "Restart to Update to 1.5", "重启并更新到 1.5",
         "1.5 is ready; click Restart to Update to install", "1.5 已下好，点重启并更新来安装", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"covered, background: the ready line", readyMachine(), B::covered, "Restart to Update to 1.5", "重启并更新到 1.5",
         "1.5 is ready; Vond restarts to update on its own when idle", "1.5 已下好，Vond 空闲时会自己重启更新", "Restart to Update to 1.5",
         "重启并更新到 1.5"},
        {"covered, asked for", readyMachine(T::check), B::covered, "Restart to Update to 1.5", "重启并更新到 1.5",
         "Not while the screen is covered; updates once you're back", "屏幕遮住时不重启，回来后再更新", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"operating, clicked", readyMachine(T::click), B::operating, "Restart to Update to 1.5", "重启并更新到 1.5",
         "Restarts to update when Vond's operation ends", "Vond 操作完就重启更新", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"pairing, clicked", readyMachine(T::click), B::pairing, "Restart to Update to 1.5", "重启并更新到 1.5",
         "Restarts to update once the phone is added", "添加手机完成后就重启更新", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"answer, clicked", readyMachine(T::click), B::unsentAnswer, "Restart to Update to 1.5", "重启并更新到 1.5",
         "Restarts to update once your answer is sent", "回答发出后就重启更新", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"draft, checked", readyMachine(T::check), B::composing, "Restart to Update to 1.5", "重启并更新到 1.5",
         "Restarts to update once your draft is sent or closed", "草稿发出或关掉后就重启更新", "Restart to Update to 1.5", "重启并更新到 1.5"},
        {"soft blocker, clicked: no wait line", readyMachine(T::click), B::questionOpen, "Restart to Update to 1.5", "重启并更新到 1.5",
         "1.5 is ready; Vond restarts to update on its own when idle", "1.5 已下好，Vond 空闲时会自己重启更新", "Restart to Update to 1.5",
         "重启并更新到 1.5"},
        {"manual", VondUpdateMachine::with(P::manual("1.6", std::nullopt)), {}, {}, {}, "1.6 must be installed from the download page",
         "1.6 需要从下载页安装", "Open Download Page", "打开下载页"},
        {"failed", VondUpdateMachine::with(P::failed("no network")), {}, {}, {}, "Couldn't update: no network", "没能更新：no network",
         "Check for Updates…", "检查更新…"},
        {"idle", VondUpdateMachine{}, {}, {}, {}, {}, {}, "Check for Updates…", "检查更新…"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.m.sidebarLine(false), c.sidebarEn) << c.name;
        EXPECT_EQ(c.m.sidebarLine(true), c.sidebarZh) << c.name;
        EXPECT_EQ(c.m.statusLine(c.blocker, false), c.statusEn) << c.name;
        EXPECT_EQ(c.m.statusLine(c.blocker, true), c.statusZh) << c.name;
        EXPECT_EQ(c.m.menuTitle(false), c.menuEn) << c.name;
        EXPECT_EQ(c.m.menuTitle(true), c.menuZh) << c.name;
    }
    for (auto b : {B::questionOpen, B::commandBar, B::inUse, B::needsClick}) EXPECT_EQ(VondUpdateMachine::waitLine(b, false), std::nullopt);
    {
        UILanguage::Override chinese{true};
        EXPECT_EQ(VondUpdateMachine::restartTitle("2.0"), "重启并更新到 2.0") << "the application's language at the moment";
    }
}

TEST(VondUpdateGate, VersionsCompareAsWholeNumbersPieceByPiece) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},     {"1.2", "1.2.0", false},  {"1.2.0", "1.2", false},   {"2", "1.9.9", true},
        {"1.3b", "1.0", false},    {"1.3b", "0.9", true},    {"1.2.3.4.5", "1.2.3.4", true}, {"1.2.3.4", "1.2.3.4.5", false},
        {"-1", "0", false},        {"1e9", "1", false},      {"1e9", "0", false},       {"..1..", "1", false},
        {"", "0", false},          {"007", "7", false},      {"99999999999999999999999", "99999999999999999999998", true},
        {"1.99999999999999999999", "2", false},
    };
    for (auto& c : cases) EXPECT_EQ(VondUpdateMachine::newer(c.a, c.b), c.newer) << c.a << " than " << c.b;
}

TEST(VondUpdateGate, JustUpdatedRecordsTheBuildAndNamesANewerOne) {
    platform::base::Defaults d("app.test.updates.just");
    d.removeAll();
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "1.4", std::nullopt), std::nullopt);
    EXPECT_FALSE(d.contains("updatesLastLaunchedBuild")) << "no build: nothing read or written";
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "1.4", "212"), std::nullopt) << "the first launch ever";
    EXPECT_EQ(d.string("updatesLastLaunchedBuild"), std::optional<std::string>("212"));
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "1.5", "230"), std::optional<std::string>("1.5"));
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "1.5", "230"), std::nullopt) << "the same build";
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "1.4", "212"), std::nullopt) << "an older build";
    EXPECT_EQ(d.string("updatesLastLaunchedBuild"), std::optional<std::string>("212"));
    EXPECT_EQ(VondUpdateMachine::justUpdated(d, "", "300"), std::nullopt) << "no short version to name";
    d.removeAll();
}

}  // namespace
}  // namespace mv
