// The Services menu as another application uses it: selected text sent with saveToBoard or handToAgent.
#include <gtest/gtest.h>

#include "main/Captures/VondServices.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Services.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Json.hpp"
#include "tests/main/Captures/CaptureWorld.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ak = platform::appkit;
using pb::Json;
using testkit::CaptureWorld;

struct ServicesWorld : CaptureWorld {
    explicit ServicesWorld(Json rules = Json::array()) : CaptureWorld(std::move(rules)) {
        capture = make();
        VondServices::registerProvider(*capture, [this](const std::string& line) { said.push_back(line); });
        VondNavigation::capture = [this] { opened.push_back("note"); };
        VondNavigation::newTask = [this] { opened.push_back("hand"); };
        ak::Sound::clearPlayed();
    }
    ~ServicesWorld() {
        VondNavigation::reset();
        ak::Services::shared().clearProvider();
    }
    // As another application's Services menu sends its selection; then serves the loop until `settled`.
    void send(const std::string& message, const std::string& text, const std::function<bool()>& settled = [] { return true; }) {
        auto out = ak::Services::shared().invoke(message, ak::ServicesPasteboard::ofText(text));
        ASSERT_TRUE(out.delivered);
        EXPECT_FALSE(out.error) << "neither message reports through its error text";
        ASSERT_TRUE(waitFor(settled));
    }
    std::unique_ptr<VondCaptureModel> capture;
    std::vector<std::string> said, opened;
};

TEST(VondServices, RegistersBothMessagesAndRefreshesTheMenu) {
    ServicesWorld w;
    EXPECT_EQ(ak::Services::shared().messages(), (std::vector<std::string>{"handToAgent", "saveToBoard"}));
    EXPECT_GE(ak::Services::shared().refreshes(), 1);
    EXPECT_FALSE(ak::Services::shared().invoke("other", ak::ServicesPasteboard::ofText("x")).delivered);
}

TEST(VondServices, ASelectionOfUpTo2000UnitsIsSavedStraightAway) {
    UILanguage::Override english(false);
    ServicesWorld w;
    std::string text(2000, 'x');
    w.send("saveToBoard", " \n" + text + "\n", [&] { return w.follow->selected.get().has_value(); });
    EXPECT_EQ(w.said, (std::vector<std::string>{"Added to Inbox"}));
    auto sent = w.requests("createSubtask");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["title"], text) << "trimmed";
    EXPECT_EQ(sent[0]["owner"], (Json{{"kind", "human"}}));
    std::string op = sent[0]["operation_id"];
    EXPECT_EQ(op, pb::Text::uppercase(op)) << "an upper-case UUID";
    EXPECT_EQ(w.follow->selected.get(), "step:st-" + op);
    EXPECT_TRUE(w.capture->parked.get().empty()) << "the recorded attempt goes once it is confirmed";
    EXPECT_TRUE(w.opened.empty());
    EXPECT_EQ(w.capture->draft.get().text, "");

    // 2,001 units open the command line with the text in the draft.
    w.send("saveToBoard", text + "y");
    EXPECT_EQ(w.capture->draft.get().text, text + "y");
    EXPECT_EQ(w.opened, (std::vector<std::string>{"note"}));
    EXPECT_EQ(w.requests("createSubtask").size(), 1u);
}

TEST(VondServices, BlankSelectionsDoNothing) {
    ServicesWorld w;
    for (const char* m : {"saveToBoard", "handToAgent"}) w.send(m, " \n\t ");
    EXPECT_TRUE(w.opened.empty());
    EXPECT_TRUE(w.peers.calls("ferrant").empty());
}

TEST(VondServices, AnUnknownOutcomeLeavesTheAttemptInTheDraftSoARetryRepeatsIt) {
    UILanguage::Override english(false);
    ServicesWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route"))}));
    w.send("saveToBoard", "pay rent", [&] { return !w.opened.empty(); });
    EXPECT_EQ(w.said, (std::vector<std::string>{"Status unavailable. Try again."}));
    const auto& d = w.capture->draft.get();
    std::string op = w.requests("createSubtask").at(0)["operation_id"];
    EXPECT_EQ(d.text, "pay rent");
    EXPECT_EQ(d.operation, op) << "the attempt's own id, not a fresh draft's";
    EXPECT_TRUE(d.started);
    EXPECT_EQ(d.outcome, "unknown");
    EXPECT_TRUE(w.capture->parked.get().empty());
    ASSERT_TRUE(w.save(*w.capture));
    EXPECT_EQ(w.requests("createSubtask").at(1)["operation_id"], op);

    // A restart while the request was out finds the attempt among the captures to check.
    pb::writeAtomic(VondCaptureModel::recoveryPath(), "[]");
    auto before = w.capture->parked.get();
    VondCaptureModel::Draft a;
    a.text = "crash";
    a.started = true;
    ASSERT_TRUE(w.capture->recordDirect(a));
    EXPECT_EQ(w.make()->parked.get().size(), before.size() + 1);
}

TEST(VondServices, ADefiniteRefusalFillsAFreshDraft) {
    UILanguage::Override english(false);
    ServicesWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("invalid_input"))}));
    w.send("saveToBoard", "bad", [&] { return !w.opened.empty(); });
    EXPECT_EQ(w.capture->draft.get().text, "bad");
    EXPECT_FALSE(w.capture->draft.get().started);
    EXPECT_TRUE(w.capture->parked.get().empty());
}

TEST(VondServices, HandingToAnAgentParksAStartedAttemptAndABusyModelOnlyBeeps) {
    ServicesWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route")),
                                 CaptureWorld::rule("createSubtask", 2, {{"sleepMs", 3000}})}));
    auto d = w.capture->draft.get();
    d.text = "first";
    w.capture->draft.set(d);
    EXPECT_FALSE(w.save(*w.capture));
    w.send("handToAgent", "  fix the build ");
    ASSERT_EQ(w.capture->parked.get().size(), 1u);
    EXPECT_EQ(w.capture->parked.get()[0].text, "first");
    EXPECT_EQ(w.capture->draft.get().text, "fix the build");
    EXPECT_FALSE(w.capture->draft.get().started);
    EXPECT_EQ(w.opened, (std::vector<std::string>{"hand"}));

    // While a save runs, either message beeps and leaves the draft alone.
    w.capture->resume(d.operation);
    std::optional<bool> saved;
    w.capture->save([&](bool ok) { saved = ok; });
    auto during = w.capture->draft.get();
    w.send("handToAgent", "other");
    w.send("saveToBoard", std::string(2001, 'z'));
    EXPECT_EQ(ak::Sound::played(), (std::vector<std::string>{"beep", "beep"}));
    EXPECT_EQ(w.capture->draft.get(), during);
    ASSERT_TRUE(w.waitFor([&] { return saved.has_value(); }));
}

TEST(VondServices, AFillThatCannotSetTheStartedAttemptAsideOverwritesNothing) {
    UILanguage::Override english(false);
    ServicesWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route"))}));
    auto d = w.capture->draft.get();
    d.text = "original";
    w.capture->draft.set(d);
    EXPECT_FALSE(w.save(*w.capture));
    auto before = w.capture->draft.get();
    ASSERT_TRUE(pb::removeTree(w.peers.runDir()));   // the recovery file has nowhere to go
    w.send("handToAgent", "new text");
    EXPECT_EQ(w.capture->draft.get(), before);
    EXPECT_TRUE(w.opened.empty());
    ASSERT_EQ(w.said.size(), 1u) << "the failure is said instead";
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

TEST(VondServices, ARepeatOfAnUnknownDirectSaveReusesItsOperation) {
    testkit::CaptureWorld w;
    auto c = w.make();
    auto first = c->directAttempt("same text", "scope-a");
    ASSERT_TRUE(first);
    EXPECT_EQ(c->parked.get().size(), 1u) << "recorded before any request";
    EXPECT_EQ(c->directAttempt("same text", "scope-a")->operation, first->operation);
    EXPECT_NE(c->directAttempt("same text", "scope-b")->operation, first->operation) << "another account";
    EXPECT_NE(c->directAttempt("other text", "scope-a")->operation, first->operation);
    c->forgetDirect(first->operation);
    EXPECT_NE(c->directAttempt("same text", "scope-a")->operation, first->operation) << "once known, a new attempt";
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// Another application's Services menu, through the stand-in desktop: the menu lists what this process
// provides, and the selection it sends reaches the provider here.
TEST(VondServices, ThroughTheDesktopAnotherApplicationsMenuReachesTheProvider) {
    UILanguage::Override english(false);
    namespace dk = platform::desktop;
    testing_desktop::DesktopWorld desk{Json::object()};
    dk::Desktop::setShared(dk::connectDesktop(desk.socket()));
    {
        ServicesWorld w;
        const Json self = static_cast<int64_t>(::getpid());
        EXPECT_EQ(desk.call("services.list", Json::object()),
                  (Json::array({{{"pid", self}, {"message", "handToAgent"}}, {{"pid", self}, {"message", "saveToBoard"}}})));

        EXPECT_EQ(desk.call("services.invoke", {{"message", "saveToBoard"}, {"text", "  Buy milk\n"}}), true);
        ASSERT_TRUE(w.waitFor([&] { return w.follow->selected.get().has_value(); }));
        EXPECT_EQ(w.said, (std::vector<std::string>{"Added to Inbox"}));
        auto sent = w.requests("createSubtask");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["title"], "Buy milk");

        EXPECT_EQ(desk.call("services.invoke", {{"message", "handToAgent"}, {"text", "Fix the login page"}}), true);
        ASSERT_TRUE(w.waitFor([&] { return !w.opened.empty(); }));
        EXPECT_EQ(w.opened, (std::vector<std::string>{"hand"}));
        EXPECT_EQ(w.capture->draft.get().text, "Fix the login page");

        EXPECT_EQ(desk.call("services.invoke", {{"message", "openInBrowser"}, {"text", "x"}}), false) << "nobody provides it";
        auto log = desk.log("service");
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0]["to"], self);
    }
    // The provider withdrew its entries: the menu is empty and a message reaches nobody.
    EXPECT_EQ(desk.call("services.list", Json::object()), Json::array());
    EXPECT_EQ(desk.call("services.invoke", {{"message", "saveToBoard"}, {"text", "late"}}), false);
    dk::Desktop::setShared(nullptr);
}

}  // namespace
}  // namespace mv
