#include <gtest/gtest.h>

#include "main/Sync/AccountState.hpp"
#include "main/Sync/PhoneLink.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace {

using platform::base::Json;
using SK = PhoneLink::Stage::Kind;

PhoneLink phone(std::optional<double> pairedAt, std::optional<PhoneLink::Join> join, std::optional<std::string> name = {}) {
    PhoneLink p;
    p.id = "p";
    p.name = std::move(name);
    p.pairedAt = pairedAt;
    p.join = std::move(join);
    return p;
}
PhoneLink::Join join(std::string status, double at, std::optional<double> seenAt = {}, std::optional<std::string> reason = {}) {
    return {"j", std::move(status), std::move(reason), at, seenAt};
}

TEST(PhoneLinkStage, TheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        PhoneLink link;
        PhoneLink::Stage stage;
    };
    const std::vector<Case> cases = {
        {"no join", phone(100, std::nullopt), PhoneLink::waitingForPhone},
        {"a join 10 s older than the pairing is an earlier one", phone(100, join("joining", 90)), PhoneLink::waitingForPhone},
        {"one 5 s older still counts", phone(100, join("joining", 95)), {SK::joining, std::nullopt}},
        {"failed with its reason", phone(100, join("failed", 100, std::nullopt, "expired")), PhoneLink::Stage::failed("expired")},
        {"failed without one", phone(std::nullopt, join("failed", 1)), PhoneLink::Stage::failed(std::nullopt)},
        {"another status without seenAt is confirming", phone(100, join("joined", 101)), {SK::confirming, std::nullopt}},
        {"and with it ready", phone(100, join("joined", 101, 102)), {SK::ready, std::nullopt}},
        {"joining wins over seenAt", phone(100, join("joining", 101, 102)), {SK::joining, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.link.stage(), c.stage);
    }
    // A join without a "status" key reads as failed.
    const Json phones = Json::array({{{"id", "a"}, {"join", {{"id", "j"}, {"at", 5000}, {"reason", "bad_request"}}}}});
    EXPECT_EQ(PhoneLink::parse(&phones).at(0).stage(), PhoneLink::Stage::failed("bad_request"));
}

TEST(PhoneLinkWords, HeadlinesDetailsAndTones) {
    UILanguage::Override en(false);
    const double now = 1797292800;
    const double week = PhoneLink::kStaleSeconds;
    struct Case {
        const char* name;
        PhoneLink link;
        std::optional<double> lastSeen;
        bool newest, macJoined, named;
        PhoneLink::Words words;
    };
    const std::string failedDetail = "The join code expired. Tap Try Again on the phone.";
    const std::vector<Case> cases = {
        {"paired, this Mac joined", phone(std::nullopt, std::nullopt), std::nullopt, false, true, false,
         {"Paired", std::nullopt, StatusTone::ok}},
        {"paired, this Mac not in an account", phone(std::nullopt, std::nullopt), std::nullopt, false, false, false,
         {"Paired; this Mac hasn't joined an account", std::nullopt, StatusTone::todo}},
        {"paired long ago, no join yet", phone(now - 3600, std::nullopt), std::nullopt, false, true, false,
         {"Waiting for the phone's join request", "Paired 1 hr. ago", StatusTone::attention}},
        {"joining, newest, named", phone(std::nullopt, join("joining", now), "Ada"), now - 10, true, true, true,
         {"Ada · Joining your account", "Last contact just now · Most recent", StatusTone::neutral}},
        {"confirming", phone(std::nullopt, join("ok", now)), std::nullopt, false, true, false,
         {"Joined; waiting for the phone to confirm", std::nullopt, StatusTone::attention}},
        {"ready, named without a name", phone(std::nullopt, join("ok", now, now), std::nullopt), std::nullopt, false, true, true,
         {"Connected", std::nullopt, StatusTone::ok}},
        {"failed", phone(std::nullopt, join("failed", now, std::nullopt, "EXPIRED_code")), std::nullopt, false, true, false,
         {"Couldn't join the account", failedDetail, StatusTone::attention}},
        {"last contact exactly a week ago is not stale", phone(std::nullopt, join("ok", now, now)), now - week, false, true, false,
         {"Connected", "Last contact 1 wk. ago", StatusTone::ok}},
        {"a second more is", phone(std::nullopt, join("ok", now, now)), now - week - 1, false, true, false,
         {"Not heard from in a while",
          "Last contact 1 wk. ago · Likely an old or reinstalled phone; remove it if it's no longer used", StatusTone::attention}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = PhoneLink::words(c.link, c.lastSeen, c.newest, c.macJoined, c.named, now);
        EXPECT_EQ(w.headline, c.words.headline);
        EXPECT_EQ(w.detail, c.words.detail);
        EXPECT_EQ(w.tone, c.words.tone);
    }
    UILanguage::Override zh(true);
    auto w = PhoneLink::words(phone(std::nullopt, join("failed", now, std::nullopt, "account_mismatch"), "手机"), std::nullopt,
                              false, true, true, now);
    EXPECT_EQ(w.headline, "手机 · 没能加入账号");
    EXPECT_EQ(w.detail, "加入后的账号和手机登录的不是同一个。在手机上点“重试”。");
}

TEST(PhoneLinkWords, FailedJoinSentences) {
    UILanguage::Override en(false);
    struct Case {
        std::optional<std::string> failure, next;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"bad_request", std::nullopt, "The phone's join request was incomplete."},
        {"bad_request", "Next.", "The phone's join request was incomplete. Next."},
        {"account_mismatch", "Next.", "The account joined isn't the one the phone is signed in to. Next."},
        {"Code Expired", std::nullopt, "The join code expired."},
        {"relay_down", "Next.", Failure::explain("relay_down", "Next.")},
        {std::nullopt, "Next.", Failure::explain(std::nullopt, "Next.")},
    };
    for (const auto& c : cases) EXPECT_EQ(PhoneLink::describe(c.failure, c.next), c.sentence) << c.failure.value_or("none");
    UILanguage::Override zh(true);
    EXPECT_EQ(PhoneLink::describe("expired", "再试。"), "加入码过期了。再试。");
}

TEST(AccountStateReading, LenientStrictAndTheDeadline) {
    const Json block = {{"state", "deleting"}, {"purgeAfter", "2026-12-20T09:30:00Z"},
                        {"devices", Json::array({{{"kind", "vond"}, {"name", "Mac"}}, 7, {{"name", "no kind"}},
                                                 {{"kind", "ios"}, {"name", "P"}, {"current", true}}})}};
    auto lenient = AccountState::readLenient(&block);
    ASSERT_TRUE(lenient && lenient->devices);
    EXPECT_EQ(*lenient->devices, (std::vector<AccountState::Device>{{"vond", "Mac", false}, {"ios", "P", true}}))
        << "a device without current is listed, not current; a bad element hides no other";
    EXPECT_FALSE(AccountState::decode(block)) << "strictly, every device is complete";
    // Whole seconds or a fraction: the same reader as everywhere.
    EXPECT_EQ(lenient->purgeDeadline(), 1797759000.0);
    AccountState fraction{"deleting", "2026-12-20T09:30:00.250Z", std::nullopt};
    EXPECT_EQ(fraction.purgeDeadline(), 1797759000.25);
    AccountState junk{"deleting", "soon", std::nullopt};
    EXPECT_FALSE(junk.purgeDeadline());
    platform::base::Env::Override tz("TZ", "UTC");
    {
        UILanguage::Override en(false, "US");
        const std::string d = AccountState::deadline(1797759000);
        EXPECT_NE(d.find("Dec"), std::string::npos) << d;
        EXPECT_NE(d.find("20"), std::string::npos) << d;
        EXPECT_NE(d.find("9:30"), std::string::npos) << d;
        EXPECT_EQ(d.find("2026"), std::string::npos) << d;
    }
    UILanguage::Override zh(true, "CN");
    const std::string d = AccountState::deadline(1797759000);
    EXPECT_NE(d.find("12月20日"), std::string::npos) << d;
    EXPECT_NE(d.find("9:30"), std::string::npos) << d;
}

}  // namespace
}  // namespace mv
