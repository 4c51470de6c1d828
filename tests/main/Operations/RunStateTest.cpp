// A run's state as its status file and trace fold into it, the words of the kernel's decisions, how a run is
// worded while it runs and after it ends, and its background row.
#include <gtest/gtest.h>

#include "main/Records/OperationResult.hpp"
#include "main/Records/RunState.hpp"
#include "main/Records/VondBackground.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Records/HostLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;

const double T0 = 1797292800.0;
std::string runStateAt(double t) { return pb::isoUTCMillis(t); }

RunState folded(const std::vector<Json>& steps) {
    RunState r("run-1", "/runs/run-1/trace.jsonl");
    // An object with "status" is a status file, anything else a trace line.
    for (auto& s : steps) {
        if (s.contains("status"))
            r.project(s["status"]);
        else
            r.apply(s);
    }
    return r;
}

TEST(RunState, TheStatusFileIsProjectedKeyByKey) {
    UILanguage::Override english(false);
    struct Case {
        std::string name;
        std::vector<Json> steps;
        std::function<void(const RunState&)> check;
    };
    auto status = [](Json j) { return Json{{"status", std::move(j)}}; };
    const std::vector<Case> cases{
        {"end with phase_at", {status({{"end", "done"}, {"phase_at", runStateAt(T0 + 5)}})},
         [](const RunState& r) {
             EXPECT_EQ(r.status, RunStatus::done);
             EXPECT_EQ(r.finishedAt, T0 + 5);
         }},
        {"end without phase_at takes the last event, and keeps it",
         {Json{{"t", runStateAt(T0 + 1)}}, status({{"end", "done"}}), Json{{"t", runStateAt(T0 + 9)}}, status({{"end", "done"}})},
         [](const RunState& r) { EXPECT_EQ(r.finishedAt, T0 + 1); }},
        {"an unknown end is an error", {status({{"end", "exploded"}})},
         [](const RunState& r) { EXPECT_EQ(r.status, RunStatus::error); }},
        {"no end again makes it unfinished", {status({{"end", "done"}, {"phase_at", runStateAt(T0)}}), status(Json::object())},
         [](const RunState& r) {
             EXPECT_FALSE(r.status);
             EXPECT_FALSE(r.finishedAt);
         }},
        {"an empty kind keeps it, an empty phase clears it",
         {status({{"kind", "new"}, {"phase", "acting"}}), status({{"kind", ""}, {"phase", ""}})},
         [](const RunState& r) {
             EXPECT_EQ(r.kind, "new");
             EXPECT_FALSE(r.operationPhase);
         }},
        {"one setting not changed", {status({{"setting_results", {{{"status", "changed"}}, {{"status", "failed"}}}}})},
         [](const RunState& r) { EXPECT_FALSE(r.settingsConfirmed); }},
        {"no settings is confirmed, a non-array keeps it",
         {status({{"setting_results", {{{"status", 1}}}}}), status({{"setting_results", Json::array()}}),
          status({{"setting_results", "changed"}})},
         [](const RunState& r) { EXPECT_TRUE(r.settingsConfirmed); }},
        {"a target needs kind and session id",
         {status({{"target_session", {{"kind", "codex"}, {"sessionId", "s1"}, {"title", "Fix it"}}}}),
          status({{"target_session", {{"kind", "cursor"}, {"title", "Other"}}}})},
         [](const RunState& r) {
             EXPECT_EQ(r.target, (RunTarget{"codex", "s1"}));
             EXPECT_EQ(r.targetTitle, "Fix it");
         }},
        {"request ids only when all are strings",
         {status({{"request_ids", {"a", "b"}}}), status({{"request_ids", {"c", 3}}})},
         [](const RunState& r) { EXPECT_EQ(r.requestIds, (std::vector<std::string>{"a", "b"})); }},
        {"a new session is agent and id", {status({{"new_session", {{"agent", "codex"}, {"id", "n1"}}}})},
         [](const RunState& r) { EXPECT_EQ(r.newSessionKey, "codex:n1"); }},
        {"wrong types count as absent",
         {status({{"kind", 3}, {"host", Json::array()}, {"phase_at", "yesterday"}, {"heartbeat_at", 12}, {"end", false}})},
         [](const RunState& r) {
             EXPECT_FALSE(r.kind);
             EXPECT_FALSE(r.hostKind);
             EXPECT_FALSE(r.phaseAt);
             EXPECT_FALSE(r.heartbeatAt);
             EXPECT_FALSE(r.status);
         }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.check(folded(k.steps));
    }
}

TEST(RunState, ARunnerPidIsKeptOnlyWhenItIsA32BitInteger) {
    struct Case {
        Json value;
        std::optional<int32_t> pid;
    };
    for (const auto& k : std::vector<Case>{{0, 0},
                                           {1, 1},
                                           {-1, -1},
                                           {4242, 4242},
                                           {int64_t(1) << 40, 7},
                                           {"4242", 7},
                                           {12.5, 7},
                                           {uint64_t(18446744073709551615ull), 7},
                                           {nullptr, 7}}) {
        RunState r;
        r.project(Json{{"runnerPid", 7}});
        r.project(Json{{"runnerPid", k.value}});
        EXPECT_EQ(r.runnerPid, k.pid) << k.value;
    }
}

TEST(RunState, TraceLinesFoldIntoCaptionsAndFacts) {
    UILanguage::Override english(false);
    struct Case {
        std::string name;
        std::vector<Json> steps;
        std::function<void(const RunState&)> check;
    };
    const Json observing{{"event", "decision"},
                         {"step", 4},
                         {"action", {{"type", "click"}, {"target", "Send"}}},
                         {"observation", "  The reply box is open \n"},
                         {"policy", "vision:gpt"},
                         {"usage", {{"picks", {{{"p", 0.934}}, {{"p", 0.71}}}}}}};
    const std::vector<Case> cases{
        {"the status file's kind stays", {Json{{"status", {{"kind", "send"}}}}, Json{{"event", "start"}, {"task", {{"kind", "new"}}}}},
         [](const RunState& r) { EXPECT_EQ(r.kind, "send"); }},
        {"read stays true",
         {Json{{"event", "start"}, {"task", {{"read", true}}}}, Json{{"event", "task"}, {"task", {{"read", false}}}}},
         [](const RunState& r) { EXPECT_TRUE(r.readOnly); }},
        {"an in-flight delivery of another kind says nothing",
         {Json{{"event", "entry"}}, Json{{"event", "delivery"}, {"inflight", true}, {"how", "later"}}},
         [](const RunState& r) { EXPECT_EQ(r.caption, "Looking at the screen…"); }},
        {"an entry without url", {Json{{"event", "entry"}}},
         [](const RunState& r) {
             EXPECT_TRUE(r.entered);
             EXPECT_FALSE(r.entryURL);
             EXPECT_EQ(r.caption, "Looking at the screen…");
         }},
        {"a blank observation keeps the last one",
         {observing, Json{{"event", "decision"}, {"action", {{"type", "scroll"}}}, {"observation", "  \n"}}},
         [](const RunState& r) {
             EXPECT_EQ(r.caption, "Scroll");
             EXPECT_EQ(r.captionDetail, "Decided by the model");
             EXPECT_EQ(r.observation, "The reply box is open");
             EXPECT_EQ(r.step, 4);
         }},
        {"an observation with the least confidence", {observing},
         [](const RunState& r) {
             EXPECT_EQ(r.caption, "The reply box is open");
             EXPECT_EQ(r.captionDetail, "Decided by the cloud model · 71% sure");
             EXPECT_EQ(r.lastAction, "Click “Send”");
         }},
        {"a handover", {Json{{"event", "decision"}, {"policy", "local:brem"}, {"handover", "no send button"}}},
         [](const RunState& r) {
             EXPECT_EQ(r.caption, "Script stopped; Brem on this Mac takes over");
             EXPECT_EQ(r.captionDetail, "no send button");
         }},
        {"the script's own step", {Json{{"event", "decision"}, {"policy", "script"}, {"action", {{"type", "insert_text"}}}}},
         [](const RunState& r) {
             EXPECT_EQ(r.caption, "Writing the message into the box");
             EXPECT_FALSE(r.captionDetail);
         }},
        {"delivery words",
         {Json{{"event", "delivery"}, {"inflight", true}, {"how", "wait-idle"}}},
         [](const RunState& r) { EXPECT_EQ(r.caption, "The agent is busy; sending when this turn ends"); }},
        {"an unlisted event moves only the times",
         {Json{{"t", runStateAt(T0)}, {"event", "mystery"}}, Json{{"t", runStateAt(T0 + 3)}, {"event", "mystery"}}, Json{{"t", "soon"}}},
         [](const RunState& r) {
             EXPECT_EQ(r.startedAt, T0);
             EXPECT_EQ(r.lastEventAt, T0 + 3);
             EXPECT_FALSE(r.caption);
         }},
        {"verify, finish and policy errors",
         {Json{{"event", "verify"}, {"verified", {{"pass", true}}}}, Json{{"event", "finish"}, {"language", "fr"}},
          Json{{"event", "policy_error"}, {"error", "quota"}}},
         [](const RunState& r) {
             EXPECT_EQ(r.verifiedPass, true);
             EXPECT_EQ(r.language, "fr");
             EXPECT_EQ(r.policyError, "quota");
         }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.check(folded(k.steps));
    }
    UILanguage::Override chinese(true);
    EXPECT_EQ(folded({Json{{"event", "entry"}}}).caption, "正在查看屏幕…");
}

TEST(DecisionWording, EachDecisionIsWordedInBothLanguages) {
    struct Case {
        std::function<std::string()> words;
        std::string en, zh;
    };
    const std::vector<Case> cases{
        {[] { return RunState::who("ScRiPt"); }, "the script", "脚本"},
        {[] { return RunState::who("local:brem-7"); }, "Brem on this Mac", "本机 Brem"},
        {[] { return RunState::who("vision:x"); }, "the cloud model", "云端模型"},
        {[] { return RunState::who(""); }, "the model", "模型"},
        {[] { return RunState::describe(Json::object()); }, "?", "?"},
        {[] { return RunState::describe(Json{{"type", "click"}, {"target", "OK"}}); }, "Click “OK”", "点击“OK”"},
        {[] { return RunState::describe(Json{{"type", "key"}, {"keys", {"cmd", "v"}}}); }, "Press [\"cmd\",\"v\"]",
         "按键 [\"cmd\",\"v\"]"},
        {[] { return RunState::describe(Json{{"type", "use_material"}, {"id", "m1"}}); }, "Use material m1", "使用素材 m1"},
        {[] { return RunState::describe(Json{{"type", "zoom"}, {"target", 3}}); }, "zoom", "zoom"},
        {[] { return RunState::scripted(Json{{"type", "key"}, {"keys", {"cmd", "v"}}}); }, "Sending with a key", "按  发送"},
        {[] { return RunState::scripted(Json{{"type", "click"}}); }, "Sending", "点击发送"},
        {[] { return RunState::scripted(Json{{"type", "attach_file"}}); }, "Attaching a file", "附上文件 "},
        {[] { return RunState::scripted(Json{{"type", 5}}); }, "?", "?"},
        {[] {
             Json usage{{"picks", Json::array()}};
             return RunState::decidedBy("script", &usage);
         },
         "Decided by the script", "脚本决定"},
        {[] {
             Json usage{{"picks", {{{"p", 0.995}}, {{"q", 0.1}}}}};
             return RunState::decidedBy("quib", &usage);
         },
         "Decided by Quib in the cloud · 100% sure", "云端 Quib决定 · 把握 100%"},
        {[] {
             Json usage{{"picks", {{{"p", 1e300}}}}};
             return RunState::decidedBy("", &usage);
         },
         "Decided by the model", "模型决定"},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override language(zh);
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].words(), zh ? cases[i].zh : cases[i].en) << i;
    }
}

TEST(OperationResult, ARunIsWordedByPhaseWhileLiveAndByStatusOnceEnded) {
    UILanguage::Override english(false);
    struct Case {
        std::string name;
        std::function<void(RunState&)> make;
        double age;   // seconds from the heartbeat to now
        StateKind state;
        std::string title;
        std::optional<std::string> detail;
    };
    const std::vector<Case> cases{
        {"119 s", [](RunState& r) { r.operationPhase = "opening"; }, 119, StateKind::run, "Opening the conversation", {}},
        {"120 s", [](RunState& r) { r.operationPhase = "opening"; }, 120, StateKind::risk, "Status unavailable",
         "Opening the conversation"},
        {"acting shows the caption", [](RunState& r) {
             r.operationPhase = "acting";
             r.kind = "settings";
             r.caption = "Click “Model”";
         }, 1, StateKind::run, "Click “Model”", {}},
        {"acting without a caption", [](RunState& r) {
             r.operationPhase = "delivering";
             r.kind = "settings";
             r.readOnly = true;
         }, 1, StateKind::run, "Reading the settings", {}},
        {"done without a kind", [](RunState& r) { r.status = RunStatus::done; }, 1, StateKind::done, "Message delivered", {}},
        {"settings not all confirmed", [](RunState& r) {
             r.status = RunStatus::done;
             r.kind = "settings";
             r.settingsConfirmed = false;
         }, 1, StateKind::risk, "Some settings were not updated", {}},
        {"busy with its reason", [](RunState& r) {
             r.status = RunStatus::busy;
             r.reason = "mid-turn";
         }, 1, StateKind::wait, "Host busy", "mid-turn"},
        {"the host's language without a name", [](RunState& r) {
             r.status = RunStatus::unsupported;
             r.reasonKind = "ui_language";
             r.hostKind = "claude-code";
         }, 1, StateKind::risk, "Claude Code isn't showing English", HostLanguage::fix("claude")},
        {"the host's language by name", [](RunState& r) {
             r.status = RunStatus::unsupported;
             r.reasonKind = "ui_language";
             r.target = RunTarget{"codex", "s"};
             r.language = "fr";
         }, 1, StateKind::risk, "Codex isn't showing English", "It's showing French. " + HostLanguage::fix("codex")},
        {"a locked Mac", [](RunState& r) {
             r.status = RunStatus::need_human;
             r.reasonKind = "locked";
             r.reason = "x";
         }, 1, StateKind::wait, "Mac locked; continues after unlock", {}},
        {"a failed new session", [](RunState& r) {
             r.status = RunStatus::error;
             r.kind = "new";
             r.reason = "no folder";
         }, 1, StateKind::fail, "Couldn't create the session", "no folder"},
        {"stopped", [](RunState& r) { r.status = RunStatus::aborted; }, 1, StateKind::withdrawn, "Stopped", {}},
    };
    for (auto& k : cases) {
        RunState r;
        k.make(r);
        r.heartbeatAt = T0;
        auto result = OperationResult::of(r, T0 + k.age);
        EXPECT_EQ(result.state, k.state) << k.name;
        EXPECT_EQ(result.title, k.title) << k.name;
        EXPECT_EQ(result.detail, k.detail) << k.name;
    }
    UILanguage::Override chinese(true);
    RunState r;
    r.status = RunStatus::unverified;
    r.kind = "fork";
    EXPECT_EQ(OperationResult::of(r, T0).title, "尚未确认是否已创建");
}

TEST(OperationResult, SentencesAndThePendingLine) {
    UILanguage::Override english(false);
    EXPECT_EQ(VondOperationWords::sentence(std::string("send"), false, ""), "Vond is typing in  for you");
    EXPECT_EQ(VondOperationWords::sentence(std::nullopt, false, ""), "Vond is working on this Mac for you");
    EXPECT_EQ(VondOperationWords::sentence(std::string("settings"), true, "Codex"),
              "Vond is reading a session's settings in Codex for you");
    EXPECT_EQ(VondOperationWords::pending(0, false, std::nullopt), std::nullopt);
    EXPECT_EQ(VondOperationWords::pending(2, false, std::string("node not found")),
              "2 operations queued; The last operation couldn't start: node not found");
    UILanguage::Override chinese(true);
    EXPECT_EQ(VondOperationWords::pending(1, true, std::nullopt), "1 个操作在排队，授权后开始");
}

TEST(RunState, ARunBecomesItsBackgroundRow) {
    UILanguage::Override english(false);
    RunState r("run-9", "/t");
    r.project(Json{{"kind", "send"},
                   {"target_session", {{"kind", "claude-code"}, {"sessionId", "s1"}, {"title", "Login fix"}}},
                   {"phase", "acting"}, {"phase_at", runStateAt(T0)}, {"heartbeat_at", runStateAt(T0)}, {"ask_id", "ask-1"}});
    auto row = r.operation(T0 + 10);
    EXPECT_EQ(row.sessionKey, "claude:s1");
    EXPECT_EQ(row.host, "Claude Code");
    EXPECT_TRUE(row.running);
    EXPECT_EQ(row.line, "Writing the message");
    EXPECT_EQ(row.stepLine(), "Login fix · Writing the message");
    EXPECT_EQ(row.text(), "Claude Code · Login fix · Writing the message");
    EXPECT_EQ(row.askId, "ask-1");
    EXPECT_EQ(row.updatedAt, T0);
    EXPECT_FALSE(r.operation(T0 + 120).running);
    RunState silent("quiet", "/t");
    for (double now : {0.0, T0, 1e12}) EXPECT_FALSE(silent.operation(now).running) << "never heard from";
    RunState bare("bare", "/t");
    bare.status = RunStatus::done;
    EXPECT_EQ(bare.operation(T0).text(), "Agent · Message delivered");
    RunState sourced = r;
    sourced.sourceSessionKey = "codex:src";
    EXPECT_EQ(sourced.operation(T0).sessionKey, "codex:src");
}

}  // namespace
}  // namespace mv
