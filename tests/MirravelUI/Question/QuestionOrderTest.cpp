#include <gtest/gtest.h>

#include "MirravelUI/Question/QuestionOrder.hpp"
#include "MirravelUI/Question/QuestionPhase.hpp"

using namespace mv;

namespace {
std::vector<std::string> ids(const std::vector<QuestionOption>& options) {
    std::vector<std::string> out;
    for (const auto& o : options) out.push_back(o.id);
    return out;
}
std::vector<std::string> ids(const std::vector<QuestionItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}
QuestionItem item(std::string id, QuestionNeed need) {
    return QuestionItem{.id = std::move(id), .title = "t", .needed = need};
}
}  // namespace

TEST(QuestionOrder, OptionsPutTheRecommendedFirst) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<QuestionOption> options;
        std::optional<std::string> recommended;
        std::optional<std::string> lead;
        V order;
    };
    const Case cases[] = {
        {"named c", {{"a", "A"}, {"b", "B"}, {"c", "C"}}, "c", "c", {"c", "a", "b"}},
        {"flagged b", {{"a", "A"}, {"b", "B", true}, {"c", "C"}}, std::nullopt, "b", {"b", "a", "c"}},
        {"named nothing", {{"a", "A"}, {"b", "B"}, {"c", "C"}}, "zz", std::nullopt, {"a", "b", "c"}},
        {"duplicate lead dropped", {{"a", "A"}, {"b", "B", true}, {"c", "C"}, {"b", "B2"}}, std::nullopt, "b",
         {"b", "a", "c"}},
        {"named beats flagged", {{"a", "A", true}, {"b", "B"}}, "b", "b", {"b", "a"}},
        {"empty", {}, "a", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuestionOrder::recommendedID(c.options, c.recommended), c.lead);
        EXPECT_EQ(ids(QuestionOrder::options(c.options, c.recommended)), c.order);
    }
    // The first of two same-id options leads, label and all.
    auto dup = QuestionOrder::options({{"a", "A"}, {"b", "first", true}, {"b", "second"}}, std::nullopt);
    EXPECT_EQ(dup.front().label, "first");
}

TEST(QuestionOrder, ItemsNeededNowComeFirstInAStableSplit) {
    using N = QuestionNeed;
    EXPECT_EQ(ids(QuestionOrder::items({item("X", N::later), item("Y", N::now), item("Z", N::later), item("W", N::now)})),
              (std::vector<std::string>{"Y", "W", "X", "Z"}));
    EXPECT_EQ(ids(QuestionOrder::items({item("X", N::later), item("Z", N::later)})),
              (std::vector<std::string>{"X", "Z"}));
    EXPECT_TRUE(QuestionOrder::items({}).empty());
    ASSERT_EQ(QuestionOrder::approval.size(), 2u);
    EXPECT_EQ(QuestionOrder::approval[0], QuestionOrder::ApprovalBlock::approve);
    EXPECT_EQ(QuestionOrder::approval[1], QuestionOrder::ApprovalBlock::reject);
}

TEST(QuestionPhase, FollowsTheState) {
    const auto pick = QuestionChoice::option("a");
    struct Case {
        const char* name;
        QuestionItem::State state;
        QuestionPhase phase;
    };
    const Case cases[] = {
        {"open", QuestionItem::Open{}, QuestionPhase::Open{}},
        {"holding", QuestionItem::Holding{pick, 42}, QuestionPhase::Holding{pick, 42}},
        {"sent", QuestionItem::Sent{pick, QuestionReceipt::makeSending()}, QuestionPhase::Frozen{pick}},
        {"undelivered", QuestionItem::Undelivered{pick, QuestionTrouble{}}, QuestionPhase::Frozen{pick}},
        {"answered", QuestionItem::Answered{"Yes"}, QuestionPhase::Open{}},
        {"ended", QuestionItem::Ended{}, QuestionPhase::Open{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionPhase phase(c.state);
        EXPECT_EQ(phase, c.phase);
        const bool carriesChoice = !std::holds_alternative<QuestionPhase::Open>(c.phase.value);
        EXPECT_EQ(phase.choice(), carriesChoice ? std::optional<QuestionChoice>(pick) : std::nullopt);
    }
    EXPECT_NE(QuestionPhase(QuestionPhase::Holding{pick, 1}), QuestionPhase(QuestionPhase::Holding{pick, 2}));
}
