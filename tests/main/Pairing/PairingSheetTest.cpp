#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/Pairing/PairingSheet.hpp"
#include "main/Sync/UILanguage.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/appkit/Accessibility.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace ui = platform::ui;
namespace loop = platform::loop;
using Phase = PairingModel::Phase;
using Kind = Phase::Kind;
using R = ui::ShortcutRole;

constexpr double kAt = 1797292800;

PhoneLink::Join joinOf(std::string status, std::optional<double> seenAt = {}, std::optional<std::string> reason = {}) {
    return {"j", std::move(status), std::move(reason), kAt + 2, seenAt};
}

// The sheet in a window, driven through the window's own route: clicks at the buttons' places, keys through
// the application.
class PairingSheetTest : public ::testing::Test {
protected:
    PairingSheetTest() {
        platform::base::Bundle::setMainPath(std::string(MV_BUNDLE_DIR));
        ak::testing::activateOurApplication();
        window.setContentView(host);
        window.makeKeyAndOrderFront();
        window.makeFirstResponder(host.get());
        settle();
    }
    ~PairingSheetTest() override { platform::base::Bundle::setMainPath(std::nullopt); }
    void settle() {
        clock.advance(0);
        host->host().update();
    }
    void claim(std::optional<PhoneLink::Join> join, double after, std::optional<std::string> name = "Ada’s iPhone",
               bool running = true, std::string relay = "connected") {
        model.phase.set(Phase::claimed("phone-1", kAt));
        SyncSnapshot s;
        s.daemonRunning = running;
        s.relay = std::move(relay);
        PhoneLink l;
        l.id = "phone-1";
        l.name = std::move(name);
        l.join = std::move(join);
        s.phones = {l};
        model.snapshot.set(s);
        model.now.set(kAt + after);
        settle();
    }
    std::string text(const std::string& id) { return host->host().find(ui::byId(id)).text(); }
    std::vector<std::string> buttonTitles() {
        std::vector<std::string> out;
        for (auto& b : sheet().buttons(false)) out.push_back(b.title);
        return out;
    }
    bool click(const std::string& id) {
        auto at = ak::testing::screenPointOf(window, ui::byId(id));
        if (!at) return false;
        ak::testing::click(*at);
        settle();
        return true;
    }
    void key(const std::string& name) {
        ak::testing::pressKey(name);
        settle();
    }
    PairingSheet sheet() { return {&model, [this] { ++continued; presenterStops(); }, [this] { ++closed; presenterStops(); }}; }
    void presenterStops() { model.phase.set(Phase::idle()); }

    ak::testing::Stage stage;
    loop::ManualClock clock{kAt};
    UILanguage::Override english{false};
    PairingModel model{PairingModel::Sample{}};
    int continued = 0, closed = 0;
    ak::Window window{{100, 100, 560, 640}, ak::styleMask::titled};
    std::shared_ptr<ak::HostingView> host = std::make_shared<ak::HostingView>(
        ui::view(PairingSheet{&model, [this] { ++continued; presenterStops(); }, [this] { ++closed; presenterStops(); }})
            .environment(mvLanguage, MvLanguage(MvLanguage::en)));
};

TEST_F(PairingSheetTest, EachStateItsPictureCaptionButtonsAndStep) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string picture;                  // a text the picture shows
        std::string caption;                  // the caption's beginning
        std::vector<std::string> buttons;
        std::string step;
    };
    auto phase = [this](Phase p) { return [this, p] { model.phase.set(p); settle(); }; };
    const std::vector<Case> cases = {
        {"starting", phase(Phase::starting()), "Creating a pairing code…", "", {"Cancel"}, "Step 1 of 3"},
        {"showing without expiry", phase(Phase::showing("mirravel://pair?x", std::nullopt)), "",
         "Scan this code with your iPhone camera or Mirravel. It holds a one-time secret; don't share a screenshot of it.",
         {"Cancel"}, "Step 1 of 3"},
        {"awaiting with digits", phase(Phase::awaiting("Ada’s iPhone", "4821", "t")), "4 8 2 1",
         "Matching digits mean it's the phone in your hand.", {"Not Mine", "It's Mine"}, "Step 1 of 3"},
        {"awaiting without a code", phase(Phase::awaiting("An iPhone", std::nullopt, "t")), "Is it yours?",
         "Confirm only when pairing a new phone. The phone supplies its own name.", {"Not Mine", "It's Mine"}, "Step 1 of 3"},
        {"a suspicious code", phase(Phase::awaiting("An iPhone", std::nullopt, "t", true)), "Suspicious check code",
         "This phone's check code isn't four digits", {"Not Mine"}, "Step 1 of 3"},
        {"approving", phase(Phase::approving("Pad")), "Confirmed. Connecting Pad…", "Usually a second or two.", {"Cancel"},
         "Step 2 of 3"},
        {"claimed, not listed", [this] { claim(std::nullopt, 3); }, "Scanned. Waiting for your phone's join request…",
         "Your phone adds this Mac to your account by itself; keep it online.", {"Check Later"}, "Step 2 of 3"},
        {"waiting exactly 20 s", [this] { claim(std::nullopt, 20); }, "", "Your phone adds this Mac", {"Check Later"}, "Step 2 of 3"},
        {"waiting 21 s", [this] { claim(std::nullopt, 21); }, "", "Your phone hasn't sent its join request.",
         {"Check Later", "Scan Again"}, "Step 2 of 3"},
        {"joining 30 s: Scan Again, the caption stays", [this] { claim(joinOf("joining"), 32); }, "Joining your account…",
         "Usually takes a few seconds.", {"Check Later", "Scan Again"}, "Step 2 of 3"},
        {"confirming 10 s", [this] { claim(joinOf("ok"), 12); }, "Joined. Waiting for your phone to confirm…",
         "Done as soon as your phone gets the result", {"Check Later"}, "Step 3 of 3"},
        {"confirming 30 s", [this] { claim(joinOf("ok"), 32); }, "", "This Mac joined, but your phone hasn't confirmed yet.",
         {"Check Later", "Connect Agents Anyway"}, "Step 3 of 3"},
        {"ready", [this] { claim(joinOf("ok", kAt + 3), 4); }, "“Ada’s iPhone” is connected to this Mac", "Next: Connect Agents.",
         {"Close", "Continue: Connect Agents"}, "Step 3 of 3"},
        {"ready without a name", [this] { claim(joinOf("ok", kAt + 3), 4, std::nullopt); }, "Your phone is connected to this Mac",
         "Next: Connect Agents.", {"Close", "Continue: Connect Agents"}, "Step 3 of 3"},
        {"ready with the service down", [this] { claim(joinOf("ok", kAt + 3), 4, "P", false); }, "“P” is connected to this Mac",
         "The sync service isn't running;", {"Close", "Continue: Connect Agents"}, "Step 3 of 3"},
        {"offline", [this] { claim(joinOf("joining"), 4, "P", true, "offline"); }, "Joining your account…",
         "This Mac can't reach Mirravel's server", {"Check Later"}, "Step 2 of 3"},
        {"join failed", [this] { claim(joinOf("failed", std::nullopt, "bad_request"), 4); }, "This Mac couldn't join the account",
         "The phone's join request was incomplete. Tap Try Again on your phone", {"Close", "Scan Again"}, "Step 2 of 3, unsuccessful"},
        {"failed", phase(Phase::failed("It broke.")), "Pairing did not complete", "It broke.", {"Close", "New Code"}, "Step 1 of 3"},
        {"expired", phase(Phase::expired()), "This code expired", "Pairing codes last 10 minutes.", {"Close", "New Code"}, "Step 1 of 3"},
        {"rejected", phase(Phase::rejected()), "Rejected. That phone didn't connect.", "This code no longer works.",
         {"Close", "New Code"}, "Step 1 of 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        if (!c.picture.empty()) EXPECT_NE(text("pairing-picture").find(c.picture), std::string::npos) << text("pairing-picture");
        EXPECT_EQ(text("pairing-caption").rfind(c.caption, 0), 0u) << text("pairing-caption");
        EXPECT_EQ(buttonTitles(), c.buttons);
        EXPECT_EQ(text("pairing-buttons"), [&] {
            std::string all;
            for (auto& b : c.buttons) all += (all.empty() ? "" : " ") + b;
            return all;
        }());
        EXPECT_EQ(host->host().find(ui::byId("pairing-steps")).label(), c.step);
    }
}

TEST_F(PairingSheetTest, WhileAwaitingNoButtonIsTheDefaultAndReturnApprovesNothing) {
    model.phase.set(Phase::awaiting("Ada’s iPhone", "4821", "t"));
    settle();
    for (const auto& b : sheet().buttons(false)) EXPECT_FALSE(b.shortcut) << b.title;
    key("return");
    EXPECT_TRUE(model.phase.peek().is(Kind::awaiting)) << "Return does not approve an unknown phone";
    key("escape");
    EXPECT_TRUE(model.phase.peek().is(Kind::awaiting));
    EXPECT_EQ(host->host().find(ui::byId("pairing-digits")).label(), "Check digits 4 8 2 1");
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(click("pairing-mine"));
    EXPECT_EQ(model.phase.peek(), Phase::approving("Ada’s iPhone"));

    // A phone whose code breaks the rule can only be refused.
    model.phase.set(Phase::awaiting("Ada’s iPhone", std::nullopt, "t", true));
    settle();
    EXPECT_FALSE(host->host().find(ui::byId("pairing-mine")));
    key("return");
    EXPECT_TRUE(model.phase.peek().is(Kind::awaiting));
    ASSERT_TRUE(click("pairing-not-mine"));
    EXPECT_EQ(model.phase.peek(), Phase::rejected());
}

// The sheet read 1111 when a second phone (2222) came in and the person clicked "It's Mine" where it was: the
// second phone ends the run as interrupted, and the click approves neither (it lands on what the failure shows).
TEST_F(PairingSheetTest, AClickMadeForOnePhoneNeverApprovesAnother) {
    model.take(platform::base::Json{{"confirmation", {{"token", "t1"}, {"name", "Ada’s iPhone"}, {"code", "1111"}}}});
    settle();
    EXPECT_EQ(host->host().find(ui::byId("pairing-digits")).label(), "Check digits 1 1 1 1");
    auto at = ak::testing::screenPointOf(window, ui::byId("pairing-mine"));
    ASSERT_TRUE(at);
    model.take(platform::base::Json{{"confirmation", {{"token", "t2"}, {"name", "Bob’s iPhone"}, {"code", "2222"}}}});
    EXPECT_EQ(model.phase.peek(), Phase::failed("Pairing was interrupted. Create a new code and try again."));
    ak::testing::click(*at);
    settle();
    EXPECT_FALSE(model.phase.peek().is(Kind::approving)) << model.phase.peek().name;
}

TEST_F(PairingSheetTest, KeysAndButtonsReachThePresenterAndTheModel) {
    // Stuck confirming: Return connects agents anyway; Escape checks later.
    claim(joinOf("ok"), 32);
    key("return");
    EXPECT_EQ(continued, 1);
    claim(joinOf("ok"), 32);
    key("escape");
    EXPECT_EQ(closed, 1);
    // Expired: Return makes a new code (the model starts a new run at once).
    model.phase.set(Phase::expired());
    settle();
    ak::testing::pressKey("return");
    EXPECT_TRUE(model.phase.peek().is(Kind::starting)) << "a new run began";
    model.stop();
    settle();
    // Showing: Escape cancels.
    model.phase.set(Phase::showing("x", std::nullopt));
    settle();
    key("escape");
    EXPECT_EQ(closed, 2);
}

TEST_F(PairingSheetTest, TheCodeIsDrawnAtItsSizeAndOneTooLongForACodeSaysSo) {
    model.phase.set(Phase::showing("mirravel://pair?code=7f3a", kAt + 600));
    settle();
    auto tile = host->host().find(ui::byId("pairing-qr"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile.label(), "Pairing QR code");
    auto image = tile.find(ui::byKind("Image"));
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image.frame().width, 196);
    EXPECT_DOUBLE_EQ(image.frame().height, 196);
    EXPECT_NE(text("pairing-caption").find(", valid until "), std::string::npos);
    EXPECT_TRUE(host->host().find(ui::byId("pairing-store")));
    EXPECT_EQ(host->host().contextMenuItems(ui::byId("pairing-store")), std::vector<std::string>{"Copy Link"});
    ASSERT_TRUE(host->host().chooseContextMenuItem(ui::byId("pairing-store"), "Copy Link"));
    EXPECT_EQ(ak::Pasteboard::general().string(), PairingSheet::storeLink());

    model.phase.set(Phase::showing(std::string(10240, 'z'), std::nullopt));
    settle();
    EXPECT_FALSE(host->host().find(ui::byId("pairing-qr")));
    EXPECT_EQ(text("pairing-qr-failed"), "Could not draw the QR code");
    EXPECT_EQ(buttonTitles(), std::vector<std::string>{"Cancel"});
}

TEST_F(PairingSheetTest, ReadyIsAnnouncedOnceAndMovesOnAfterAPauseUnlessVoiceOverRuns) {
    struct Case {
        const char* name;
        bool voiceOver;
        std::function<void()> within;   // what happens during the pause
        int continued;
    };
    const std::vector<Case> cases = {
        {"VoiceOver off", false, [] {}, 1},
        {"VoiceOver on: the sheet stays", true, [] {}, 0},
        {"Continue pressed within the pause: once", false, [this] { ASSERT_TRUE(click("pairing-continue")); }, 1},
        {"Close pressed within the pause", false, [this] { ASSERT_TRUE(click("pairing-close")); }, 0},
        {"the stage leaves ready within the pause", false, [this] { claim(joinOf("ok"), 5); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.phase.set(Phase::idle());
        settle();
        ak::Accessibility::clearAnnouncements();
        ak::Workspace::shared().setAccessibility(false, false, c.voiceOver, false);
        continued = closed = 0;
        claim(joinOf("ok", kAt + 3), 4);
        ASSERT_EQ(ak::Accessibility::announcements().size(), 1u);
        EXPECT_EQ(ak::Accessibility::announcements()[0].text, "“Ada’s iPhone” is connected to this Mac. Next: Connect Agents.");
        EXPECT_EQ(ak::Accessibility::announcements()[0].priority, ak::AnnouncementPriority::high);
        clock.advance(0.6);
        c.within();
        // A stage that flips back to ready within the same phase is not announced again.
        clock.advance(PairingSheet::kAdvanceSeconds);
        settle();
        EXPECT_EQ(continued, c.continued);
        EXPECT_EQ(ak::Accessibility::announcements().size(), 1u);
    }
    // A later run that reaches ready again is announced again.
    model.phase.set(Phase::idle());
    settle();
    claim(joinOf("ok", kAt + 3), 4);
    EXPECT_EQ(ak::Accessibility::announcements().size(), 2u);
}

TEST_F(PairingSheetTest, ThePhonesOwnNameIsShownWithItsHiddenCharactersVisible) {
    model.phase.set(Phase::awaiting("iPad of \u202Eevil\u202C\nAda", std::nullopt, "t"));
    settle();
    EXPECT_EQ(text("pairing-phone"), "iPad of ⟨U+202E⟩evil⟨U+202C⟩⏎Ada wants to connect to this Mac");
    auto symbols = host->host().find(ui::byId("pairing-picture")).findAll(ui::byKind("Image"));
    ASSERT_FALSE(symbols.empty());
    EXPECT_EQ(symbols[0].prop("systemName").value_or(symbols[0].dump()), "ipad");
    model.phase.set(Phase::awaiting("my iPad", std::nullopt, "t"));
    settle();
    symbols = host->host().find(ui::byId("pairing-picture")).findAll(ui::byKind("Image"));
    EXPECT_EQ(symbols[0].prop("systemName").value_or(symbols[0].dump()), "iphone");
}

TEST(PairingSheetWords, ChineseTexts) {
    UILanguage::Override zh(true);
    PairingModel m{PairingModel::Sample{}};
    PairingSheet s{&m, {}, {}};
    m.phase.set(Phase::awaiting("手机", "1234", "t"));
    EXPECT_EQ(s.caption(true), "数字一样，就是你手里那台。不一样，或者你没有扫码，点“不是”。");
    EXPECT_EQ(s.buttons(true).size(), 2u);
    EXPECT_EQ(s.buttons(true)[1].title, "是我的");
    m.phase.set(Phase::expired());
    EXPECT_EQ(s.buttons(true)[1].title, "生成新码");
    EXPECT_EQ(s.buttons(true)[1].shortcut, R::defaultAction);
    EXPECT_EQ(s.stepLabel(true), "第 1 步，共 3 步");
    // A failed join's reason follows the sheet's language, not only the process-wide switch.
    UILanguage::Override en(false);
    m.phase.set(Phase::claimed("p1", 1797292800));
    SyncSnapshot snap;
    snap.daemonRunning = true;
    PhoneLink link;
    link.id = "p1";
    link.join = PhoneLink::Join{"j", "failed", "account_mismatch", 1797292802, std::nullopt};
    snap.phones = {link};
    m.snapshot.set(snap);
    EXPECT_EQ(s.caption(true), "加入后的账号和手机登录的不是同一个。在手机上点“重试”，它会发一个新的加入码；也可以在这里重新扫码。");
}

}  // namespace
}  // namespace mv
