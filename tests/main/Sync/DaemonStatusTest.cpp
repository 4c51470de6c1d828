#include <gtest/gtest.h>

#include "main/Sync/DaemonStatus.hpp"
#include "main/Sync/PhoneLink.hpp"
#include "main/Sync/SkillsSync.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace {

using platform::base::Json;

Json base() { return {{"pid", 321}, {"relay", "on"}, {"paired", 2}, {"mirroring", true}, {"covered", false}}; }

Json with(Json j, const std::string& key, Json v) {
    j[key] = std::move(v);
    return j;
}
Json without(Json j, const std::string& key) {
    j.erase(key);
    return j;
}

TEST(DaemonStatus, Decoding) {
    struct Case { const char* name; Json json; bool decodes; };
    const std::vector<Case> cases = {
        {"required members only", base(), true},
        {"no pid", without(base(), "pid"), false},
        {"no relay", without(base(), "relay"), false},
        {"no paired", without(base(), "paired"), false},
        {"no mirroring", without(base(), "mirroring"), false},
        {"no covered", without(base(), "covered"), false},
        {"pid as text", with(base(), "pid", "321"), false},
        {"mirroring as number", with(base(), "mirroring", 1), false},
        {"user mode other than cover", with(base(), "userMode", {{"mode", "away"}, {"at", 1.0}}), true},
        {"user mode null", with(base(), "userMode", nullptr), true},
        {"user mode cover", with(base(), "userMode", {{"mode", "cover"}, {"at", 1700000000000.0}}), true},
        {"account without state", with(base(), "account", {{"devices", Json::array()}}), true},
        {"account device without current",
         with(base(), "account", {{"state", "joined"}, {"devices", {{{"kind", "vond"}, {"name", "Mac"}}}}}), true},
        {"complete account", with(base(), "account", {{"state", "joined"}, {"devices", {{{"kind", "vond"}, {"name", "Mac"}, {"current", true}}}}}), true},
        {"offline total without scope", with(base(), "needs_you_offline", {{"total", 3}}), true},
        {"offline complete", with(base(), "needs_you_offline", {{"total", 3}, {"scope", "acc"}}), true},
        {"mode without mode", with(base(), "mode", {{"since", "x"}}), true},
        {"mode next without at", with(base(), "mode", {{"mode", "wild"}, {"next", {{"mode", "build"}}}}), true},
        {"mode auto return incomplete",
         with(base(), "mode", {{"mode", "wild"}, {"auto_return", {{"id", "a"}, {"revision", "r"}}}}), true},
        {"full mode", with(base(), "mode", {{"mode", "sleep"}, {"wake_at", "2026-12-15T07:00:00Z"},
                                            {"next", {{"mode", "build"}, {"at", "t"}}},
                                            {"auto_return", {{"id", "a"}, {"revision", "r"}, {"previous_mode", "build"}}}}), true},
        {"unknown members ignored", with(base(), "livePage", {{"state", "ready"}}), true},
        {"not an object", Json::array({base()}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DaemonStatus::decode(c.json).has_value(), c.decodes);
    }
    auto s = DaemonStatus::fromBytes(platform::base::dump(
        with(with(base(), "mode", {{"mode", "wild"}, {"by", "agent"}, {"by_host", "codex"}}), "needs_you", 4)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pid, 321);
    EXPECT_EQ(s->mode->byHost, "codex");
    EXPECT_EQ(s->needs_you, 4);
    EXPECT_FALSE(DaemonStatus::fromBytes("{\"pid\": 1,"));
}

// A member the service writes in a shape this build does not know leaves the other members as they decoded.
TEST(DaemonStatus, OneBadMemberLeavesTheOthers) {
    const Json mode = {{"mode", "wild"}, {"by", "phone"}};
    const Json userMode = {{"mode", "cover"}, {"at", 1797292800000.0}};
    const Json account = {{"state", "joined"}, {"devices", {{{"kind", "vond"}, {"name", "Mac"}, {"current", true}}}}};
    const Json offline = {{"total", 3}, {"scope", "acc"}};
    const Json whole = with(with(with(with(base(), "mode", mode), "userMode", userMode), "account", account),
                            "needs_you_offline", offline);
    auto all = DaemonStatus::decode(whole);
    ASSERT_TRUE(all && all->mode && all->userMode && all->account && all->needs_you_offline);
    struct Case { const char* member; Json bad; };
    const std::vector<Case> cases = {
        {"mode", {{"mode", 7}}},
        {"mode", "wild"},
        {"userMode", {{"mode", "away"}, {"at", 1.0}}},
        {"account", {{"state", "joined"}, {"devices", {{{"kind", "vond"}}}}}},
        {"account", Json::array()},
        {"needs_you_offline", {{"total", "three"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.bad.dump());
        auto s = DaemonStatus::decode(with(whole, c.member, c.bad));
        ASSERT_TRUE(s);
        const std::string m = c.member;
        EXPECT_EQ(s->mode.has_value(), m != "mode");
        EXPECT_EQ(s->userMode.has_value(), m != "userMode");
        EXPECT_EQ(s->account.has_value(), m != "account");
        EXPECT_EQ(s->needs_you_offline.has_value(), m != "needs_you_offline");
        if (m != "mode") EXPECT_EQ(s->mode, all->mode);
        if (m != "userMode") EXPECT_EQ(s->userMode, all->userMode);
        if (m != "account") EXPECT_EQ(s->account, all->account);
        EXPECT_EQ(s->pid, 321);
    }
}

TEST(OldHelper, Parse) {
    const Json list = Json::array({
        {{"pid", 1}, {"host", "codex"}, {"startedAt", "2026-12-15T03:00:00.000Z"}},
        {{"pid", 50}, {"host", "vim"}, {"startedAt", "2026-12-15T03:00:00.000Z"}},
        {{"pid", 51}, {"host", "codex"}, {"startedAt", "2026-12-15T03:00:00Z"}},
        {{"pid", 52}, {"host", "cursor"}, {"startedAt", "2026-12-15T03:00:00.500Z"}, {"cwd", "/w"}},
        {{"pid", 53}, {"host", "claude-code"}, {"startedAt", "2026-12-15T03:00:01.000+00:00"}, {"cwd", 7}},
    });
    auto helpers = OldHelper::parse(&list);
    ASSERT_EQ(helpers.size(), 2u);
    EXPECT_EQ(helpers[0].pid, 52);
    EXPECT_EQ(helpers[0].cwd, "/w");
    EXPECT_DOUBLE_EQ(helpers[0].startedAt, 1797303600.5);
    EXPECT_EQ(helpers[1].pid, 53);
    EXPECT_EQ(helpers[1].cwd, std::nullopt);
    const Json one = list[3];
    EXPECT_TRUE(OldHelper::parse(&one).empty());
    EXPECT_TRUE(OldHelper::parse(nullptr).empty());
}

TEST(PhoneLink, Parse) {
    const Json phones = Json::array({
        {{"name", "no id"}},
        {{"id", "p1"}, {"name", ""}, {"pairedAt", 1000}, {"join", {{"id", "j"}, {"at", 2000}, {"seenAt", "x"}}}},
        {{"id", "p2"}, {"name", "Pixel"}, {"join", {{"id", "j"}}}},
    });
    auto links = PhoneLink::parse(&phones);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].name, std::nullopt);
    EXPECT_EQ(links[0].pairedAt, 1.0);
    ASSERT_TRUE(links[0].join);
    EXPECT_EQ(links[0].join->status, "failed") << "a join without a status reads as failed";
    EXPECT_EQ(links[0].join->seenAt, std::nullopt);
    EXPECT_EQ(links[1].join, std::nullopt);
    for (const Json& v : {Json::object(), Json("x"), Json(nullptr)}) EXPECT_TRUE(PhoneLink::parse(&v).empty()) << v.dump();
    // An element that is no object is skipped; the phones after it stay.
    const Json mixed = Json::array({1, {{"id", "a"}}, "b", {{"id", "c"}}});
    auto kept = PhoneLink::parse(&mixed);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "a");
    EXPECT_EQ(kept[1].id, "c");
}

TEST(SkillsSync, Parse) {
    EXPECT_EQ(SkillsSync::parse(nullptr), std::nullopt);
    const Json empty = Json::object();
    EXPECT_EQ(SkillsSync::parse(&empty), (SkillsSync{true, std::nullopt, std::nullopt, 0, 0}));
    const Json full = {{"enabled", false}, {"state", "ok"}, {"at", "2026-12-15T03:00:00.250Z"}, {"skills", 4}, {"conflicts", 1}};
    EXPECT_EQ(SkillsSync::parse(&full), (SkillsSync{false, "ok", 1797303600.25, 4, 1}));
}

}  // namespace
}  // namespace mv
