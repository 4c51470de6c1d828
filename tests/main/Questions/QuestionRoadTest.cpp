// The main road with every real process: the stand-in desktop holds the agent's terminal window, the stand-in
// sync service lists a question and takes the answer, and the application's question panel shows it beside the
// window, is answered by a click, and folds the card through its delivery.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <stdexcept>

#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionPanel.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;
namespace ak = platform::appkit;
namespace loop = platform::loop;
namespace files = platform::base;

Json questionRoadWorld() {
    auto text = files::readFile(std::string(MV_SOURCE_DIR) + "/tests/main/Questions/worlds/agent-hosts.json");
    return files::parse(text.value_or("{}")).value_or(Json::object());
}

Json questionRoadQuestion() {
    return Json{{"id", "road-1"}, {"agent", "claude"}, {"session", "s-shop"}, {"surface", "cli"}, {"cwd", "/src/shop"},
                {"question", "Which checkout flow should the fix keep?"},
                {"options", Json::array({Json{{"id", "new"}, {"label", "The new one (Recommended)"}},
                                         Json{{"id", "old"}, {"label", "The old one"}}})},
                {"text", true}, {"decline", true}, {"needed", "now"}, {"at", 1.0}};
}

struct QuestionRoadTest : ::testing::Test {
    testkit::PeerWorld peers;
    testing_desktop::DesktopWorld desk{questionRoadWorld()};
    ak::testing::Stage stage;
    loop::ManualClock clock{loop::SystemClock::shared().now() - 1};   // a second behind: the first poll need not wait
    std::unique_ptr<QuestionModel> store;
    std::unique_ptr<QuestionPanel> panels;
    loop::Process service;

    void SetUp() override {
        platform::desktop::Desktop::setShared(platform::desktop::connectDesktop(desk.socket()));
        // The application's screens are the desktop's (top-left 0, 0, 1512 x 982, 33 pt menu bar).
        ak::testing::setScreens({ak::Screen::make({0, 0, 1512, 982}, 33)});
        AgentWindow::elsewhere().clear();
        VondAnswers::shared().answered.set({});
        store = std::make_unique<QuestionModel>();
        panels = std::make_unique<QuestionPanel>(*store);
    }
    void TearDown() override {
        panels.reset();
        store.reset();
        if (service.isRunning()) {
            service.kill();
            loop::RunLoop::main().runUntil([&] { return !service.isRunning(); }, 10);
        }
        platform::desktop::Desktop::setShared(nullptr);
        VondAnswers::shared().answered.set({});
    }

    void startService(const Json& answers) {
        peers.scenario("ferrant", {{"daemon", {{"heartbeatMs", 0},
                                               {"questions", {{"write", Json::array({Json{{"afterMs", 0},
                                                                                          {"questions", Json::array({questionRoadQuestion()})}}})},
                                                              {"answers", answers}}}}}});
        loop::ProcessOptions o;
        o.executable = testkit::PeerWorld::nodePath();
        o.args = {peers.ferrantDir() + "/src/cli.mjs", "daemon"};
        o.env = {{"MIRRAVEL_SUPPORT_DIR", peers.supportDir()},
                 {"MIRRAVEL_FERRANT_SCENARIO", peers.path("scenarios/ferrant.json")},
                 {"MIRRAVEL_FERRANT_LOG", peers.logPath("ferrant")},
                 {"HOME", peers.path("home")}};
        ASSERT_TRUE(service.start(o)) << service.launchError();
        ASSERT_TRUE(waitStep("questions.write", 1));
    }
    size_t steps(const std::string& step) const {
        size_t n = 0;
        for (const auto& c : peers.calls("ferrant"))
            if (c.value("step", "") == step) ++n;
        return n;
    }
    // Waits (in real time) for the service's own acknowledgement in its log.
    bool waitStep(const std::string& step, size_t n) const {
        return loop::RunLoop::main().runUntil([&] { return steps(step) >= n; }, 30);
    }
    // The stand-in stamps its receipts with real times, so a poll does not put the manual clock ahead of the
    // real one: it waits (in real time, at most a second) until the real clock is a second ahead, then catches
    // up, so the store has polled once more. A manual clock ahead of the receipts' stamps would look at a fold
    // after its short window. (After a test's own long step the clock is ahead anyway: it moves on a second.)
    void poll() {
        auto behind = [&] { return loop::SystemClock::shared().now() - clock.now(); };
        if (behind() >= 0) loop::RunLoop::main().runUntil([&] { return behind() >= 1.0; }, 2);
        clock.advance(std::max(1.0, behind()));
    }
    // The real time the stand-in stamped on a step's receipt field.
    double stampOf(const std::string& step, const std::string& field) const {
        for (const auto& c : peers.calls("ferrant"))
            if (c.value("step", "") == step && c.contains(field) && c[field].is_string())
                if (auto t = ISO::parse(c[field].get<std::string>())) return *t;
        ADD_FAILURE() << step << " logged no " << field;
        return clock.now();
    }
    // Looks at the files once more with the clock just past a receipt's stamp, so the fold that receipt starts
    // is looked at inside its short window however late the test thread came back from waiting.
    void pollPast(double stamp) {
        clock.advance(std::max(0.0, stamp + 0.05 - clock.now()));
        store->poll();
        panels->update();
    }
    LanePanel* lane() {
        auto it = panels->panels.find("claude:s-shop");
        return it == panels->panels.end() ? nullptr : it->second.get();
    }
    // The lane's panel, or the test stops here: a panel that closed too early is a failure, never a null.
    LanePanel& openLane() {
        auto* p = lane();
        if (!p) {
            ADD_FAILURE() << "the session's panel closed; panels open: " << panels->panels.size()
                          << ", open questions: " << store->open->size() << ", folds: " << store->folds->size()
                          << ", sent: " << store->sent.size() << ", later: " << store->later->size()
                          << ", morning: " << store->morning->size();
            throw std::runtime_error("no panel for claude:s-shop");
        }
        return *p;
    }
    platform::ui::Host& view() { return openLane().host->host(); }
    // A click on a view of the panel, at its centre on the screen, as the person would.
    void click(const std::string& id) {
        auto& h = view();
        auto r = h.find(platform::ui::byId(id)).frame();
        ASSERT_GT(r.width, 0) << id;
        auto f = openLane().window->frame();
        auto* hit = ak::testing::click({f.x + r.midX(), f.maxY() - r.midY()});
        EXPECT_EQ(hit, openLane().window.get()) << id;
        EXPECT_TRUE(ak::testing::lastClickDelivered()) << id << " " << r.x << "," << r.y << " " << r.width << "x" << r.height << " in " << f.x << "," << f.y << " " << f.width << "x" << f.height;
    }
    QuestionModel::Fold::Stage::Case foldStage() {
        auto folding = openLane().lane->folding();
        EXPECT_FALSE(folding.empty());
        return folding.empty() ? QuestionModel::Fold::Stage::ended : folding.front().stage(clock.now()).kind;
    }
    std::vector<Json> answerFilesOnDisk() {
        std::vector<Json> out;
        for (auto& n : answerFiles()) out.push_back(answerFile(n));
        return out;
    }
};

TEST_F(QuestionRoadTest, AQuestionIsAnsweredBesideTheAgentsWindowAndFoldsAway) {
    // The final receipt waits for the test's word, so a slow test thread still sees the handed-over stage.
    startService({{"reportMs", 100}, {"deliverMs", 0}, {"deliverAfter", "deliver-final"}});
    panels->start();
    poll();
    ASSERT_TRUE(lane()) << "no panel for the session";
    // The terminal window titled with the session's folder, 40, 60 (top left) 900 x 600: 40, 322 on our screen.
    auto f = lane()->window->frame();
    EXPECT_EQ(f.x, 40 + 900 + 10);
    EXPECT_EQ(f.maxY(), 322 + 600 - 36);
    EXPECT_TRUE(lane()->window->isVisible());
    EXPECT_EQ(lane()->lane->dockedApp.get(), std::optional<std::string>("com.apple.Terminal"));
    EXPECT_FALSE(ak::Application::shared().isActive());

    click("option-new");
    EXPECT_EQ(foldStage(), QuestionModel::Fold::Stage::handing);
    // The service read one answer file with the question's id inside.
    ASSERT_TRUE(waitStep("answer.seen", 1));
    for (const auto& c : peers.calls("ferrant"))
        if (c.value("step", "") == "answer.seen") EXPECT_EQ(c.value("id", "") + "=" + c.value("answer", ""), "road-1=new");

    ASSERT_TRUE(waitStep("receipt.report", 1));
    // The service reports before it removes the file, and logs the removal after it.
    ASSERT_TRUE(waitStep("answer.removed", 1));
    EXPECT_TRUE(answerFiles().empty());   // the service took it
    pollPast(stampOf("receipt.report", "answered_at"));
    EXPECT_EQ(foldStage(), QuestionModel::Fold::Stage::handedOver);
    files::writeAtomic(files::joinPath(peers.supportDir(), "deliver-final"), "");
    ASSERT_TRUE(waitStep("receipt.final", 1));
    ASSERT_TRUE(waitStep("questions.write", 2));   // the answered question left the list
    pollPast(stampOf("receipt.final", "delivered_at"));
    EXPECT_EQ(foldStage(), QuestionModel::Fold::Stage::delivered);
    ASSERT_TRUE(lane());
    clock.advance(2);
    EXPECT_FALSE(lane()) << "the panel is still open";
}

TEST_F(QuestionRoadTest, AnAnswerNotTakenShowsAsUndeliveredUntilItsLateReceipt) {
    startService({{"reportMs", 100}, {"deliverMs", 2500}, {"after", "take-answers"}});
    panels->start();
    poll();
    ASSERT_TRUE(lane());
    click("option-old");
    ASSERT_TRUE(waitStep("answer.waiting", 1));   // the service saw it and leaves it
    ASSERT_EQ(answerFilesOnDisk().size(), 1u);   // the service saw it and leaves it
    clock.advance(7);
    ASSERT_TRUE(lane());
    auto& v = view();
    EXPECT_TRUE(v.find(platform::ui::byId("question-undelivered")));
    EXPECT_TRUE(v.find(platform::ui::byId("question-resend")));
    EXPECT_EQ(store->undelivered->count("road-1"), 1u);

    files::writeAtomic(files::joinPath(peers.supportDir(), "take-answers"), "");
    ASSERT_TRUE(waitStep("receipt.report", 1));
    poll();
    // Taken after all: folded as handed over (the manual clock ran ahead of the receipt's real time, so the
    // fold's short window may already have passed), never offered again.
    EXPECT_TRUE(store->undelivered->empty());
    EXPECT_EQ(store->sent.count("road-1"), 1u);
    if (lane()) EXPECT_FALSE(view().find(platform::ui::byId("question-resend")));
    ASSERT_TRUE(waitStep("receipt.final", 1));
    ASSERT_TRUE(waitStep("questions.write", 2));
    poll();
    clock.advance(2);
    EXPECT_FALSE(lane());
}

// A service that hangs (stopped, so it neither takes answers nor rewrites its files): the card says the answer
// was not delivered and offers Resend, never a success, and no step of the road waits on the service.
TEST_F(QuestionRoadTest, AHungServiceLeavesTheAnswerUndeliveredWithoutHoldingTheMainThread) {
    startService({{"reportMs", 100}, {"deliverMs", 300}});
    panels->start();
    poll();
    ASSERT_TRUE(lane());
    ASSERT_TRUE(service.signal(SIGSTOP));

    using Wall = std::chrono::steady_clock;
    auto longest = Wall::duration::zero();
    auto timed = [&](auto&& step) {
        auto t0 = Wall::now();
        step();
        longest = std::max(longest, Wall::now() - t0);
    };
    timed([&] { click("option-new"); });
    EXPECT_EQ(foldStage(), QuestionModel::Fold::Stage::handing);
    ASSERT_EQ(answerFiles().size(), 1u);
    const std::string first = answerFiles().front();
    for (int i = 0; i < 7; ++i) timed([&] { clock.advance(1); });
    ASSERT_TRUE(lane()) << "the question is still listed, so its panel stays";
    EXPECT_TRUE(view().find(platform::ui::byId("question-undelivered")));
    EXPECT_EQ(store->undelivered->count("road-1"), 1u);
    EXPECT_TRUE(store->sent.empty()) << "an answer nobody took does not count as sent";

    // Resend replaces the file while the service is still stopped; it stays undelivered.
    timed([&] { click("question-resend"); });
    auto names = answerFiles();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names.front(), first);
    EXPECT_EQ(answerFile(names.front()).value("answer", ""), "new");
    EXPECT_LT(std::chrono::duration<double>(longest).count(), 5.0) << "a step of the road waited on the service";

    // The service comes back: it takes the resent answer and the card folds as delivered. Its receipts carry the
    // real time, so the test's wall clock, stepped ahead while the service slept, is set back to it first.
    clock.setNow(loop::SystemClock::shared().now());
    ASSERT_TRUE(service.signal(SIGCONT));
    ASSERT_TRUE(waitStep("receipt.final", 1));
    ASSERT_TRUE(waitStep("questions.write", 2));
    poll();
    EXPECT_TRUE(store->undelivered->empty());
    clock.advance(2);
    EXPECT_FALSE(lane());
    EXPECT_EQ(steps("answer.seen"), 1u) << "only the resent file reached the service";
}

}  // namespace
}  // namespace mv
