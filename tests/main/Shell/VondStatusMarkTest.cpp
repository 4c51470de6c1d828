#include <gtest/gtest.h>

#include "main/Records/LocalSessionsModel.hpp"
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

TEST(VondStatusMark, RunningAndBeatFollowTheModelsStateWordsAndAStaleListCountsAsUnknown) {
    mv::UILanguage::Override en(false);
    mv::LocalSessionsModel model;
    double now = 1797292800000.0;
    model.now.set(now / 1000);
    mv::FrontierSnapshot snap{now, {}};
    snap.sessions = {{"a", "claude-code", "running", "", now - 1000, {}},
                     {"b", "gemini", "ended", "", now - 60000, {}},
                     {"c", "codex", "stopped", "", now - 60000, {}},
                     {"d", "cursor", "waiting", "", now - 600000, {}},
                     {"e", "cursor", "waiting", "", now - 599999, {}}};
    model.snapshot.set(snap);
    auto state = mv::VondStatusMark::stateOf(model);
    EXPECT_EQ(mv::VondStatusMark::running(model.sessions(), state), 1);
    EXPECT_EQ(mv::VondStatusMark::latestBeat(model.sessions(), state, now), "gemini just finished")
        << "a tie goes to the first in the list";
    snap.sessions.erase(snap.sessions.begin() + 1, snap.sessions.begin() + 3);
    model.snapshot.set(snap);
    EXPECT_EQ(mv::VondStatusMark::latestBeat(model.sessions(), state, now), "Cursor just asked")
        << "599,999 ms is recent, 600,000 ms is not";
    model.now.set((now + 120001) / 1000);
    EXPECT_EQ(mv::VondStatusMark::running(model.sessions(), state), 0) << "a stale list runs nothing";
    snap.sessions = {{"a", "claude-code", "running", "", now, {}}};
    model.snapshot.set(snap);
    EXPECT_FALSE(mv::VondStatusMark::latestBeat(model.sessions(), state, now)) << "and has no beat";
    model.snapshot.set(std::nullopt);
    EXPECT_EQ(mv::VondStatusMark::running({{"a", "codex", "running", "", now, {}}}, state), 0) << "no list at all";
}
