// The inbox runner with the real kernel stand-in: claim, run, result and done; exit codes and signals; the
// queue's order and its gate; Stop, and ending a kernel that ignores it; kernels an earlier run left behind;
// result files that cannot be written; old tasks pruned; and the files of the inbox that are no tasks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "main/Operations/InboxRunner.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Signals.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace lp = platform::loop;
using pb::Json;
using testkit::PeerWorld;

std::string inboxPath(const std::string& name) { return InboxRunner::inboxDir() + "/" + name; }

// As the application's senders write a task: whole, under a hidden name, then renamed.
void queueTask(const std::string& id, const std::string& bytes, std::optional<double> mtime = std::nullopt) {
    pb::makeDirs(InboxRunner::inboxDir(), 0700);
    pb::writeAtomic(inboxPath("." + id + ".tmp"), bytes, 0600);
    if (mtime) pb::setMTime(inboxPath("." + id + ".tmp"), *mtime);
    pb::rename(inboxPath("." + id + ".tmp"), inboxPath(id + ".json"));
}
void queueTask(const std::string& id, const Json& task, std::optional<double> mtime = std::nullopt) {
    queueTask(id, pb::dump(task), mtime);
}

Json resultOf(const std::string& id) {
    return pb::parse(pb::readFile(inboxPath(id + ".result.json")).value_or("")).value_or(Json());
}

bool until(const std::function<bool()>& done, double seconds = 30) { return lp::RunLoop::main().runUntil(done, seconds); }

bool answered(const std::string& id) { return pb::lstat(inboxPath(id + ".done.json")).exists; }

Json hangingRule(Json extra = Json::object()) {
    Json rule{{"when", {{"task", {{"kind", "hang"}}}}}, {"hang", true}};
    rule.update(extra);
    return rule;
}

struct InboxRunnerWorld {
    lp::ManualClock clock;
    PeerWorld world;
    InboxRunner runner;
    explicit InboxRunnerWorld(PeerWorld::Options o = {}) : world(std::move(o)) {}
    void start() {
        runner.start();
        ASSERT_TRUE(until([&] { return runner.runtimeKnown(); }));
    }
    void rules(Json list) { world.scenario("tovask", Json{{"rules", std::move(list)}}); }
    size_t kernelCalls() const {
        size_t n = 0;
        for (auto& c : world.calls("tovask"))
            if (c["args"].size() == 1) ++n;
        return n;
    }
    bool signalled(const std::string& sig) const {
        for (auto& c : world.calls("tovask"))
            if (c["args"] == Json::array({"signal", sig})) return true;
        return false;
    }
};

TEST(InboxRunner, TheOutcomeIsTheObjectTheKernelsOutputEndsWith) {
    struct Case {
        std::string log;
        std::optional<Json> outcome;
    };
    const Json done{{"status", "done"}};
    for (const auto& k : std::vector<Case>{
             {"step 1\n{\"status\":\"done\"}\n", done},
             {"{\"status\":\"old\"}\n{\"status\":\"done\"}", done},   // the last of two
             {"step\n{\n  \"status\": \"done\"\n}\n", done},          // spread over lines
             {"{\"status\":\"done\"}\nbye\n", std::nullopt},           // text after it
             {"[1, 2]\n", std::nullopt},
             {std::string("{\"status\":\"done\"}\n\xff"), std::nullopt},   // no UTF-8
             {"", std::nullopt},
             {"  {\"status\":\"done\"}", std::nullopt},                  // not in the first column
         }) {
        EXPECT_EQ(InboxRunner::lastJSONObject(k.log), k.outcome) << k.log;
    }
}

TEST(InboxRunner, OnlyQueuedTaskNamesAreTasks) {
    struct Case {
        std::string name;
        bool task;
    };
    for (const auto& k : std::vector<Case>{
             {"a.json", true}, {"a.b.json", true}, {"a..b.json", true}, {".x.json", false}, {"x.tmp", false},
             {"x.json.tmp", false}, {"x.running.json", false}, {"x.done.json", false}, {"x.result.json", false},
             {".json", false}, {"a\nb.json", false}, {"a\x1b[2Jb.json", false}, {std::string("\xff.json"), false},
             {std::string(243, 'a') + ".json", true}, {std::string(244, 'a') + ".json", false},
         }) {
        EXPECT_EQ(InboxRunner::isTaskName(k.name), k.task) << k.name;
    }
}

TEST(InboxRunner, ATaskFromTheSyncServiceIsClaimedRunAnsweredAndDone) {
    InboxRunnerWorld w;
    w.runner.extraEnvironment = [] { return std::map<std::string, std::string>{{"TK_GUARD", "off"}}; };
    w.start();
    const Json task{{"kind", "send"}, {"name", "Vond message"}, {"body", "hi"}, {"origin", {{"from", "mac"}, {"id", "run-a"}}}};
    auto sent = lp::Process::run({.executable = PeerWorld::nodePath(),
                                  .args = {w.world.ferrantDir() + "/src/cli.mjs", "inbox-send", "t1", pb::dump(task)},
                                  .env = pb::Env::all(), .timeLimit = 30});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // The folder event alone starts it: the clock never moves.
    ASSERT_TRUE(until([&] { return answered("t1"); }));
    Json r = resultOf("t1");
    EXPECT_EQ(r["exitCode"], 0);
    EXPECT_EQ(r["outcome"]["status"], "done");
    EXPECT_EQ(r["outcome"]["kind"], "send");
    EXPECT_FALSE(r.contains("reason"));
    EXPECT_TRUE(r["startedAt"].is_string() && r["finishedAt"].is_string());
    EXPECT_EQ(pb::parse(*pb::readFile(inboxPath("t1.done.json"))), task) << "the claim is kept as written";
    EXPECT_EQ(pb::mode(InboxRunner::inboxDir()), 0700);
    EXPECT_EQ(pb::mode(inboxPath("t1.log")), 0600);
    EXPECT_EQ(pb::mode(inboxPath("t1.result.json")), 0600);
    EXPECT_NE(pb::readFile(inboxPath("t1.log"))->find("tovask: send run-a"), std::string::npos);
    auto calls = w.world.calls("tovask");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"], Json::array({inboxPath("t1.running.json")}));
    EXPECT_EQ(calls[0]["cwd"], *pb::resolvePath(w.world.packageDir()));
    EXPECT_EQ(calls[0]["env"]["TK_GUARD"], "off");
    EXPECT_TRUE(pb::isRegular(w.world.packageDir() + "/runs/run-a/status.json"));
    EXPECT_FALSE(w.runner.active.get());
    // The sync service reads the answer the way it polls for it.
    auto read = lp::Process::run({.executable = PeerWorld::nodePath(),
                                  .args = {w.world.ferrantDir() + "/src/cli.mjs", "inbox-result", "t1"},
                                  .env = pb::Env::all(), .timeLimit = 30});
    EXPECT_EQ(pb::parse(read.out).value_or(Json())["result"], r);
}

TEST(InboxRunner, ExitCodesAndSignalsAreRecordedAndTheQueueGoesOn) {
    struct Case {
        std::string kind;
        Json rule;
        int exitCode;
        bool outcome;
    };
    const std::vector<Case> cases{
        {"three", {{"exit", 3}}, 3, true},
        {"killed", {{"signal", "SIGKILL"}}, -9, true},
        {"silent", {{"noOutcome", true}, {"exit", 1}}, 1, false},
        {"partial", {{"partialTrace", "{\"t\":"}, {"noOutcome", true}, {"stdout", "{\"status\":"}}, 0, false},
    };
    InboxRunnerWorld w;
    Json rules = Json::array();
    for (auto& k : cases) {
        Json r = k.rule;
        r["when"] = {{"task", {{"kind", k.kind}}}};
        rules.push_back(r);
    }
    w.rules(rules);
    for (size_t i = 0; i < cases.size(); ++i)
        queueTask(cases[i].kind, Json{{"kind", cases[i].kind}}, 1797292000.0 + double(i));
    w.start();
    ASSERT_TRUE(until([&] { return answered(cases.back().kind); }));
    for (auto& k : cases) {
        Json r = resultOf(k.kind);
        EXPECT_EQ(r["exitCode"], k.exitCode) << k.kind;
        EXPECT_FALSE(r.contains("reason")) << k.kind;
        EXPECT_EQ(r["outcome"].is_object(), k.outcome) << k.kind;
    }
    EXPECT_FALSE(w.runner.lastError.get()) << "a kernel's own failure is no error of the runner";
}

TEST(InboxRunner, TasksRunOneAtATimeOldestFirstThenByIdentifier) {
    InboxRunnerWorld w;
    w.rules(Json::array({Json{{"when", {{"task", {{"kind", "send"}}}}}, {"sleepMs", 300}}}));
    const double t = 1797292000.0;
    queueTask("b", Json{{"kind", "send"}}, t);
    queueTask("a", Json{{"kind", "send"}}, t);
    queueTask("0-late", Json{{"kind", "send"}}, t + 5);
    w.start();
    ASSERT_TRUE(w.runner.active.get());
    EXPECT_EQ(w.runner.active.get()->id, "a");
    EXPECT_EQ(w.runner.queued.get(), (std::vector<std::string>{"b", "0-late"}));
    std::vector<std::string> order;
    auto sub = w.runner.active.sink([&](const std::optional<InboxRunner::Active>& a) {
        if (a) order.push_back(a->id);
    });
    ASSERT_TRUE(until([&] { return answered("0-late"); }));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "0-late"}));
    // One kernel at a time: each started after the one before had ended.
    auto calls = w.world.calls("tovask");
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 1; i < calls.size(); ++i) {
        auto ended = pb::stat(inboxPath(std::string(i == 1 ? "a" : "b") + ".result.json")).mtime();
        EXPECT_LE(ended, *pb::parseISO(calls[i]["at"].get<std::string>()) + 0.01);
    }
}

TEST(InboxRunner, WhileStartingIsNotAllowedNothingIsClaimedAndEachScanSaysSo) {
    InboxRunnerWorld w;
    bool allowed = false;
    int blocked = 0;
    w.runner.canStart = [&] { return allowed; };
    w.runner.onBlocked = [&] { ++blocked; };
    queueTask("t1", Json{{"kind", "send"}});
    w.start();
    int before = blocked;
    w.clock.advance(1.0);
    w.clock.advance(1.0);
    EXPECT_EQ(blocked, before + 2) << "once a scan";
    EXPECT_EQ(w.runner.queued.get(), std::vector<std::string>{"t1"});
    EXPECT_TRUE(pb::isRegular(inboxPath("t1.json"))) << "not renamed";
    allowed = true;
    w.clock.advance(1.0);
    EXPECT_TRUE(w.runner.active.get());
    ASSERT_TRUE(until([&] { return answered("t1"); }));
}

TEST(InboxRunner, TasksThatCannotStartAreAnsweredWithTheReason) {
    struct Case {
        std::string name;
        PeerWorld::Options options;
        std::function<void()> prepare;
        std::string reason;
    };
    PeerWorld::Options noKernel, noNode;
    noKernel.packages = PeerWorld::Packages::none;
    noNode.nodeOverride = false;
    noNode.bundledNode = false;
    const std::vector<Case> cases{
        {"kernel", noKernel, [] {}, "kernel not found at "},
        {"node", noNode, [] {}, "node not found"},
        {"log", {}, [] {
             for (auto id : {"t0", "t1", "t2"}) pb::makeDirs(inboxPath(std::string(id) + ".log/x"));
         }, "cannot open "},
    };
    for (auto& k : cases) {
        InboxRunnerWorld w(k.options);
        k.prepare();
        for (int i = 0; i < 3; ++i) queueTask("t" + std::to_string(i), Json{{"kind", "send"}}, 1797292000.0 + i);
        w.start();
        ASSERT_TRUE(until([&] { return answered("t2"); })) << k.name;
        Json r = resultOf("t2");
        EXPECT_EQ(r["exitCode"], -1) << k.name;
        EXPECT_TRUE(r["reason"].get<std::string>().starts_with(k.reason)) << k.name << ": " << r["reason"];
        EXPECT_EQ(w.runner.lastError.get(), r["reason"].get<std::string>()) << k.name;
        EXPECT_TRUE(w.runner.queued.get().empty()) << k.name;
    }
}

TEST(InboxRunner, AMissingRuntimeIsLookedForAgainBeforeTheNextTask) {
    PeerWorld::Options noNode;
    noNode.nodeOverride = false;
    noNode.bundledNode = false;
    InboxRunnerWorld w(noNode);
    queueTask("t1", Json{{"kind", "send"}});
    w.start();
    ASSERT_TRUE(until([&] { return answered("t1"); }));
    EXPECT_EQ(resultOf("t1")["reason"], "node not found");
    // The runtime is installed while the application runs.
    w.world.setEnv("MIRRAVEL_NODE", PeerWorld::nodePath());
    queueTask("t2", Json{{"kind", "send"}});
    ASSERT_TRUE(until([&] { return answered("t2"); }));
    EXPECT_EQ(resultOf("t2")["exitCode"], 0);
    EXPECT_FALSE(w.runner.lastError.get()) << "a launch clears it";
}

TEST(InboxRunner, StopInterruptsTheKernelItStarted) {
    struct Case {
        Json rule;
        int exitCode;
    };
    for (const auto& k : std::vector<Case>{{hangingRule(), -2},
                                           {hangingRule({{"onSigint", {{"json", {{"status", "aborted"}}}, {"exit", 3}}}}), 3}}) {
        InboxRunnerWorld w;
        w.rules(Json::array({k.rule}));
        queueTask("t1", Json{{"kind", "hang"}, {"name", "Vond message"}});
        w.start();
        ASSERT_TRUE(w.runner.active.get());
        EXPECT_EQ(w.runner.active.get()->name, "Vond message");
        ASSERT_TRUE(w.world.waitForCalls("tovask", 1)) << "the kernel is running, its handlers in place";
        EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::interrupted);
        EXPECT_TRUE(w.runner.active.get()->stopRequested);
        ASSERT_TRUE(until([&] { return answered("t1"); }));
        Json r = resultOf("t1");
        EXPECT_EQ(r["exitCode"], k.exitCode);
        EXPECT_FALSE(r.contains("reason"));
        EXPECT_FALSE(w.runner.lastError.get());
        EXPECT_FALSE(w.runner.active.get());
        EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::nothing);
    }
}

TEST(InboxRunner, AKernelThatIgnoresStopCanBeEndedAfterTenSeconds) {
    InboxRunnerWorld w;
    w.rules(Json::array({hangingRule({{"ignoreSigint", true}, {"ignoreSigterm", true}})}));
    queueTask("t1", Json{{"kind", "hang"}}, 1797292000.0);
    queueTask("t2", Json{{"kind", "send"}}, 1797292001.0);
    w.start();
    ASSERT_TRUE(w.world.waitForCalls("tovask", 1));
    EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::interrupted);
    ASSERT_TRUE(until([&] { return w.signalled("SIGINT"); })) << "the kernel's own word that it heard and ignored it";
    EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::waiting);
    EXPECT_FALSE(w.runner.end()) << "not before ten seconds";
    w.clock.advance(10.0);
    EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::canEnd);
    ASSERT_TRUE(w.runner.end());
    EXPECT_TRUE(w.runner.active.get()->ending);
    ASSERT_TRUE(until([&] { return w.signalled("SIGTERM"); }));
    EXPECT_FALSE(answered("t1"));
    w.clock.advance(5.0);
    ASSERT_TRUE(until([&] { return answered("t1"); }));
    EXPECT_EQ(resultOf("t1")["exitCode"], -9);
    ASSERT_TRUE(until([&] { return answered("t2"); })) << "the queue goes on";
}

TEST(InboxRunner, AtStartALiveKernelIsFollowedAndADeadClaimClosed) {
    InboxRunnerWorld w;
    w.rules(Json::array({hangingRule()}));
    queueTask("a", Json{{"kind", "hang"}}, 1797292000.0);
    queueTask("b", Json{{"kind", "hang"}}, 1797292001.0);
    {
        // An earlier run of the application: two claims, both kernels left running.
        InboxRunner earlier;
        earlier.start();
        ASSERT_TRUE(until([&] { return earlier.runtimeKnown() && earlier.active.get(); }));
        ASSERT_TRUE(w.world.waitForCalls("tovask", 1));
    }
    {
        InboxRunner second;   // claims b beside the still-running a, as only a broken runner would
        pb::rename(inboxPath("b.json"), inboxPath("b.running.json"));
        lp::ProcessOptions o{.executable = PeerWorld::nodePath(),
                             .args = {w.world.packageDir() + "/src/cli.mjs", inboxPath("b.running.json")},
                             .env = pb::Env::all(), .cwd = w.world.packageDir(), .stdoutMode = lp::OutputMode::null,
                             .stderrMode = lp::OutputMode::null};
        lp::Process p;
        ASSERT_TRUE(p.start(o));
        ASSERT_TRUE(w.world.waitForCalls("tovask", 2));
    }
    // A claim whose kernel died, and one whose pid names a process that only mentions the claim.
    pb::writeAtomic(inboxPath("c.running.json"), "{}", 0600);
    pb::writeAtomic(inboxPath("c.log"), "", 0600);
    pb::writeAtomic(inboxPath("d.running.json"), "{}", 0600);
    lp::Process impostor;
    ASSERT_TRUE(impostor.start({.executable = "/bin/sh", .args = {"-c", "sleep 30", inboxPath("d.running.json")},
                                .stdoutMode = lp::OutputMode::null, .stderrMode = lp::OutputMode::null}));
    queueTask("e", Json{{"kind", "send"}});

    w.start();
    auto a = w.runner.active.get();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "a");
    EXPECT_TRUE(a->adopted);
    EXPECT_FALSE(a->name);
    for (auto id : {"c", "d"}) {
        EXPECT_EQ(resultOf(id)["exitCode"], -1) << id;
        EXPECT_EQ(resultOf(id)["reason"], "console restarted") << id;
    }
    EXPECT_TRUE(resultOf("d")["startedAt"].is_null()) << "no log, no start";
    EXPECT_EQ(w.runner.lastError.get(), std::optional<std::string>("console restarted"));
    EXPECT_FALSE(pb::exists(inboxPath("b.result.json"))) << "a claim whose kernel runs is never closed";
    // Stop reaches the verified kernel; once it has gone the next scan closes its claim and follows b.
    EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::interrupted);
    ASSERT_TRUE(until([&] { return !lp::processExists(a->pid); }));
    w.clock.advance(1.0);
    EXPECT_EQ(resultOf("a")["reason"], "console restarted");
    ASSERT_TRUE(w.runner.active.get());
    EXPECT_EQ(w.runner.active.get()->id, "b");
    EXPECT_FALSE(pb::exists(inboxPath("e.result.json"))) << "no second kernel beside one that runs";
    auto bPid = w.runner.active.get()->pid;
    ASSERT_EQ(w.runner.stop(), InboxRunner::StopResult::interrupted);
    ASSERT_TRUE(until([&] { return !lp::processExists(bPid); }));
    w.clock.advance(1.0);
    ASSERT_TRUE(until([&] { return answered("e"); }));
    impostor.kill();
}

// An earlier run of the application that claimed the oldest task and left its kernel running: its pid.
int32_t leaveAKernelRunning(InboxRunnerWorld& w) {
    InboxRunner earlier;
    earlier.start();
    if (!until([&] { return earlier.runtimeKnown() && earlier.active.get(); })) return 0;
    if (!w.world.waitForCalls("tovask", 1)) return 0;
    return earlier.active.get()->pid;
}

TEST(InboxRunner, AStopOfAPidThatIsNoLongerTheKernelIsRefusedAndSaysWhy) {
    InboxRunnerWorld w;
    w.rules(Json::array({hangingRule()}));
    // An earlier run's claim whose kernel writes nothing into the inbox, so its end raises no folder event.
    queueTask("a", Json{{"kind", "hang"}});
    pb::rename(inboxPath("a.json"), inboxPath("a.running.json"));
    pb::writeAtomic(inboxPath("a.log"), "", 0600);
    lp::Process kernel;
    ASSERT_TRUE(kernel.start({.executable = PeerWorld::nodePath(),
                              .args = {w.world.packageDir() + "/src/cli.mjs", inboxPath("a.running.json")},
                              .env = pb::Env::all(), .cwd = w.world.packageDir(), .stdoutMode = lp::OutputMode::null,
                              .stderrMode = lp::OutputMode::null}));
    ASSERT_TRUE(w.world.waitForCalls("tovask", 1));
    w.start();
    ASSERT_TRUE(w.runner.active.get() && w.runner.active.get()->adopted);
    const int32_t pid = w.runner.active.get()->pid;
    EXPECT_EQ(pid, kernel.pid());
    // The kernel ends between two scans; its pid may name anything by the time Stop is pressed.
    kernel.kill();
    ASSERT_TRUE(until([&] { return !lp::processExists(pid); }));
    EXPECT_EQ(w.runner.stop(), InboxRunner::StopResult::refused);
    auto a = w.runner.active.get();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->stopRequested) << "no signal went out";
    EXPECT_EQ(a->stopRefused, "Not stopped: process " + std::to_string(pid) + " is no longer this operation's");
    EXPECT_FALSE(w.runner.end()) << "nothing to end without a Stop that went out";
    w.clock.advance(1.0);
    EXPECT_FALSE(w.runner.active.get()) << "the next scan closes the claim";
    EXPECT_EQ(resultOf("a")["reason"], "console restarted");
}

TEST(InboxRunner, AFollowedKernelKeepsItsTimeLimitAcrossARestart) {
    InboxRunnerWorld w;
    w.rules(Json::array({hangingRule({{"ignoreSigterm", true}})}));
    queueTask("a", Json{{"kind", "hang"}});
    queueTask("b", Json{{"kind", "send"}});
    const int32_t pid = leaveAKernelRunning(w);
    ASSERT_GT(pid, 1);
    w.runner.kernelTimeLimit = 60;
    w.start();
    ASSERT_TRUE(w.runner.active.get() && w.runner.active.get()->adopted);
    w.clock.advance(45.0);
    EXPECT_FALSE(w.signalled("SIGTERM")) << "the limit counts from the kernel's start, not from before it";
    w.clock.advance(15.0);
    ASSERT_TRUE(until([&] { return w.signalled("SIGTERM"); })) << "past its limit it is asked to end";
    EXPECT_TRUE(w.runner.active.get()->ending);
    EXPECT_TRUE(lp::processExists(pid)) << "it ignored that";
    w.clock.advance(InboxRunner::kKillAfter);
    ASSERT_TRUE(until([&] { return !lp::processExists(pid); })) << "then it is killed";
    w.clock.advance(1.0);
    EXPECT_EQ(resultOf("a")["reason"], "console restarted");
    ASSERT_TRUE(until([&] { return answered("b"); })) << "the queue goes on";
}

TEST(InboxRunner, AResultThatCannotBeWrittenIsTriedThreeTimesThenTheClaimStays) {
    for (bool healsAfterOne : {true, false}) {
        InboxRunnerWorld w;
        pb::Log::Capture log;
        queueTask("t1", Json{{"kind", "send"}}, 1797292000.0);
        pb::makeDirs(inboxPath("t1.result.json/blocker"));
        w.start();
        ASSERT_TRUE(until([&] { return w.runner.resultsWaiting() == 1; }));
        EXPECT_FALSE(answered("t1"));
        EXPECT_TRUE(w.runner.active.get()) << "nothing else starts before the answer is written";
        if (healsAfterOne) {
            w.clock.advance(1.0);
            pb::removeTree(inboxPath("t1.result.json"));
            w.clock.advance(1.0);
            EXPECT_TRUE(answered("t1"));
            EXPECT_EQ(resultOf("t1")["exitCode"], 0);
        } else {
            for (int i = 0; i < 3; ++i) w.clock.advance(1.0);
            EXPECT_FALSE(answered("t1"));
            EXPECT_TRUE(pb::isRegular(inboxPath("t1.running.json"))) << "the claim stays for the next start";
            ASSERT_TRUE(w.runner.lastError.get());
            EXPECT_TRUE(w.runner.lastError.get()->starts_with("cannot write ")) << *w.runner.lastError.get();
        }
        EXPECT_EQ(w.runner.resultsWaiting(), 0u);
        EXPECT_FALSE(w.runner.active.get());
        queueTask("t2", Json{{"kind", "send"}});
        ASSERT_TRUE(until([&] { return answered("t2"); })) << "the queue goes on";
    }
}

TEST(InboxRunner, FinishedTasksOlderThanAWeekArePrunedAtStartAndDaily) {
    InboxRunnerWorld w;
    const double now = w.clock.now();
    pb::makeDirs(InboxRunner::inboxDir(), 0755);
    auto finished = [&](const std::string& id, double age) {
        for (auto suffix : {".done.json", ".result.json", ".log"}) {
            pb::writeAtomic(inboxPath(id + suffix), "{}", 0600);
            pb::setMTime(inboxPath(id + suffix), now - age);
        }
    };
    finished("old", 8 * 86400.0);
    finished("young", 6.5 * 86400.0);
    pb::writeAtomic(inboxPath("queued.json.keep"), "{}", 0600);
    w.start();
    EXPECT_EQ(pb::mode(InboxRunner::inboxDir()), 0700);
    for (auto suffix : {".done.json", ".result.json", ".log"}) {
        EXPECT_FALSE(pb::exists(inboxPath(std::string("old") + suffix))) << suffix;
        EXPECT_TRUE(pb::exists(inboxPath(std::string("young") + suffix))) << suffix;
    }
    w.clock.advance(86400.0);
    EXPECT_FALSE(pb::exists(inboxPath("young.done.json")));
    EXPECT_TRUE(pb::exists(inboxPath("queued.json.keep")));
}

TEST(InboxRunner, FilesThatAreNoTasksNeverHideTheOthers) {
    InboxRunnerWorld w;
    const std::string outside = w.world.path("outside.json");
    pb::writeAtomic(outside, R"({"kind":"send","name":"outside"})", 0600);
    pb::makeDirs(InboxRunner::inboxDir(), 0700);
    ::symlink(outside.c_str(), inboxPath("link.json").c_str());
    ::mkfifo(w.world.path("fifo").c_str(), 0600);
    ::symlink(w.world.path("fifo").c_str(), inboxPath("to-fifo.json").c_str());
    ::mkfifo(inboxPath("fifo.json").c_str(), 0600);
    queueTask("not-json", std::string("{\"kind\":"));
    queueTask("array", std::string("[1,2]"));
    queueTask("big", std::string(50u << 20, ' '));
    queueTask("good", Json{{"kind", "send"}, {"name", "Vond message"}});
    // Run, but its name is not parsed on the main thread.
    queueTask("bulky", Json{{"kind", "send"}, {"name", "Bulky"}, {"body", std::string(2u << 20, 'x')}});
    pb::writeAtomic(inboxPath("new\nline.json"), "{}", 0600);
    struct Case {
        std::string id;
        std::optional<int> exitCode;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases{
        {"link", -1, "not a regular file"}, {"to-fifo", -1, "not a regular file"}, {"fifo", -1, "not a regular file"},
        {"not-json", 2, std::nullopt},      {"array", 0, std::nullopt},            {"big", -1, "task too large: 52428800 bytes"},
        {"good", 0, std::nullopt},          {"bulky", 0, std::nullopt},
    };
    std::map<std::string, std::optional<std::string>> names;
    auto seen = w.runner.active.sink([&](const std::optional<InboxRunner::Active>& a) {
        if (a) names[a->id] = a->name;
    });
    w.start();
    bool all = until([&] {
        for (auto& k : cases)
            if (!answered(k.id)) return false;
        return true;
    });
    for (auto& k : cases) EXPECT_TRUE(answered(k.id)) << k.id;
    ASSERT_TRUE(all) << pb::dump(Json(pb::listDir(InboxRunner::inboxDir())));
    for (auto& k : cases) {
        Json r = resultOf(k.id);
        EXPECT_EQ(r["exitCode"], *k.exitCode) << k.id;
        EXPECT_EQ(r.contains("reason") ? std::optional<std::string>(r["reason"]) : std::nullopt, k.reason) << k.id;
    }
    EXPECT_EQ(names["good"], "Vond message");
    EXPECT_EQ(names["bulky"], std::nullopt);
    EXPECT_EQ(*pb::readFile(outside), R"({"kind":"send","name":"outside"})") << "the file outside is untouched";
    EXPECT_TRUE(pb::exists(inboxPath("new\nline.json"))) << "a name that cannot be shown is left alone";
    EXPECT_TRUE(w.runner.queued.get().empty());
}

TEST(InboxRunner, AThousandTasksAtOnceAreAnsweredInTurn) {
    PeerWorld::Options noKernel;
    noKernel.packages = PeerWorld::Packages::none;
    InboxRunnerWorld w(noKernel);
    for (int i = 0; i < 1000; ++i) queueTask("t" + std::to_string(1000 + i), Json{{"kind", "send"}}, 1797292000.0);
    w.start();
    ASSERT_TRUE(until([&] { return answered("t1999"); }));
    EXPECT_TRUE(answered("t1000"));
    EXPECT_TRUE(w.runner.queued.get().empty());
}

}  // namespace
}  // namespace mv
