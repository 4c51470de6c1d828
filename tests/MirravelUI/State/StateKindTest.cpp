#include "MirravelUI/State/StateKind.hpp"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(StateKind, EveryCaseHasItsWordsSymbolAndFlags) {
    struct Row {
        StateKind::Value kind;
        const char *raw, *en, *zh, *symbol;
        bool trouble, alert;
    };
    const Row table[] = {
        {StateKind::you, "you", "Needs you", "需要你", "hand.raised.circle.fill", false, false},
        {StateKind::run, "run", "In progress", "进行中", "circle.dashed", false, false},
        {StateKind::wait, "wait", "Waiting", "等待中", "hourglass.circle", false, false},
        {StateKind::pause, "pause", "No recent activity", "暂无动态", "clock", false, false},
        {StateKind::done, "done", "Done", "已完成", "checkmark.circle.fill", false, false},
        {StateKind::withdrawn, "withdrawn", "Withdrawn", "已撤回", "arrow.uturn.backward.circle", false, false},
        {StateKind::merged, "merged", "Merged", "已并入", "arrow.triangle.merge", false, false},
        {StateKind::enough, "enough", "Done for now", "先到这儿", "flag.checkered.circle.fill", false, false},
        {StateKind::fail, "fail", "Failed", "未能完成", "xmark.octagon.fill", true, false},
        {StateKind::risk, "risk", "At risk", "有风险", "exclamationmark.triangle.fill", true, false},
        {StateKind::lost, "lost", "Session stopped", "会话已停止", "exclamationmark.triangle.fill", true, true},
        {StateKind::unpicked, "unpicked", "Message not yet received", "留言待接收",
         "person.crop.circle.badge.questionmark", false, true},
    };
    ASSERT_EQ(StateKind::allCases().size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const auto& r = table[i];
        StateKind k = StateKind::allCases()[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(k, r.kind);  // allCases keeps the declared order
        EXPECT_EQ(k.rawValue(), r.raw);
        EXPECT_EQ(k.word(MvLanguage::en), r.en);
        EXPECT_EQ(k.word(MvLanguage::zh), r.zh);
        EXPECT_EQ(k.symbol(), r.symbol);
        EXPECT_EQ(k.isTrouble(), r.trouble);
        EXPECT_EQ(k.isAlert(), r.alert);
        EXPECT_EQ(StateKind::fromRawValue(r.raw), std::optional<StateKind>(k));
    }
}

TEST(StateKind, RawValuesMatchExactly) {
    for (const char* raw : {"Run", "RUN", " run", "running", "", "you "})
        EXPECT_FALSE(StateKind::fromRawValue(raw).has_value()) << raw;
}

}  // namespace
}  // namespace mv
