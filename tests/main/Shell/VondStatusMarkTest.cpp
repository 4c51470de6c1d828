#include <gtest/gtest.h>

#include "main/Shell/VondStatusMark.hpp"
#include "main/Sync/UILanguage.hpp"

using mv::VondStatusMark::hoverLine;

TEST(VondStatusMark, HoverLineTable) {
    mv::UILanguage::Override en(false);
    using S = std::optional<std::string>;
    struct Case {
        int running;
        std::optional<int> waiting;
        S beat, operation, pending, problem;
        const char* want;
    } cases[] = {
        {0, 0, {}, {}, {}, {}, "Nothing in progress"},
        {2, 0, {}, {}, {}, {}, "2 in progress"},
        {0, 1, {}, {}, {}, {}, "1 needs you"},
        {0, 4, {}, {}, {}, {}, "4 need you"},
        {3, std::nullopt, {}, {}, {}, {}, "3 in progress · Status unavailable"},
        {1, 2, S("Codex just asked"), S("Vond is typing in Codex"), S("1 waiting"), S("Permissions missing"),
         "1 in progress · 2 need you · Codex just asked · Vond is typing in Codex · 1 waiting · Permissions missing"},
        // Empty texts add no part, so no separator stands alone.
        {2, 0, S(""), S(""), S("1 waiting"), S(""), "2 in progress · 1 waiting"},
        {0, 0, S(""), {}, {}, S(""), "Nothing in progress"},
    };
    for (auto& c : cases)
        EXPECT_EQ(hoverLine(c.running, c.waiting, c.beat, c.operation, c.pending, c.problem), c.want) << c.want;
    mv::UILanguage::Override zh(true);
    EXPECT_EQ(hoverLine(0, 1, {}, {}, {}, {}), "1 件需要你");
    EXPECT_EQ(hoverLine(2, std::nullopt, {}, {}, {}, {}), "2 件进行中 · 状态待更新");
    EXPECT_EQ(hoverLine(0, 0, {}, {}, {}, {}), "没有进行中的任务");
}
