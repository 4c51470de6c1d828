#include <gtest/gtest.h>

#include "MirravelUI/Question/QuestionCardModel.hpp"

using namespace mv;
using Stage = RequestStatus::Stage;

namespace {
QuestionItem item(std::string id, QuestionItem::State state = QuestionItem::Open{}) {
    return QuestionItem{.id = std::move(id), .title = "t", .state = std::move(state)};
}
QuestionCardModel card(std::vector<QuestionItem> items) {
    return QuestionCardModel{.id = "c", .who = Who::agent("claude"), .session = "fix-login", .items = std::move(items)};
}
}  // namespace

TEST(QuestionCardModel, DerivedFlags) {
    const auto pick = QuestionChoice::option("a");
    struct Case {
        const char* name;
        std::vector<QuestionItem> items;
        bool isSet, anyOpen, anyWaiting;
    };
    const Case cases[] = {
        {"none", {}, false, false, false},
        {"one open", {item("a")}, false, true, true},
        {"two", {item("a"), item("b")}, true, true, true},
        {"sent alone", {item("a", QuestionItem::Sent{pick, QuestionReceipt::makeSending()})}, false, false, false},
        {"undelivered", {item("a", QuestionItem::Undelivered{pick, {}})}, false, false, true},
        {"holding", {item("a", QuestionItem::Holding{pick, 9})}, false, false, true},
        {"answered and ended", {item("a", QuestionItem::Answered{"y"}), item("b", QuestionItem::Ended{})}, true, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = card(c.items);
        EXPECT_EQ(m.isSet(), c.isSet);
        EXPECT_EQ(m.anyOpen(), c.anyOpen);
        EXPECT_EQ(m.anyWaiting(), c.anyWaiting);
    }
}

TEST(QuestionCardModel, HeaderTitleFallsBackToTheSession) {
    auto m = card({});
    EXPECT_EQ(m.headerTitle(), "fix-login");
    m.taskTitle = "Login bug";
    EXPECT_EQ(m.headerTitle(), "Login bug");
}

TEST(QuestionCardModel, StatusMergesAndNamesTheAgent) {
    EXPECT_EQ(card({}).status(MvLanguage::en), std::nullopt);
    EXPECT_EQ(card({item("a")}).status(MvLanguage::en), std::nullopt);

    const RequestStatus read(Stage::delivered), sent(Stage::answered);
    auto m = card({item("a", QuestionItem::Answered{"Yes", read}), item("b", QuestionItem::Ended{sent}), item("c")});
    EXPECT_EQ(m.status(MvLanguage::en), RequestStatus(Stage::answered, "Claude"));

    auto you = m;
    you.who = Who::you();
    EXPECT_EQ(you.status(MvLanguage::zh)->agent, "你");
    EXPECT_EQ(you.status(MvLanguage::en)->agent, "You");

    auto named = card({item("a", QuestionItem::Answered{"Yes", RequestStatus(Stage::resulted, "Codex")})});
    EXPECT_EQ(named.status(MvLanguage::en)->agent, "Codex");
    EXPECT_EQ(named.status(MvLanguage::en)->sentence(MvLanguage::en), "Codex posted a result");
}

TEST(QuestionCardModel, EqualityCoversAway) {
    auto a = card({item("a")});
    auto b = a;
    b.away = true;
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.away);
    EXPECT_EQ(QuestionMetrics::radius, 14);
    EXPECT_EQ(QuestionMetrics::block, 48);
    EXPECT_EQ(QuestionMetrics::other, 48);
    EXPECT_EQ(QuestionMetrics::gap, 8);
}
