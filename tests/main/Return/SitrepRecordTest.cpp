// The sitrep record: strict decoding, the display order, the anchor, the left session, the task title, and the
// words of each action in both languages.
#include <gtest/gtest.h>

#include "main/Return/VondSitrep.hpp"
#include "main/Sync/UILanguage.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
using mv::testkit::action;
using mv::testkit::Json;
using mv::testkit::sitrepJson;

namespace {

Json titled(const std::string& id, const std::string& title) {
    Json t = mv::boardsamples::task(id);
    t["title"] = title;
    return t;
}

Json withAsks(Json s) {
    s["asks"] = Json::array({
        {{"ask_id", "a1"}, {"events", Json::array()}},   // no task record: no title, even though a later entry has one
        {{"ask_id", "a1"}, {"events", Json::array()}, {"ask", titled("a1", "Later")}},
        {{"ask_id", "a2"},
         {"events", Json::array({{{"kind", "entry"}, {"id", "e1"}, {"at", "2026-12-15T10:00:00Z"},
                                  {"entry", {{"entry_id", "x"}, {"kind", "note"}, {"summary", ""}, {"title", "Titled"},
                                             {"created_at", "2026-12-15T10:00:00Z"}}}},
                                 {{"kind", "request"}, {"id", "e2"}, {"at", "2026-12-15T10:01:00Z"},
                                  {"request", {{"request_id", "r"}, {"kind", "question"}, {"state", "waiting"}, {"question", "Which one?"}}}},
                                 {{"kind", "subtask"}, {"id", "e3"}, {"at", "2026-12-15T10:02:00Z"},
                                  {"subtask", {{"subtask_id", "t"}, {"state", "open"}, {"title", "Step"}}}}})}},
        {{"ask_id", "a3"}, {"events", Json::array({{{"kind", "subtask"}, {"id", "e9"}, {"at", "2026-12-15T10:03:00Z"},
                                                     {"subtask", {{"subtask_id", "u"}, {"state", "open"}, {"title", "Other"}}}}})}},
    });
    return s;
}

}  // namespace

TEST(VondSitrep, DecodingFailsOnAnyMissingRequiredKeyOrWrongType) {
    Json good = sitrepJson("s1", 1797292800, Json::array({action("left", "2026-12-15T09:00:00Z")}));
    good["counts"] = {{"done", 1}, {"stopped", 0}, {"needs_you", 0}};
    ASSERT_TRUE(VondSitrep::decode(good));
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    std::vector<Case> cases;
    for (const char* key : mv::testkit::kSitrepRequired)
        cases.push_back({key, [key](Json& s) { s.erase(key); }});
    for (const char* key : {"from", "to"}) cases.push_back({key, [key](Json& s) { s["window"].erase(key); }});
    for (const char* key : {"kind", "at", "after"}) cases.push_back({key, [key](Json& s) { s["actions"][0].erase(key); }});
    for (const char* key : {"done", "stopped", "needs_you"}) cases.push_back({key, [key](Json& s) { s["counts"].erase(key); }});
    cases.push_back({"id a number", [](Json& s) { s["id"] = 7; }});
    cases.push_back({"sleep a text", [](Json& s) { s["sleep"] = "false"; }});
    cases.push_back({"untouched a fraction", [](Json& s) { s["untouched"] = 1.5; }});
    cases.push_back({"proposals null", [](Json& s) { s["proposals"] = nullptr; }});
    cases.push_back({"actions an object", [](Json& s) { s["actions"] = Json::object(); }});
    cases.push_back({"an action a text", [](Json& s) { s["actions"][0] = "left"; }});
    cases.push_back({"after holding a number", [](Json& s) { s["actions"][0]["after"] = Json::array({1}); }});
    cases.push_back({"redacted a text", [](Json& s) { s["actions"][0]["redacted"] = "yes"; }});
    cases.push_back({"session a text", [](Json& s) { s["actions"][0]["session"] = "claude:1"; }});
    cases.push_back({"window mode a number", [](Json& s) { s["window"]["mode"] = 1; }});
    cases.push_back({"away a list", [](Json& s) { s["away"] = Json::array(); }});
    cases.push_back({"counts_detail.stopped an object", [](Json& s) { s["counts_detail"] = {{"stopped", Json::object()}}; }});
    cases.push_back({"a stopped entry's reason a number", [](Json& s) { s["counts_detail"] = {{"stopped", Json::array({{{"reason", 3}}})}}; }});
    cases.push_back({"asks a text", [](Json& s) { s["asks"] = "none"; }});
    cases.push_back({"not an object", [](Json& s) { s = Json::array(); }});
    for (auto& c : cases) {
        Json s = good;
        c.damage(s);
        EXPECT_FALSE(VondSitrep::decode(s)) << c.name;
    }
    // Optional keys may be null or missing; unknown keys are ignored.
    Json loose = good;
    loose["away"] = nullptr;
    loose["actions"][0]["redacted"] = nullptr;
    loose["actions"][0]["session"] = nullptr;
    loose["extra"] = {{"x", 1}};
    auto s = VondSitrep::decode(loose);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->away);
    EXPECT_FALSE(s->actions[0].redacted.value_or(false));
}

TEST(VondSitrep, LargeAndOddInputDecodesWithinBounds) {
    // 10,000 actions, a text of 1 MB, and dates no calendar holds: all decode; times stay text.
    Json actions = Json::array();
    for (int i = 0; i < 10000; ++i) actions.push_back(action("message", "2026-12-15T09:00:00Z", {{"text", "n" + std::to_string(i)}}));
    actions.push_back(action("left", "99999-01-01T00:00:00Z", {{"text", std::string(1 << 20, 'x')}}));
    Json j = sitrepJson("big", 1797292800, actions);
    j["window"]["to"] = "0000-00-00T99:99:99Z";
    auto s = VondSitrep::decode(j);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->actions.size(), 10001u);
    auto ordered = s->orderedActions();
    EXPECT_EQ(ordered.front().kind, "left");
    EXPECT_EQ(ordered[1].text, std::optional<std::string>("n0"));
    EXPECT_EQ(ordered.back().text, std::optional<std::string>("n9999"));
    EXPECT_EQ(s->anchor()->kind, "left");
}

TEST(VondSitrep, OrderAnchorLeftSessionAndTitle) {
    Json j = withAsks(sitrepJson("s", 1797292800, Json::array({
        action("message", "2026-12-15T08:00:00Z", {{"text", "first"}}),
        action("left", "2026-12-15T09:00:00Z", {{"session", {{"mirror_key", "claude-code:abc"}}}, {"ask_id", "a1"}}),
        action("earlier", "2026-12-15T10:00:00Z"),
        action("idea", "2026-12-15T08:30:00Z"),
        action("answered", "2026-12-15T08:30:00Z"),
        action("left", "2026-12-15T07:00:00Z", {{"session", {{"mirror_key", "codex:zzz"}}}}),
    })));
    auto s = VondSitrep::decode(j);
    ASSERT_TRUE(s);
    std::vector<std::string> kinds;
    for (auto& a : s->orderedActions()) kinds.push_back(a.kind + "@" + a.at.substr(11, 5));
    EXPECT_EQ(kinds, (std::vector<std::string>{"earlier@10:00", "left@07:00", "left@09:00", "message@08:00", "idea@08:30",
                                                "answered@08:30"}));
    // The first "left" received, even though the later one has the earlier time.
    EXPECT_EQ(s->anchor()->at, "2026-12-15T09:00:00Z");
    EXPECT_EQ(s->leftSessionKey(), std::optional<std::string>("claude:abc"));
    EXPECT_EQ(s->askTitle(s->actions[1]), std::nullopt) << "the first matching entry has no task record";

    // No "left": the anchor is the first in display order; no left key.
    auto plain = VondSitrep::decode(sitrepJson("p", 1797292800, Json::array({action("message", "2026-12-15T09:00:00Z"),
                                                                            action("idea", "2026-12-15T08:00:00Z")})));
    EXPECT_EQ(plain->anchor()->kind, "idea");
    EXPECT_EQ(plain->leftSessionKey(), std::nullopt);
    auto none = VondSitrep::decode(sitrepJson("n", 1797292800));
    EXPECT_TRUE(none->orderedActions().empty());
    EXPECT_FALSE(none->anchor());
    EXPECT_FALSE(none->leftSessionKey());
    // An empty key on the first "left" gives none; a later "left" is not tried.
    auto empty = VondSitrep::decode(sitrepJson("e", 1797292800, Json::array({
        action("left", "2026-12-15T09:00:00Z", {{"session", {{"mirror_key", ""}}}}),
        action("left", "2026-12-15T09:01:00Z", {{"session", {{"mirror_key", "claude:x"}}}})})));
    EXPECT_FALSE(empty->leftSessionKey());
}

TEST(VondSitrep, WordsOfEachActionInBothLanguages) {
    struct Case {
        Json action;
        bool sleep;
        const char* en;
        const char* zh;
    };
    std::vector<Case> cases{
        {action("approved", "t", {{"redacted", true}, {"text", "rm -rf"}, {"option_id", "allow"}}), false, "This content was deleted", "这条内容已删除"},
        {action("message", "t", {{"text", "hello"}}), false, "You left a message “hello”", "你留言「hello」"},
        {action("left", "t", {{"text", ""}, {"ask_id", "a1"}}), true, "Where you left off", "走前那件事"},
        {action("left", "t", {{"ask_id", "plan"}}), true, "Before sleep, you were on “Plan”", "你睡前在「Plan」"},
        {action("left", "t", {{"ask_id", "plan"}}), false, "Before leaving, you were on “Plan”", "你出门前在「Plan」"},
        {action("left", "t", {{"text", "ship it"}}), true, "Before sleep, you said “ship it”", "你睡前说「ship it」"},
        {action("left", "t", {{"text", "ship it"}}), false, "Before leaving, you said “ship it”", "你出门前说「ship it」"},
        {action("left", "t"), false, "Where you left off", "走前那件事"},
        {action("approved", "t"), false, "You responded to a permission request", "你回应了授权请求"},
        {action("approved", "t", {{"option_id", "deny"}}), false, "You rejected", "你拒绝了"},
        {action("approved", "t", {{"option_id", "allow_always"}}), false, "You allowed", "你允许了"},
        {action("approved", "t", {{"option_id", "Allow"}}), false, "You responded to a permission request", "你回应了授权请求"},
        {action("answered", "t"), false, "You answered", "你答了"},
        {action("idea", "t"), false, "You noted an idea", "你记了灵感"},
        {action("new_task", "t"), false, "You started", "你安排了"},
        {action("earlier", "t"), false, "You previously arranged", "你之前安排的"},
        {action("default", "t"), false, "You didn’t answer", "你没答"},
        {action("wave", "t"), false, "Your action", "你的动作"},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override language(zh);
        for (auto& c : cases) {
            Json j = withAsks(sitrepJson("w", 1797292800, Json::array({c.action})));
            j["asks"].push_back({{"ask_id", "plan"}, {"events", Json::array()}, {"ask", titled("plan", "Plan")}});
            j["sleep"] = c.sleep;
            auto s = VondSitrep::decode(j);
            ASSERT_TRUE(s) << c.en;
            EXPECT_EQ(s->words(s->actions[0]), zh ? c.zh : c.en);
        }
    }
}

TEST(VondSitrep, EventLinesAndTheLead) {
    UILanguage::Override english(false);
    Json j = withAsks(sitrepJson("s", 1797292800, Json::array({
        action("left", "2026-12-15T09:00:00Z", {{"text", "go"}, {"after", Json::array({"e9", "e1", "e3", "e2", "missing"})}})})));
    auto s = VondSitrep::decode(j);
    ASSERT_TRUE(s);
    // The empty summary is chosen and dropped; the entries' order and their events' order decide, not "after".
    EXPECT_EQ(s->after(s->actions[0]), (std::vector<std::string>{"Which one?", "Step", "Other"}));
    EXPECT_EQ(s->lead(), "Before leaving, you said “go” — Other");
    {
        UILanguage::Override chinese(true);
        EXPECT_EQ(s->lead(), "你出门前说「go」——Other");
        EXPECT_EQ(VondSitrep::decode(sitrepJson("n", 1797292800))->lead(), "这段时间没有新的记录。");
    }
    EXPECT_EQ(VondSitrep::decode(sitrepJson("n", 1797292800))->lead(), "No new records in this window.");
}
