#include <gtest/gtest.h>

#include <limits>

#include <unordered_set>

#include "MirravelUI/Question/QuestionItem.hpp"

using namespace mv;
using Reason = QuestionTrouble::Reason;

namespace {
QuestionItem bare() {
    return QuestionItem{.id = "q1", .title = "Pick one", .context = std::nullopt, .consequence = std::nullopt,
                        .recommended = std::nullopt, .faceVerifiedUntil = std::nullopt};
}
}  // namespace

TEST(QuestionItem, BareItemTakesTheDefaults) {
    const auto item = bare();
    EXPECT_EQ(item.kind, QuestionItem::Kind::choice);
    EXPECT_FALSE(item.isApproval());
    EXPECT_TRUE(item.options.empty());
    EXPECT_FALSE(item.multiple);
    EXPECT_FALSE(item.allowsText);
    EXPECT_TRUE(item.isOpen());
    EXPECT_EQ(item.needed, QuestionNeed::now);
    EXPECT_EQ(item.after, std::nullopt);
    EXPECT_FALSE(item.opensFullRequest);
    EXPECT_EQ(item.defaultOption(), std::nullopt);
}

TEST(QuestionItem, DefaultOptionPrefersATimedDefaultThatNamesAnOption) {
    struct Case {
        const char* name;
        std::optional<QuestionAfter> after;
        std::optional<std::string> recommended;
        bool flagB;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"after names b, recommended a", QuestionAfter{5, "b"}, "a", false, "b"},
        {"after names nothing", QuestionAfter{5, "zz"}, "a", false, "a"},
        {"nothing at all", std::nullopt, std::nullopt, false, std::nullopt},
        {"flag only", std::nullopt, std::nullopt, true, "b"},
        {"recommended names nothing, flag", std::nullopt, "zz", true, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = bare();
        item.options = {{"a", "A"}, {"b", "B", c.flagB}};
        item.after = c.after;
        item.recommended = c.recommended;
        EXPECT_EQ(item.defaultOption(), c.expected);
        if (c.expected) EXPECT_EQ(item.orderedOptions().front().id, *c.expected);
    }
}

TEST(QuestionItem, DefaultWordsInBothLanguages) {
    EXPECT_EQ(QuestionDefault::words(std::nullopt, MvLanguage::en), "Taken if you don't answer");
    EXPECT_EQ(QuestionDefault::words(std::nullopt, MvLanguage::zh), "不答就这样");
    // The option id never shows, even when it names no option.
    EXPECT_EQ(QuestionDefault::words(QuestionAfter{15, "nope"}, MvLanguage::en), "Taken in 15 min if you don't answer");
    EXPECT_EQ(QuestionDefault::words(QuestionAfter{15, "nope"}, MvLanguage::zh), "15 分钟不答就这样");
    EXPECT_EQ(QuestionDefault::words(QuestionAfter{1000, "a"}, MvLanguage::en), "Taken in 1000 min if you don't answer");
    // Minutes no agent means are worded within reason, never "-3 min" or "0 min".
    struct Case {
        int minutes;
        const char* en;
        const char* zh;
    } cases[] = {{0, "Taken in 1 min if you don't answer", "1 分钟不答就这样"},
                 {-3, "Taken in 1 min if you don't answer", "1 分钟不答就这样"},
                 {std::numeric_limits<int>::min(), "Taken in 1 min if you don't answer", "1 分钟不答就这样"},
                 {10080, "Taken in 10080 min if you don't answer", "10080 分钟不答就这样"},
                 {std::numeric_limits<int>::max(), "Taken in 10080 min if you don't answer", "10080 分钟不答就这样"}};
    for (const auto& c : cases) {
        EXPECT_EQ(QuestionDefault::words(QuestionAfter{c.minutes, "a"}, MvLanguage::en), c.en) << c.minutes;
        EXPECT_EQ(QuestionDefault::words(QuestionAfter{c.minutes, "a"}, MvLanguage::zh), c.zh) << c.minutes;
    }
}

TEST(QuestionItem, ReceiptWords) {
    struct Case { QuestionReceipt r; const char* en; const char* zh; };
    const Case cases[] = {
        {QuestionReceipt::makeSending(), "Sending", "发送中"},
        {QuestionReceipt::makeReceived(10), "Delivered", "已送达"},
        {QuestionReceipt::makeDelivered(20), "Read", "已读取"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.r.spoken(MvLanguage::en), c.en);
        EXPECT_EQ(c.r.spoken(MvLanguage::zh), c.zh);
    }
}

TEST(QuestionItem, TroubleSentences) {
    using R = QuestionRecovery;
    struct Case {
        QuestionTrouble trouble;
        const char* en;
        const char* zh;
    };
    const std::vector<R> noChange{R::resend, R::drop};
    const Case cases[] = {
        {{Reason::timeout, "Studio", false}, "Not delivered: Studio did not respond. You can send it again, or change it now.",
         "没送到：Studio 一直没有回应。可以重发，也可以现在改。"},
        {{Reason::timeout, std::nullopt, true}, "Not delivered: Mac did not respond. It will try again, or change it now.",
         "没送到：Mac 一直没有回应。会再试一次，也可以现在改。"},
        {{Reason::macOffline, "", false, noChange},
         "Not delivered: Mac is offline. You can send it again when the Mac is back.",
         "没送到：Mac 离线。Mac 上线后可以重发。"},
        {{Reason::macOffline, "Mini", true}, "Not delivered: Mini is offline. It will send again when the Mac is back, or change it now.",
         "没送到：Mini 离线。Mac 上线后会自动再发，也可以现在改。"},
        {{Reason::phoneOffline, "Studio", false},
         "Not delivered: this phone has no connection. You can send it again once it is online, or change it now.",
         "没送到：这台手机没有网络。连上网后可以重发，也可以现在改。"},
        {{Reason::phoneOffline, std::nullopt, true, {}},
         "Not delivered: this phone has no connection. It will send again once it is online.",
         "没送到：这台手机没有网络。连上网后会自动再发。"},
        {{Reason::makeRefused("the agent said no"), "Studio", true, noChange}, "Not delivered: the agent said no",
         "没送到：the agent said no"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.trouble.sentence(MvLanguage::en), c.en);
        EXPECT_EQ(c.trouble.sentence(MvLanguage::zh), c.zh);
    }
    EXPECT_EQ(QuestionTrouble{}.actions, (std::vector<R>{R::resend, R::changeAnswer, R::drop}));
}

TEST(QuestionItem, ChoiceWrittenCountsOnlyWithoutOptions) {
    QuestionChoice both{{"a"}, "also this"};
    EXPECT_EQ(both.written(), std::nullopt);
    EXPECT_EQ(QuestionChoice::words("mine").written(), "mine");
    EXPECT_EQ(QuestionChoice::option("a"), (QuestionChoice{{"a"}, std::nullopt}));
    EXPECT_EQ(QuestionChoice::option("a").written(), std::nullopt);
}

TEST(QuestionItem, StatusOnlyForAnsweredAndEnded) {
    const RequestStatus read(RequestStatus::Stage::delivered, "Codex");
    const QuestionItem::State states[] = {
        QuestionItem::Open{},
        QuestionItem::Holding{QuestionChoice::option("a"), 100},
        QuestionItem::Sent{QuestionChoice::option("a"), QuestionReceipt::makeSending()},
        QuestionItem::Undelivered{QuestionChoice::option("a"), QuestionTrouble{}},
        QuestionItem::Ended{std::nullopt, "note"},
    };
    for (const auto& s : states) {
        auto item = bare();
        item.state = s;
        EXPECT_EQ(item.status(), std::nullopt) << s.index();
    }
    auto item = bare();
    item.state = QuestionItem::Answered{"Yes", read, std::nullopt, false, true};
    EXPECT_EQ(item.status(), read);
    item.state = QuestionItem::Ended{read, std::nullopt};
    EXPECT_EQ(item.status(), read);
}

TEST(QuestionItem, NeedRawValues) {
    EXPECT_EQ(QuestionNeed::fromRaw("now"), QuestionNeed::now);
    EXPECT_EQ(QuestionNeed::fromRaw("later"), QuestionNeed::later);
    for (const char* raw : {"", "Now", "LATER", "soon"}) EXPECT_EQ(QuestionNeed::fromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(QuestionNeed(QuestionNeed::later).rawValue(), "later");
}

TEST(QuestionItem, EqualityAndHashCoverEveryField) {
    auto a = bare();
    auto b = a;
    b.opensFullRequest = true;
    EXPECT_NE(a, b);
    b = a;
    b.faceVerifiedUntil = 5;
    EXPECT_NE(a, b);
    // Options are values of all three fields, not identities.
    EXPECT_NE((QuestionOption{"a", "A"}), (QuestionOption{"a", "Other"}));
    std::unordered_set<QuestionItem> set{a, a, b};
    EXPECT_EQ(set.size(), 2u);
    // A copy never follows its source.
    auto c = a;
    a.title = "changed";
    EXPECT_EQ(c.title, "Pick one");
}
