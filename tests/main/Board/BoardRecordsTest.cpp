// The board's records: what each decodes, what it refuses, and that it writes back what it read.
#include <gtest/gtest.h>

#include "main/Board/BoardCoding.hpp"
#include "main/Board/VondAsk.hpp"
#include "main/Board/VondAskBookmark.hpp"
#include "main/Board/VondAskDetail.hpp"
#include "main/Board/VondAskFinding.hpp"
#include "main/Board/VondAskFocus.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAskIdea.hpp"
#include "main/Board/VondAskSend.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Board/VondBriefWords.hpp"
#include "main/Board/VondBriefing.hpp"
#include "main/Board/VondQuiet.hpp"
#include "main/Sync/UILanguage.hpp"
#include "tests/main/Board/BoardSamples.hpp"

namespace mv {
namespace {

using platform::base::Json;
using namespace boardsamples;

template <class T>
std::optional<T> recordsDecode(const Json& j) {
    return board::decodeJson<T>(j);
}

Json recordsWithout(Json j, const char* key) {
    j.erase(key);
    return j;
}

Json recordsWith(Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
}

TEST(BoardRecords, TaskRequiredAndOptionalKeys) {
    ASSERT_TRUE(recordsDecode<VondAsk>(task("a")));
    for (const char* key : {"ask_id", "title", "origin", "group", "alerts", "changed_at", "subtasks", "needs_you", "who",
                            "quiet", "followed_by", "ideas"}) {
        EXPECT_FALSE(recordsDecode<VondAsk>(recordsWithout(task("a"), key))) << key;
        EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), key, nullptr))) << key << " as null";
    }
    auto full = recordsDecode<VondAsk>(fullTask("f"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->done_when && full->checks && full->enough && full->you && full->follows);
    auto bare = recordsDecode<VondAsk>(task("a"));
    EXPECT_FALSE(bare->done_when || bare->checks || bare->enough || bare->you || bare->follows || bare->area);
    EXPECT_TRUE(bare->done_when == std::nullopt) << "absent, not empty";

    EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), "quiet", "false")));
    EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), "alerts", Json::array({1}))));
    EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), "ideas", Json{{"open", "1"}, {"findings", 0}})))
        << "a count given as a string";
    EXPECT_TRUE(recordsDecode<VondAsk>(recordsWith(task("a"), "unknown_key", Json::array({1, 2}))));
}

TEST(BoardRecords, TaskGroupWords) {
    const std::pair<const char*, std::optional<VondAsk::Group>> cases[] = {
        {"you", VondAsk::Group::you},         {"attention", VondAsk::Group::attention},
        {"agents", VondAsk::Group::agents},   {"outside", VondAsk::Group::outside},
        {"none", VondAsk::Group::noActivity}, {"ended", VondAsk::Group::ended},
        {"None", std::nullopt},               {"noActivity", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& [word, group] : cases) {
        auto a = recordsDecode<VondAsk>(recordsWith(task("a"), "group", word));
        EXPECT_EQ(a.has_value(), group.has_value()) << word;
        if (a) {
            EXPECT_EQ(a->group, *group);
            EXPECT_EQ(a->encode()["group"], word);
        }
    }
    EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), "group", 3)));
    EXPECT_LT(VondAsk::Group::you, VondAsk::Group::attention);
    EXPECT_LT(VondAsk::Group::noActivity, VondAsk::Group::ended);
}

TEST(BoardRecords, TaskStateRunningTimeAndAvatars) {
    struct Case {
        Json turn, outcome, since;
        std::string word;
        std::optional<double> running;
    } cases[] = {
        {"you", "done", nullptr, "done", std::nullopt},
        {nullptr, nullptr, nullptr, "none", std::nullopt},
        {"agents", nullptr, "2026-12-15T08:00:00.250Z", "agents", 1797321600.25},
        {"agents", nullptr, "2026-12-15T08:00:00Z", "agents", 1797321600.0},
        {"agents", "failed", "2026-12-15T08:00:00Z", "failed", std::nullopt},
        {"agents", nullptr, "8 o'clock", "agents", std::nullopt},
        {"agents", nullptr, nullptr, "agents", std::nullopt},
    };
    for (const auto& c : cases) {
        Json j = task("a");
        if (!c.turn.is_null()) j["turn"] = c.turn;
        if (!c.outcome.is_null()) j["outcome"] = c.outcome;
        if (!c.since.is_null()) j["turn_since"] = c.since;
        auto a = *recordsDecode<VondAsk>(j);
        EXPECT_EQ(a.stateWord(), c.word);
        EXPECT_EQ(a.runningSince(), c.running) << c.word;
    }

    Json j = task("a");
    j["who"] = Json::array({who("claude", "s1"), who("codex", "s2"), who("claude", "s3"), who("Claude", "s4")});
    auto avatars = recordsDecode<VondAsk>(j)->sessionAvatars();
    ASSERT_EQ(avatars.size(), 3u);
    EXPECT_EQ(avatars[0], Who::agent("claude"));
    EXPECT_EQ(avatars[1], Who::agent("codex"));
    EXPECT_EQ(avatars[2], Who::agent("Claude")) << "hosts compare exactly";
    EXPECT_TRUE(recordsDecode<VondAsk>(task("a"))->sessionAvatars().empty());
}

TEST(BoardRecords, EveryRecordWritesBackWhatItRead) {
    auto full = *recordsDecode<VondAsk>(fullTask("f"));
    EXPECT_EQ(full.encode(), fullTask("f")) << "keys in the service's order, optional ones only when present";
    EXPECT_EQ(*recordsDecode<VondAsk>(full.encode()), full);
    EXPECT_EQ(recordsDecode<VondAsk>(task("a"))->encode(), task("a"));

    auto snap = *recordsDecode<VondAsksSnapshot>(fullSnapshot());
    EXPECT_EQ(*recordsDecode<VondAsksSnapshot>(snap.encode()), snap);
    EXPECT_EQ(snap.encode(), fullSnapshot());

    // Records compare field by field.
    auto other = full;
    other.who[0].session.verified = false;
    EXPECT_NE(other, full);
}

TEST(BoardRecords, SubtasksAndTriggers) {
    Json bare = {{"subtask_id", "s"}, {"title", "t"}, {"owner", {{"kind", "human"}}}, {"state", "open"}};
    auto s = recordsDecode<VondAskSubtask>(bare);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id(), "s");
    EXPECT_FALSE(s->ask_id || s->notes || s->taken_by || s->trigger || s->later || s->frontier || s->due);
    EXPECT_EQ(s->encode(), bare);
    EXPECT_FALSE(recordsDecode<VondAskSubtask>(recordsWithout(bare, "owner")));
    EXPECT_FALSE(recordsDecode<VondAskSubtask>(recordsWithout(bare, "state")));
    EXPECT_FALSE(recordsDecode<VondAskSubtask>(recordsWith(bare, "frontier", Json{{"n", 1.5}, {"letter", "a"}})));

    // A task whose next step lacks its owner makes the task fail.
    Json t = task("a");
    t["subtasks"]["next"] = recordsWithout(bare, "owner");
    EXPECT_FALSE(recordsDecode<VondAsk>(t));

    EXPECT_TRUE(recordsDecode<VondAskTrigger>(Json{{"kind", "time"}, {"label", "Tomorrow"}}));
    EXPECT_FALSE(recordsDecode<VondAskTrigger>(Json{{"kind", "time"}}));
    Json checked = {{"kind", "k"}, {"label", "l"}, {"checked", {{"by", Json::object()}, {"at", "2026-12-15T00:00:00Z"}}}};
    ASSERT_TRUE(recordsDecode<VondAskTrigger>(checked));
    EXPECT_EQ(recordsDecode<VondAskTrigger>(checked)->encode(), checked);
    checked["checked"].erase("at");
    EXPECT_FALSE(recordsDecode<VondAskTrigger>(checked)) << "a check without its time";
    checked["checked"] = {{"at", "x"}};
    EXPECT_FALSE(recordsDecode<VondAskTrigger>(checked)) << "a check without who";
}

TEST(BoardRecords, OwnStepsSortByTitleAfterNormalising) {
    auto step = [](std::string id, std::string title) {
        VondAskSubtask s;
        s.subtask_id = std::move(id);
        s.title = std::move(title);
        return s;
    };
    std::vector<VondAskSubtask> list{step("1", "b"), step("2", "B"), step("3", "a"), step("4", "\u00e4")};
    VondAskSubtask::sortByTitle(list);
    std::vector<std::string> titles;
    for (auto& s : list) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"B", "a", "b", "\u00e4"}));

    // A decomposed "é" sorts as the composed one: equal titles keep their order.
    std::vector<VondAskSubtask> same{step("x", "e\u0301t\u00e9"), step("y", "\u00e9t\u00e9"), step("z", "\u00ea")};
    VondAskSubtask::sortByTitle(same);
    EXPECT_EQ(same[0].subtask_id, "x");
    EXPECT_EQ(same[1].subtask_id, "y");
    std::vector<VondAskSubtask> other{step("y", "\u00e9t\u00e9"), step("z", "\u00ea"), step("x", "e\u0301t\u00e9")};
    VondAskSubtask::sortByTitle(other);
    EXPECT_EQ(other[0].subtask_id, "y");
    EXPECT_EQ(other[1].subtask_id, "x");
    EXPECT_EQ(other[2].subtask_id, "z") << "\"ê\" comes after both spellings of \"été\"";
}

TEST(BoardRecords, PendingRequests) {
    auto w = recordsDecode<VondAskWaiting>(Json{{"kind", "question"}});
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->request_id || w->mac_only || w->waiting_rank);
    EXPECT_FALSE(recordsDecode<VondAskWaiting>(Json{{"request_id", "r"}}));
    EXPECT_FALSE(recordsDecode<VondAskWaiting>(Json{{"kind", "approval"}, {"mac_only", "true"}}));
    EXPECT_FALSE(recordsDecode<VondAskWaiting>(Json{{"kind", "approval"}, {"waiting_rank", 1.5}}));
    Json t = task("a");
    t["needs_you"] = Json::array({Json{{"kind", "approval"}, {"mac_only", "true"}}});
    EXPECT_FALSE(recordsDecode<VondAsk>(t)) << "a bad request fails the task that holds it";
}

TEST(BoardRecords, HostLabelsAndMirrorKeys) {
    const std::pair<std::optional<std::string>, std::string> labels[] = {
        {std::nullopt, "Agent"}, {"", "Agent"},       {"  ", "Agent"},    {"\n", "Agent"},
        {"claude", "Claude Code"}, {"claude-code", "Claude Code"}, {"codex", "Codex"}, {"cursor", "Cursor"},
        {"Codex", "Codex"},      {" codex", " codex"}, {"gemini", "gemini"},
    };
    for (auto& [host, label] : labels) EXPECT_EQ(VondAskHost::label(host), label) << host.value_or("(none)");
    const std::pair<std::string, std::string> keys[] = {
        {"claude-code:abc", "claude:abc"}, {"codex:abc", "codex:abc"}, {"claude:abc", "claude:abc"},
        {"claude-code", "claude-code"},    {"claude-code:a:b:c", "claude:a:b:c"}, {"claude-coder:x", "claude-coder:x"},
        {":x", ":x"},                      {"Claude-code:x", "Claude-code:x"},
    };
    for (auto& [key, normal] : keys) EXPECT_EQ(VondAskHost::mirrorKey(key), normal) << key;
}

TEST(BoardRecords, PeopleSessionsAreasAndPlaces) {
    Json session = {{"mirror_key", "claude:1"}, {"host", "claude"}};
    EXPECT_TRUE(recordsDecode<VondAskSession>(session));
    EXPECT_FALSE(recordsDecode<VondAskSession>(recordsWithout(session, "host")));
    EXPECT_FALSE(recordsDecode<VondAskSession>(recordsWithout(session, "mirror_key")));
    Json w = who("claude", "1");
    EXPECT_TRUE(recordsDecode<VondAskWho>(recordsWithout(w, "doing")));
    EXPECT_FALSE(recordsDecode<VondAskWho>(recordsWithout(w, "running")));
    EXPECT_FALSE(recordsDecode<VondAskWho>(recordsWithout(w, "child")));
    Json t = task("a");
    t["who"] = Json::array({recordsWithout(who("claude", "1"), "child")});
    EXPECT_FALSE(recordsDecode<VondAsk>(t));
    EXPECT_FALSE(recordsDecode<VondAskArea>(Json{{"area_id", "x"}}));
    EXPECT_EQ(recordsDecode<VondAskArea>(Json{{"area_id", "x"}, {"name", "X"}})->id(), "x");
    EXPECT_TRUE(recordsDecode<VondAskMet>(Json::object()));
    EXPECT_TRUE(recordsDecode<VondAskBy>(Json::object()));
    EXPECT_EQ(recordsDecode<VondAskBy>(Json::object())->encode(), Json::object());
    EXPECT_FALSE(recordsDecode<VondAskOwner>(Json::object()));
    EXPECT_FALSE(recordsDecode<VondAskMet>(Json::array()));
}

TEST(BoardRecords, BriefingWindow) {
    Json member = {{"ask_id", "m"}, {"title", "Reduced"}, {"group", "anything"}};
    Json window = {{"since", "s"}, {"until", "u"},
                   {"asks", Json::array({
                                Json{{"ask_id", "a"}, {"ask", task("a")}, {"events", Json::array({event("turn", "e1")})}},
                                Json{{"ask_id", "m"}, {"ask", member}},
                                Json{{"area_id", "x"}, {"ask", nullptr}, {"events", nullptr}},
                                Json::object(),
                                Json::object(),
                            })}};
    auto b = recordsDecode<VondBriefing>(window);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->asks.size(), 5u);
    EXPECT_TRUE(b->asks[0].ask && !b->asks[0].member);
    EXPECT_TRUE(!b->asks[1].ask && b->asks[1].member) << "not a full task: the member form";
    EXPECT_EQ(b->asks[1].member->title, "Reduced");
    EXPECT_TRUE(!b->asks[2].ask && !b->asks[2].member && b->asks[2].events.empty());
    EXPECT_TRUE(b->asks[3].events.empty());
    EXPECT_EQ(b->asks[0].id(0), "a");
    EXPECT_EQ(b->asks[2].id(2), "area:x");
    EXPECT_NE(b->asks[3].id(3), b->asks[4].id(4)) << "entries with neither id keep apart by their place";

    EXPECT_EQ(b->asks[3].encode(), (Json{{"ask_id", nullptr}, {"area_id", nullptr}, {"ask", nullptr}, {"events", Json::array()}}));
    EXPECT_EQ(b->asks[1].encode()["ask"], member);
    EXPECT_EQ(*recordsDecode<VondBriefing>(b->encode()), *b);

    Json bad = window;
    bad["asks"][1]["ask"] = {{"title", "no id"}};
    EXPECT_FALSE(recordsDecode<VondBriefing>(bad)) << "neither a task nor a member fails the window";
    bad = window;
    bad["asks"][0]["events"][0].erase("at");
    EXPECT_FALSE(recordsDecode<VondBriefing>(bad));

    // Any kind decodes; payloads are not tied to kinds.
    Json odd = {{"since", "s"}, {"until", "u"},
                {"asks", Json::array({Json{{"events", Json::array({event("note", "n"), event("turn", "t"),
                                                                   event("entry", "e")})}}})}};
    auto o = recordsDecode<VondBriefing>(odd);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->asks[0].events.size(), 3u);
}

TEST(BoardRecords, BriefingWordsInBothLanguages) {
    auto ev = [](Json j) { return *recordsDecode<VondBriefing::Event>(j); };
    Json t = task("a");
    t["who"] = Json::array({who("claude", "1")});
    const VondAsk withSession = *recordsDecode<VondAsk>(t);
    const VondAsk alone = *recordsDecode<VondAsk>(task("b"));
    const Who claude = Who::agent("claude"), agent = Who::agent("agent");

    Json entry = {{"entry_id", "e"}, {"kind", "decision"}, {"title", "Ship it"}, {"created_at", "x"}};
    auto request = [](const char* kind, const char* state, std::optional<std::string> q) {
        Json r = {{"request_id", "r"}, {"kind", kind}, {"state", state}};
        if (q) r["question"] = *q;
        return r;
    };
    struct Case {
        Json event;
        const VondAsk* ask;
        Who who;
        std::string en, zh;
    } cases[] = {
        {event("entry", "1", {{"entry", entry}}), &withSession, claude, "decided: Ship it", "决定：Ship it"},
        {event("entry", "1", {{"entry", recordsWith(entry, "kind", "outcome")}}), &alone, agent, "shared a result: Ship it",
         "提交结果：Ship it"},
        {event("entry", "1"), &withSession, claude, "has an update", "有新动态"},
        {event("request", "1", {{"request", request("approval", "waiting", "rm -rf")}}), &alone, agent,
         "asked for your approval", "请你批准一项操作"},
        {event("request", "1", {{"request", request("question", "waiting", "Which?")}}), &withSession, claude,
         "asked: Which?", "问你：Which?"},
        {event("request", "1", {{"request", request("question", "waiting", "")}}), &alone, agent, "asked: ", "问你："},
        {event("request", "1", {{"request", request("Approval", "waiting", std::nullopt)}}), &alone, agent,
         "asked you a question", "问了你一个问题"},
        {event("request", "1", {{"request", request("approval", "expired", std::nullopt)}}), &alone, agent,
         "request expired", "请求已过期"},
        {event("request", "1", {{"request", request("approval", "withdrawn", std::nullopt)}}), &alone, agent,
         "request withdrawn", "请求已撤回"},
        {event("request", "1", {{"request", request("approval", "answered", std::nullopt)}}), &withSession, Who::you(),
         "responded", "已答复"},
        {event("send", "1", {{"send", {{"send_id", "s"}, {"state", "taken"}}}}), &withSession, Who::you(),
         "The agent has picked it up", "Agent 已接手"},
        {event("subtask", "1", {{"subtask", {{"subtask_id", "s"}, {"state", "due"}, {"title", "Call"}}}}), &alone,
         Who::you(), "due: Call", "到期：Call"},
        {event("subtask", "1", {{"subtask", {{"subtask_id", "s"}, {"state", "due"}}}}), &alone, Who::you(), "due: ",
         "到期："},
        {event("turn", "1", {{"session", {{"session_id", "x"}, {"host", "codex"}}}}), &withSession, Who::agent("codex"),
         "finished a turn", "这一轮做完了"},
        {event("turn", "1"), &alone, agent, "finished a turn", "这一轮做完了"},
        {event("note", "1"), &alone, agent, "has an update", "有新动态"},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override language(zh);
        for (const auto& c : cases) {
            auto said = VondBriefWords::say(ev(c.event), *c.ask);
            EXPECT_EQ(said.who, c.who) << c.en;
            EXPECT_EQ(said.sentence, zh ? c.zh : c.en);
        }
    }
}

TEST(BoardRecords, EntryVerbsAndSendLabels) {
    struct Verb {
        const char* kind;
        std::optional<std::string> decidedBy;
        const char *en, *zh;
    } verbs[] = {
        {"outcome", {}, "shared a result: ", "提交结果："},  {"failed", {}, "reported a failure: ", "未能完成："},
        {"risk", {}, "flagged a risk: ", "提醒风险："},      {"decision", "user", "recorded your decision: ", "记下你的决定："},
        {"decision", "agent", "decided: ", "决定："},        {"decision", {}, "decided: ", "决定："},
        {"pivot", {}, "changed direction: ", "改了方向："}, {"finding", {}, "found: ", "发现："},
        {"situation", {}, "shared an update: ", "更新进展："}, {"idea", {}, "saved an idea: ", "记录想法："},
        {"Outcome", {}, "noted: ", "记录："},
    };
    const std::tuple<const char*, const char*, const char*> sends[] = {
        {"sent", "Message delivered", "消息已送达"},   {"taken", "The agent has picked it up", "Agent 已接手"},
        {"failed", "Message not delivered", "消息还没送达"}, {"withdrawn", "Withdrawn", "已撤回"},
        {"pending", "Sending", "送出中"},             {"queued", "Status unavailable", "状态待更新"},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override language(zh);
        for (const auto& v : verbs) {
            VondAskDetail::Entry e;
            e.kind = v.kind;
            e.decided_by = v.decidedBy;
            EXPECT_EQ(e.verb(), zh ? v.zh : v.en) << v.kind;
        }
        for (const auto& [state, en, zhText] : sends) {
            VondAskSend s;
            s.state = state;
            EXPECT_EQ(s.label(), zh ? zhText : en);
        }
    }
}

TEST(BoardRecords, TaskDetails) {
    Json entry = {{"entry_id", "e"}, {"kind", "risk"}, {"title", "T"}, {"created_at", "2026-12-15T00:00:00Z"},
                  {"status", "active"}, {"body", "text"}};
    auto e = recordsDecode<VondAskDetail::Entry>(entry);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->at, "2026-12-15T00:00:00Z");
    EXPECT_EQ(e->text, "text");
    EXPECT_EQ(e->truncated, std::nullopt) << "absent, not false";
    EXPECT_EQ(e->encode(), entry);
    Json renamed = recordsWithout(entry, "created_at");
    renamed["at"] = "2026-12-15T00:00:00Z";
    EXPECT_FALSE(recordsDecode<VondAskDetail::Entry>(renamed));
    Json textOnly = recordsWithout(entry, "body");
    textOnly["text"] = "words";
    EXPECT_EQ(recordsDecode<VondAskDetail::Entry>(textOnly)->text, std::nullopt);

    Json detail = {{"ask", task("a")}, {"subtasks", Json::array()}, {"entries", Json::array({entry})},
                   {"children", Json::array()}, {"ideas", Json::array()}, {"bookmarks", Json::array()}};
    ASSERT_TRUE(recordsDecode<VondAskDetail>(detail));
    EXPECT_EQ(recordsDecode<VondAskDetail>(detail)->encode(), detail);
    EXPECT_FALSE(recordsDecode<VondAskDetail>(recordsWithout(detail, "bookmarks")));
    EXPECT_FALSE(recordsDecode<VondAskDetail>(recordsWith(detail, "handoff", Json{{"summary", "s"}})));
    EXPECT_FALSE(recordsDecode<VondAskDetail>(recordsWith(detail, "handoff", nullptr))->handoff);
    EXPECT_TRUE(recordsDecode<VondAskDetail>(recordsWith(detail, "handoff", Json{{"summary", "s"}, {"at", "t"}}))->handoff);

    Json child = {{"ask_id", "c"}, {"title", "C"}, {"alerts", Json::array()}, {"group", "ended"},
                  {"who", Json::array()}, {"subtasks", {{"done", 1}, {"total", 2}}}};
    auto withChild = recordsWith(detail, "children", Json::array({child}));
    ASSERT_TRUE(recordsDecode<VondAskDetail>(withChild));
    EXPECT_EQ(recordsDecode<VondAskDetail>(withChild)->children[0].group, VondAsk::Group::ended);
    EXPECT_EQ(recordsDecode<VondAskDetail>(withChild)->encode(), withChild);
    child["group"] = "later";
    EXPECT_FALSE(recordsDecode<VondAskDetail>(recordsWith(detail, "children", Json::array({child}))));
}

TEST(BoardRecords, IdeasFindingsBookmarksAndFocus) {
    auto idea = recordsDecode<VondAskIdea>(Json{{"entry_id", "i"}, {"kind", "idea"}});
    ASSERT_TRUE(idea);
    EXPECT_FALSE(idea->resolution);
    auto resolved = recordsDecode<VondAskIdea>(Json{{"entry_id", "i"}, {"kind", "idea"}, {"resolution", Json::object()}});
    ASSERT_TRUE(resolved && resolved->resolution);
    EXPECT_FALSE(resolved->resolution->action || resolved->resolution->ask_id || resolved->resolution->at);
    EXPECT_EQ(resolved->encode()["resolution"], Json::object());
    EXPECT_FALSE(recordsDecode<VondAskIdea>(Json{{"entry_id", "i"}}));

    Json finding = {{"entry_id", "f"}, {"title", "t"}, {"summary", "s"}, {"suggestion", "g"}, {"by", Json::object()},
                    {"at", "x"}};
    EXPECT_TRUE(recordsDecode<VondAskFinding>(finding));
    EXPECT_FALSE(recordsDecode<VondAskFinding>(recordsWithout(finding, "suggestion")));

    Json bookmark = {{"entry_id", "b"}, {"excerpt_cipher", "AAEC+/=="}};
    EXPECT_EQ(recordsDecode<VondAskBookmark>(bookmark)->encode(), bookmark);

    auto focus = recordsDecode<VondAskFocus>(Json::object());
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->encode(), Json::object());
    EXPECT_FALSE(recordsDecode<VondAskFocus>(Json{{"ask_id", 3}}));
    Json list = {{"asks", Json::array()}, {"findings", Json::array()}, {"counts", {{"all", 0}, {"areas", Json::object()}, {"other", 0}}}};
    auto withFocus = recordsDecode<VondAsksList>(recordsWith(list, "focus", Json::object()));
    ASSERT_TRUE(withFocus);
    EXPECT_TRUE(withFocus->focus.has_value()) << "an empty focus is not no focus";
    EXPECT_FALSE(recordsDecode<VondAsksList>(list)->focus);
    EXPECT_FALSE(recordsDecode<VondAsksList>(recordsWith(list, "left", Json{{"session", {{"host", 1}}}})));
    EXPECT_FALSE(recordsDecode<VondAsksList>(recordsWith(list, "findings", Json::array({recordsWithout(finding, "at")}))));
}

TEST(BoardRecords, QuietRulesSendsAndSmallRecords) {
    auto q = recordsDecode<VondQuiet>(Json{{"asks", Json::array()}, {"rules", Json::array()}});
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->asks.empty() && q->rules.empty());
    EXPECT_FALSE(recordsDecode<VondQuiet>(Json{{"asks", Json::array()}}));
    Json rule = {{"rule_id", "r"}, {"match", {{"origin", "agent"}}}, {"created_at", "x"}};
    auto withRule = recordsDecode<VondQuiet>(Json{{"asks", Json::array()}, {"rules", Json::array({rule})}});
    ASSERT_TRUE(withRule);
    EXPECT_EQ(withRule->rules[0].match.cwd, std::nullopt);
    EXPECT_EQ(withRule->encode()["rules"][0], rule);

    EXPECT_FALSE(recordsDecode<VondAskSend>(Json{{"send_id", "s"}, {"state", "sent"}}));
    EXPECT_TRUE(recordsDecode<VondAskStop>(Json::object()));
    EXPECT_EQ(recordsDecode<VondAskStop>(Json::object())->encode(), Json::object());

    Json keep = {{"title", "Later"}, {"owner", {{"kind", "human"}}}, {"trigger", {{"kind", "k"}, {"label", "l"}}}};
    EXPECT_TRUE(recordsDecode<VondAskKeep>(keep));
    EXPECT_FALSE(recordsDecode<VondAskKeep>(recordsWithout(keep, "trigger")));
    Json enough = {{"entry_id", "e"}, {"by", Json::object()}, {"why", "done"}, {"keep", Json::array({recordsWithout(keep, "trigger")})}};
    EXPECT_FALSE(recordsDecode<VondAsk>(recordsWith(task("a"), "enough", enough)));

    EXPECT_TRUE(recordsDecode<VondAskRelative>(Json::object()));
    EXPECT_EQ(recordsDecode<VondAskRelative>(Json::object())->encode(), Json::object());
    EXPECT_FALSE(recordsDecode<VondAskIdeaCount>(Json{{"open", "2"}, {"findings", 0}}));
}

TEST(BoardRecords, SnapshotStrictAndLenientMembers) {
    auto least = recordsDecode<VondAsksSnapshot>(Json{{"version", 1}, {"at", 1.5e12}, {"status", "ok"}});
    ASSERT_TRUE(least);
    EXPECT_FALSE(least->asks || least->briefing || least->quiet || least->error || least->account_revision ||
                 least->account_scope || least->sends || least->needs_you);
    EXPECT_TRUE(least->details.empty());
    EXPECT_EQ(least->encode()["details"], Json::object()) << "details is always written";

    const Json base = snapshot({task("a"), task("b")});
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::function<bool(const std::optional<VondAsksSnapshot>&)> check;
    } cases[] = {
        {"asks as null", [](Json& j) { j["asks"] = nullptr; }, [](auto& s) { return s && !s->asks; }},
        {"one task with a bad group", [](Json& j) { j["asks"]["asks"][1]["group"] = "None"; }, [](auto& s) { return !s; }},
        {"a bad finding", [](Json& j) { j["asks"]["findings"] = Json::array({Json::object()}); }, [](auto& s) { return !s; }},
        {"bad counts", [](Json& j) { j["asks"]["counts"]["areas"] = {{"x", "1"}}; }, [](auto& s) { return !s; }},
        {"version as text", [](Json& j) { j["version"] = "1"; }, [](auto& s) { return !s; }},
        {"version 2", [](Json& j) { j["version"] = 2; }, [](auto& s) { return s && s->version == 2; }},
        {"fractional at", [](Json& j) { j["at"] = 1797292800000.5; }, [](auto& s) { return s && s->at == 1797292800000.5; }},
        {"at as text", [](Json& j) { j["at"] = "now"; }, [](auto& s) { return !s; }},
        {"no status", [](Json& j) { j.erase("status"); }, [](auto& s) { return !s; }},
        {"details as array", [](Json& j) { j["details"] = Json::array({1}); }, [](auto& s) { return s && s->details.empty(); }},
        {"details as text", [](Json& j) { j["details"] = "x"; }, [](auto& s) { return s && s->details.empty(); }},
        {"one bad detail",
         [](Json& j) {
             j["details"] = {{"a", boardsamples::detail("a")}, {"b", recordsWithout(boardsamples::detail("b"), "entries")}};
         },
         [](auto& s) { return s && s->details.size() == 1 && s->details.count("a"); }},
        {"a request without kind",
         [](Json& j) { j["needs_you"]["requests"].push_back(Json{{"request_id", "r9"}}); },
         [](auto& s) { return s && !s->needs_you && s->asks && s->briefing; }},
        {"a bad by_ask", [](Json& j) { j["needs_you"]["by_ask"] = Json::array({Json::object()}); },
         [](auto& s) { return s && !s->needs_you; }},
        {"error without message", [](Json& j) { j["error"] = {{"code", "bad_token"}}; }, [](auto& s) { return s && !s->error; }},
        {"one bad send", [](Json& j) { j["sends"].push_back(Json{{"send_id", "x"}}); }, [](auto& s) { return s && !s->sends; }},
        {"quiet without rules", [](Json& j) { j["quiet"].erase("rules"); }, [](auto& s) { return s && !s->quiet; }},
        {"a bad briefing", [](Json& j) { j["briefing"].erase("since"); }, [](auto& s) { return s && !s->briefing && s->asks; }},
        {"revision as number", [](Json& j) { j["account_revision"] = 7; },
         [](auto& s) { return s && !s->account_revision && s->account_scope; }},
        {"unknown members everywhere",
         [](Json& j) {
             j["future"] = {{"x", 1}};
             j["asks"]["extra"] = true;
             j["asks"]["asks"][0]["extra"] = Json::array();
             j["needs_you"]["extra"] = nullptr;
         },
         [](auto& s) { return s && s->asks && s->asks->asks.size() == 2 && s->needs_you; }},
        {"not an object", [](Json& j) { j = Json::array({1}); }, [](auto& s) { return !s; }},
    };
    ASSERT_TRUE(recordsDecode<VondAsksSnapshot>(base));
    for (const auto& c : cases) {
        Json j = base;
        c.change(j);
        EXPECT_TRUE(c.check(recordsDecode<VondAsksSnapshot>(j))) << c.what;
    }
    EXPECT_FALSE(VondAsksSnapshot::decode(std::string_view(R"({"version":1,"at":1,"status":"ok")")));
    EXPECT_TRUE(VondAsksSnapshot::decode(std::string_view(R"({"version":1,"at":1,"status":"ok"})")));
}

}  // namespace
}  // namespace mv
