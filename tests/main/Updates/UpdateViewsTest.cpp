#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/LoginItemToggle.hpp"
#include "main/Updates/VondDraftMark.hpp"
#include "main/Updates/VondUpdateRow.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace svc = platform::services;
namespace b = platform::base;
using P = VondUpdateMachine::Phase;
using T = VondUpdateTrigger;

struct UpdateRowTest : ::testing::Test {
    UILanguage::Override english{false};
    platform::loop::ManualClock clock;
    VondUpdater u;
    ui::Host host{ui::view(VondUpdateRow{&u})};
    ui::Host& laid() {
        host.layout({320, 80});
        return host;
    }
    void show(P phase, T trigger = T::background, bool asks = false, std::optional<VondUpdateBlocker> blocker = std::nullopt) {
        auto m = VondUpdateMachine::with(std::move(phase));
        m.trigger = trigger;
        m.asksPerson = asks;
        u.machine.set(m);
        u.blocker.set(blocker);
    }
};

TEST_F(UpdateRowTest, EachPhaseShowsItsIndicatorButtonAndCaption) {
    using B = VondUpdateBlocker;
    struct Case {
        const char* name;
        P phase;
        T trigger;
        bool asks;
        std::optional<B> blocker;
        std::vector<std::string> texts;
        std::optional<std::string> indicator, help;
    } cases[] = {
        {"up to date", P::upToDate(1), T::background, false, {}, {}, {}, {}},
        {"checking", P::checking(), T::check, false, {}, {}, {}, {}},
        {"failed", P::failed("no network"), T::background, false, {}, {}, {}, {}},
        {"manual", P::manual("1.6", std::nullopt), T::background, false, {}, {}, {}, {}},
        {"downloading, length unknown", P::downloading("1.5", std::nullopt), T::background, false, {}, {"Downloading 1.5…"}, "indeterminate", {}},
        {"downloading with a length", P::downloading("1.5", 0.42), T::background, false, {}, {"Downloading 1.5 · 42%"}, "42%", {}},
        {"preparing", P::preparing("1.5"), T::background, false, {}, {"Preparing 1.5…"}, "indeterminate", {}},
        {"installing", P::installing("1.5"), T::click, false, {}, {"Restarting…"}, "indeterminate", {}},
        {"ready when idle", P::ready("1.5"), T::background, false, B::inUse, {"Restart to Update to 1.5"}, {},
         "1.5 is ready; Vond restarts to update on its own when idle"},
        {"needs a click", P::ready("1.5"), T::background, true, B::needsClick,
         {"Restart to Update to 1.5", "1.5 is ready; click Restart to Update to install"}, {}, "1.5 is ready; click Restart to Update to install"},
        {"clicked, an answer is written", P::ready("1.5"), T::click, false, B::unsentAnswer,
         {"Restart to Update to 1.5", "Restarts to update once your answer is sent"}, {}, "Restarts to update once your answer is sent"},
        {"asked for, a draft open", P::ready("1.5"), T::check, false, B::composing,
         {"Restart to Update to 1.5", "Restarts to update once your draft is sent or closed"}, {},
         "Restarts to update once your draft is sent or closed"},
    };
    for (auto& c : cases) {
        show(c.phase, c.trigger, c.asks, c.blocker);
        auto& h = laid();
        EXPECT_EQ(h.texts(), c.texts) << c.name;
        auto indicator = h.find(ui::byId("update-indicator"));
        EXPECT_EQ(bool(indicator), bool(c.indicator)) << c.name;
        // The spinner while the length is unknown, a ring with its percentage once known.
        if (indicator && c.indicator)
            EXPECT_TRUE(*c.indicator == "indeterminate" ? (indicator.prop("indeterminate") || indicator.find(ui::byKind("ProgressView")).prop("indeterminate"))
                                                        : indicator.value() == *c.indicator)
                << c.name << "\n" << h.dump();
        auto restart = h.find(ui::byId("update-restart"));
        EXPECT_EQ(bool(restart), bool(c.help)) << c.name;
        if (restart && c.help) EXPECT_EQ(restart.prop("help"), c.help) << c.name;
    }
}

TEST_F(UpdateRowTest, TheButtonIsTheClickAndMayBeClickedAgain) {
    show(P::ready("1.5"), T::background, true, VondUpdateBlocker::needsClick);
    VondIdleState writing;
    writing.unsentAnswer = true;
    u.idle = [&] { return writing; };
    int installs = 0;
    platform::services::update::Item item;
    item.displayVersion = "1.5";
    u.willInstallOnQuit(item, [&] { ++installs; });
    u.machine.set([&] {
        auto m = u.machine.get();
        m.asksPerson = true;
        return m;
    }());
    u.reconsider();
    ASSERT_TRUE(laid().tap(ui::byId("update-restart")));
    EXPECT_EQ(u.machine->trigger, T::click);
    EXPECT_EQ(installs, 0);
    EXPECT_TRUE(laid().find(ui::byText("Restarts to update once your answer is sent")));
    ASSERT_TRUE(laid().tap(ui::byId("update-restart")));
    EXPECT_EQ(installs, 0) << "changes nothing more until the answer is sent";
    writing.unsentAnswer = false;
    u.reconsider();
    EXPECT_EQ(installs, 1);
}

TEST_F(UpdateRowTest, TheRowSpeaksChinese) {
    UILanguage::Override chinese{true};
    host.environment(mvLanguage, MvLanguage(MvLanguage::zh));
    show(P::ready("1.5"), T::background, true, VondUpdateBlocker::needsClick);
    auto texts = laid().texts();
    EXPECT_EQ(texts, (std::vector<std::string>{"重启并更新到 1.5", "1.5 已下好，点重启并更新来安装"})) << host.dump();
}

struct DraftMarked {
    bool active = true;
    ui::View body(ui::Context&) const { return ui::Text("draft").modifier(VondDraftMark{active}); }
};

TEST(VondDraftMark, AMarkedSheetEntersAndLeavesTheDraftsAndEachChangeReDecides) {
    platform::loop::ManualClock clock;
    auto& u = VondUpdater::shared();
    u.drafts.clear();
    int decisions = 0;
    auto keep = u.idle;
    u.idle = [&] {
        ++decisions;
        return VondIdleState{};
    };
    ui::Host host{ui::view(DraftMarked{true})};
    host.layout({200, 40});
    ASSERT_EQ(u.drafts.size(), 1u);
    auto id = *u.drafts.begin();
    for (bool active : {false, true, false, true}) {
        host.setRoot(ui::view(DraftMarked{active}));
        host.layout({200, 40});
        EXPECT_EQ(u.drafts.size(), active ? 1u : 0u);
        if (active) EXPECT_EQ(*u.drafts.begin(), id) << "one identifier for the view's life";
    }
    EXPECT_EQ(decisions, 5);
    host.setRoot(ui::Text("gone"));
    host.layout({200, 40});
    EXPECT_TRUE(u.drafts.empty()) << "the sheet went";
    u.idle = keep;
}

struct LoginToggleTest : ::testing::Test {
    UILanguage::Override english{false};
    std::string bundle = b::Places::home() + "/Login/Mirravel Vond.app";
    LoginToggleTest() {
        svc::testing::reset();
        b::makeDirs(bundle + "/Contents/MacOS");
        b::writeAtomic(bundle + "/Contents/MacOS/mirravel-vond", "#!/bin/sh\n", 0755);
        b::writeAtomic(bundle + "/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                       "<string>app.test.toggle</string></dict></plist>\n");
        b::Bundle::setMainPath(bundle);
        b::remove(svc::LoginItem::mainApp().entryPath());
    }
    ~LoginToggleTest() override {
        b::remove(svc::LoginItem::mainApp().entryPath());
        b::Bundle::setMainPath(std::nullopt);
        b::removeTree(bundle);
        svc::testing::reset();
    }
    ui::Host host{ui::view(LoginItemToggle{})};
    ui::Found toggle() {
        host.layout({420, 60});
        return host.find(ui::byId("open-at-login"));
    }
    bool on() { return toggle().value() == "1" || toggle().value() == "on"; }
};

TEST_F(LoginToggleTest, TheSwitchFollowsTheEntryAndTheRealStatus) {
    EXPECT_FALSE(on()) << toggle().dump();
    ASSERT_TRUE(toggle().tap());
    EXPECT_TRUE(on());
    EXPECT_EQ(svc::LoginItem::mainApp().status(), svc::LoginItemStatus::enabled);
    // Turned off elsewhere: shown again, the switch reads it afresh.
    b::remove(svc::LoginItem::mainApp().entryPath());
    host.setRoot(ui::Text("away"));
    host.layout({420, 60});
    host.setRoot(ui::view(LoginItemToggle{}));
    EXPECT_FALSE(on());
    EXPECT_EQ(host.texts(), std::vector<std::string>{"Open at Login"});
}

TEST_F(LoginToggleTest, ApprovalAndFailuresAreWorded) {
    svc::testing::setRequiresApproval(true);
    ASSERT_TRUE(toggle().tap());
    EXPECT_FALSE(on());
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Open at Login", "Turn on Mirravel Vond in System Settings › General › Login Items."}));
    EXPECT_EQ(svc::testing::settingsOpened(), 1) << "the Login Items pane";
    svc::testing::setRequiresApproval(false);
    ASSERT_TRUE(toggle().tap());
    ASSERT_TRUE(on());
    svc::testing::failRegistrations(1, "denied");
    ASSERT_TRUE(toggle().tap());
    EXPECT_TRUE(on()) << "the switch shows the real state";
    EXPECT_EQ(host.texts(), (std::vector<std::string>{
                                "Open at Login", "Couldn't turn off Open at Login. You can change it in System Settings › General › Login Items."}));
    auto flip = LoginItemToggle::flip(*std::make_unique<svc::LoginItem>(svc::LoginItem::mainApp()), true, true);
    EXPECT_EQ(flip.error, std::nullopt);
    svc::testing::failRegistrations(1, "denied");
    auto item = svc::LoginItem::mainApp();
    b::remove(item.entryPath());
    EXPECT_EQ(LoginItemToggle::flip(item, true, true).error,
              std::optional<std::string>("没能设为登录时启动。可以在“系统设置 › 通用 › 登录项”里手动修改。"));
}

}  // namespace
}  // namespace mv
