#include <gtest/gtest.h>

#include <unordered_set>

#include "MirravelUI/Question/RequestNote.hpp"
#include "MirravelUI/Question/RequestStatus.hpp"
#include "MirravelUI/State/StateKind.hpp"

using namespace mv;
using Stage = RequestStatus::Stage;

namespace {
RequestStatus st(Stage s, std::optional<std::string> agent = std::nullopt) { return RequestStatus(s, agent); }
}  // namespace

TEST(RequestStatus, WordingSymbolAndColoursByStage) {
    struct Case {
        RequestStatus status;
        const char* en;
        const char* zh;
        std::optional<std::string> symbol;
        const char* color;
        const char* ink;
        int ticks;
        bool delivered, hasResult, ended;
    };
    const Case cases[] = {
        {st(Stage::handing), "Sending", "发送中", std::nullopt, "mute", "ink2", 0, false, false, false},
        {st(Stage::answered), "Sent", "已发送", std::nullopt, "ink3", "ink2", 1, false, false, false},
        {st(Stage::delivered), "Read", "已读", std::nullopt, "ink", "ink", 2, true, false, false},
        {st(Stage::resulted), "Agent posted a result", "Agent 提交了结果", std::nullopt, "ink", "ink", 2, true, true,
         false},
        {st(Stage::resulted, "Codex"), "Codex posted a result", "Codex 提交了结果", std::nullopt, "ink", "ink", 2,
         true, true, false},
        {st(Stage::expired), "Request expired", "请求已过期", "clock.badge.xmark", "mute", "ink2", 0, false, false,
         true},
        {st(Stage::withdrawn), "Request withdrawn", "请求已撤回", "arrow.uturn.backward.circle", "mute", "ink2", 0,
         false, false, true},
        {st(Stage::makeStuck("Phone unreachable")), "Phone unreachable", "Phone unreachable",
         "exclamationmark.circle.fill", "risk", "risk", 0, false, false, false},
        {st(Stage::makeEnded("Agent crashed", true)), "Agent crashed", "Agent crashed", "exclamationmark.circle.fill",
         "risk", "risk", 0, false, false, true},
        {st(Stage::makeEnded("Closed", false)), "Closed", "Closed", "minus.circle", "mute", "ink2", 0, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(c.status.sentence(MvLanguage::en), c.en);
        EXPECT_EQ(c.status.sentence(MvLanguage::zh), c.zh);
        EXPECT_EQ(c.status.symbol(), c.symbol);
        EXPECT_EQ(c.status.color().name(), c.color);
        EXPECT_EQ(c.status.ink().name(), c.ink);
        EXPECT_EQ(c.status.ticks(), c.ticks);
        EXPECT_EQ(c.status.delivered(), c.delivered);
        EXPECT_EQ(c.status.hasResult(), c.hasResult);
        EXPECT_EQ(c.status.ended(), c.ended);
    }
}

TEST(RequestStatus, TogetherSpeaksForTheSlowestUnlessSomethingIsWrong) {
    struct Case {
        const char* name;
        std::vector<RequestStatus> in;
        std::optional<RequestStatus> out;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one", {st(Stage::delivered, "A")}, st(Stage::delivered, "A")},
        {"stuck wins", {st(Stage::answered, "A"), st(Stage::makeStuck("x"), "B")}, st(Stage::makeStuck("x"), "B")},
        {"first alarm wins",
         {st(Stage::makeEnded("e", true), "A"), st(Stage::makeStuck("s"), "B")},
         st(Stage::makeEnded("e", true), "A")},
        {"slowest live", {st(Stage::delivered), st(Stage::answered), st(Stage::handing, "H")}, st(Stage::handing, "H")},
        {"resulted and delivered", {st(Stage::resulted), st(Stage::delivered, "D")}, st(Stage::delivered, "D")},
        {"equals: earliest", {st(Stage::answered, "1"), st(Stage::answered, "2")}, st(Stage::answered, "1")},
        {"nothing live: first", {st(Stage::expired, "E"), st(Stage::withdrawn)}, st(Stage::expired, "E")},
        {"quiet ended yields to live", {st(Stage::makeEnded("q", false)), st(Stage::delivered, "D")},
         st(Stage::delivered, "D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestStatus::together(c.in), c.out);
    }
}

TEST(RequestStatus, FromPhaseAndRawValues) {
    EXPECT_EQ(RequestStatus::fromPhase(RequestPhase::waiting, "A"), std::nullopt);
    EXPECT_EQ(RequestStatus::fromPhase(RequestPhase::resulted, "A"), st(Stage::resulted, "A"));
    EXPECT_EQ(RequestStatus::fromPhase(RequestPhase::withdrawn), st(Stage::withdrawn));
    std::vector<std::string> raws;
    for (auto p : RequestPhase::allCases()) {
        raws.emplace_back(p.rawValue());
        EXPECT_EQ(RequestPhase::fromRaw(p.rawValue()), p);
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"waiting", "answered", "delivered", "resulted", "expired", "withdrawn"}));
    EXPECT_EQ(RequestPhase::fromRaw("Answered"), std::nullopt);
    EXPECT_EQ(RequestPhase::fromRaw(""), std::nullopt);
}

TEST(RequestStatus, ComparesAndHashesByContent) {
    EXPECT_NE(st(Stage::answered, "A"), st(Stage::answered, "B"));
    EXPECT_NE(st(Stage::makeEnded("x", true)), st(Stage::makeEnded("x", false)));
    std::unordered_set<RequestStatus> set{st(Stage::answered, "A"), st(Stage::answered, "A"), st(Stage::delivered)};
    EXPECT_EQ(set.size(), 2u);
    std::unordered_set<RequestAnswer> answers{RequestAnswer::makeApproved(), RequestAnswer::makeOption("a"),
                                              RequestAnswer::makeOption("a"), RequestAnswer::makeOption("b")};
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_NE(RequestAnswer::makeApproved(), RequestAnswer::makeRejected());
}

TEST(RequestNote, WordsSymbolsColoursAndRawValues) {
    EXPECT_EQ(RequestNote::fromRaw("newer_question"), RequestNote::newerQuestion);
    EXPECT_EQ(RequestNote::fromRaw("session_stopped"), RequestNote::sessionStopped);
    EXPECT_EQ(RequestNote::fromRaw("Newer_Question"), std::nullopt);
    EXPECT_EQ(RequestNote::fromRaw("stopped"), std::nullopt);
    ASSERT_EQ(RequestNote::allCases().size(), 2u);
    EXPECT_EQ(RequestNote::allCases()[0], RequestNote::newerQuestion);

    const RequestNote newer = RequestNote::newerQuestion, stopped = RequestNote::sessionStopped;
    EXPECT_EQ(newer.word(MvLanguage::en), "A newer question was asked");
    EXPECT_EQ(newer.word(MvLanguage::zh), "后来又问了新问题");
    EXPECT_EQ(newer.symbol(), "ellipsis.bubble");
    EXPECT_EQ(newer.color().name(), "mute");
    EXPECT_EQ(stopped.word(MvLanguage::en), "Session stopped");
    EXPECT_EQ(stopped.word(MvLanguage::zh), "会话已停止");
    EXPECT_EQ(stopped.symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(stopped.color().name(), "risk");
    EXPECT_EQ(stopped.word(MvLanguage::en), StateKind(StateKind::lost).word(MvLanguage::en));
}
