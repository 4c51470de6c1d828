// The controls of one running operation, driven through the resolved tree as a person would: its row, the
// stop button, and the switch that shows where it works (which reads the run's status file).
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Operations/OpenedOperation.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Operations/VondStopButton.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ui = platform::ui;
using pb::Json;

struct ControlsWorld {
    testkit::PeerWorld world;
    std::vector<std::string> stopped;
    bool accept = false;
    ControlsWorld() {
        VondNavigation::stopOperation = [this](const std::string& id) {
            stopped.push_back(id);
            return accept;
        };
        OpenedOperation::shared().close();
    }
    ~ControlsWorld() {
        VondNavigation::reset();
        OpenedOperation::shared().close();
    }
    void status(const std::string& run, const std::string& text) const {
        pb::makeDirs(KernelPaths::runsDir() + "/" + run, 0700);
        pb::writeAtomic(KernelPaths::runsDir() + "/" + run + "/status.json", text);
    }
};

std::unique_ptr<ui::Host> shown(ui::View v, MvLanguage language = MvLanguage::en) {
    auto h = std::make_unique<ui::Host>(std::move(v));
    h->environment(mvLanguage, language);
    h->layout({360, 0});
    return h;
}

VondBackground runningOperation() {
    VondBackground b;
    b.id = "run-1";
    b.kind = "send";
    b.host = "Claude Code";
    b.session = "Login fix";
    b.line = "Writing the message";
    b.detail = "Writing the message";
    b.running = true;
    b.updatedAt = 1797292800.0;
    b.newSessionKey = "codex:n1";
    return b;
}

TEST(OperationControls, ToggleOpensOnlyARunThatStillRuns) {
    ControlsWorld w;
    struct Case {
        std::string status;
        bool opens;
    };
    const std::vector<Case> cases{
        {R"({"runnerPid": 4242, "end": null})", true},
        {R"({"runnerPid": 4242})", true},
        {R"({"runnerPid": "4242"})", false},
        {R"({"runnerPid": 4242, "end": "done"})", false},
        {R"({"runnerPid": 4242.5})", false},
        {R"([4242])", false},
        {R"({"runnerPid": 42)", false},
    };
    auto& opened = OpenedOperation::shared();
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string run = "run-" + std::to_string(i);
        w.status(run, cases[i].status);
        opened.toggle("open-before");   // no such run: stays closed
        ASSERT_FALSE(opened.run.get());
        w.status("live", R"({"runnerPid": 7})");
        opened.toggle("live");
        ASSERT_EQ(opened.run.get(), "live");
        opened.toggle(run);
        EXPECT_EQ(opened.run.get().has_value(), cases[i].opens) << cases[i].status;
        EXPECT_EQ(opened.pid.has_value(), cases[i].opens) << cases[i].status;
        if (cases[i].opens) {
            EXPECT_EQ(opened.pid, 4242);
            opened.toggle(run);
            EXPECT_FALSE(opened.run.get()) << "the same run closes it";
            EXPECT_FALSE(opened.pid);
        }
    }
    opened.toggle("../../etc");
    EXPECT_FALSE(opened.run.get());
}

TEST(OperationControls, TheStopButtonSaysStoppingOnlyWhenTheStopWasTaken) {
    ControlsWorld w;
    int failures = 0;
    auto h = shown(ui::view(VondStopButton{"run-1", [&] { ++failures; }}));
    ASSERT_TRUE(h->tap(ui::byId("operation-stop-run-1")));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(h->find(ui::byId("operation-stop-run-1")).text(), "Stop");
    EXPECT_TRUE(h->find(ui::byId("operation-stop-run-1")).isEnabled());
    EXPECT_EQ(h->find(ui::byId("operation-stop-run-1")).opacity(), 1.0);
    w.accept = true;
    ASSERT_TRUE(h->tap(ui::byId("operation-stop-run-1")));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(h->find(ui::byId("operation-stop-run-1")).text(), "Stopping…");
    EXPECT_FALSE(h->find(ui::byId("operation-stop-run-1")).isEnabled());
    EXPECT_LT(h->find(ui::byId("operation-stop-run-1")).opacity(), 0.5) << "drawn dimmed, as a disabled button";
    EXPECT_EQ(w.stopped, (std::vector<std::string>{"run-1", "run-1"}));
    auto zh = shown(ui::view(VondStopButton{"run-2", {}}), MvLanguage::zh);
    EXPECT_EQ(zh->find(ui::byId("operation-stop-run-2")).text(), "停");
}

TEST(OperationControls, ARunningRowStopsShowsItsErrorAndWhereItWorks) {
    ControlsWorld w;
    pb::Defaults::standard().setBool("actionOverlay", true);
    std::vector<std::string> opened;
    auto h = shown(ui::view(VondBackgroundRow{runningOperation(), [&](const std::string& k) { opened.push_back(k); }}));
    auto row = h->find(ui::byId("ask-background-run-1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row.texts(), (std::vector<std::string>{"Vond is typing in Claude Code for you", "Login fix · Writing the message",
                                                     "Stop", "View new session", "Show where it's working"}))
        << "a detail equal to the line is not repeated";
    ASSERT_TRUE(h->tap(ui::byId("operation-stop-run-1")));
    EXPECT_TRUE(h->find(ui::byText("The operation changed. Refresh to check it.")));
    EXPECT_TRUE(h->find(ui::byText("Vond is typing in Claude Code for you"))) << "the line stays";
    ASSERT_TRUE(h->tap(ui::byId("background-new-session-run-1")));
    EXPECT_EQ(opened, std::vector<std::string>{"codex:n1"});
    w.status("run-1", R"({"runnerPid": 4242})");
    ASSERT_TRUE(h->tap(ui::byId("background-where-run-1")));
    EXPECT_EQ(OpenedOperation::shared().run.get(), "run-1");
    h->layout({360, 0});
    EXPECT_TRUE(h->find(ui::byText("Hide where it's working")));
    pb::Defaults::standard().setBool("actionOverlay", false);
    auto off = shown(ui::view(VondBackgroundRow{runningOperation(), {}}));
    EXPECT_FALSE(off->find(ui::byId("background-where-run-1"))) << "with the overlay off";
    EXPECT_FALSE(off->find(ui::byId("background-new-session-run-1"))) << "nothing to open it with";
}

TEST(OperationControls, AFinishedRowShowsItsTextAndTimeButNoControls) {
    ControlsWorld w;
    pb::Defaults::standard().setBool("actionOverlay", true);
    auto op = runningOperation();
    op.running = false;
    op.line = "Message not sent";
    op.detail = "session gone";
    op.state = StateKind::fail;
    auto h = shown(ui::view(VondBackgroundRow{op, {}}));
    auto texts = h->find(ui::byId("ask-background-run-1")).texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Claude Code · Login fix · Message not sent");
    EXPECT_EQ(texts[1], "session gone");
    EXPECT_EQ(texts[2].size(), 5u) << "a clock time: " << texts[2];
    EXPECT_FALSE(h->find(ui::byId("operation-stop-run-1")));
    EXPECT_FALSE(h->find(ui::byId("background-where-run-1")));
    auto zh = shown(ui::view(VondBackgroundRow{runningOperation(), [](const std::string&) {}}), MvLanguage::zh);
    EXPECT_TRUE(zh->find(ui::byText("查看新会话")));
    EXPECT_TRUE(zh->find(ui::byText("显示操作位置")));
    pb::Defaults::standard().setBool("actionOverlay", false);
}

}  // namespace
}  // namespace mv
