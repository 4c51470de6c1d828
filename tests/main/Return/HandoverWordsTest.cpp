// The companion's handover lines in both languages.
#include <gtest/gtest.h>

#include "main/Records/HandoverWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace W = mv::HandoverWords;

namespace {
std::string at(double t) { return "T" + std::to_string(int64_t(t)); }
ShiftRecord rec(std::optional<double> leftMinutes, std::optional<HandoverCounts> counts, std::optional<HandoverStop> stop = {}) {
    auto r = mv::testkit::shiftAt("r", 100000, leftMinutes);
    r.counts = counts;
    r.stop = stop;
    return r;
}
}  // namespace

TEST(HandoverWords, SpanOfAnAbsence) {
    struct Case {
        double seconds;
        const char* en;
        const char* zh;
    };
    std::vector<Case> cases{
        {0, "1 min", "1 分钟"},          {29, "1 min", "1 分钟"},          {-500, "1 min", "1 分钟"},
        {90, "2 min", "2 分钟"},         {3570, "1 hr", "1 小时"},          {3600, "1 hr", "1 小时"},
        {3660, "1 hr 1 min", "1 小时 1 分"}, {86340, "23 hr 59 min", "23 小时 59 分"}, {86400, "1 day", "1 天"},
        {90000, "1 day 1 hr", "1 天 1 小时"}, {172800, "2 days", "2 天"},  {176400, "2 days 1 hr", "2 天 1 小时"},
        {1e300, "11574074 days 1 hr", "11574074 天 1 小时"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(W::span(c.seconds, false), c.en) << c.seconds;
        EXPECT_EQ(W::span(c.seconds, true), c.zh) << c.seconds;
    }
}

TEST(HandoverWords, EveryLineInBothLanguages) {
    struct Case {
        const char* name;
        std::function<std::string()> line;
        const char* en;
        const char* zh;
    };
    auto limit = HandoverStop{"usage_limit", 5000};
    std::vector<Case> cases{
        {"takeover with a wake time ignores the count", [] { return W::takeover(3, 7200, at); }, "I've got it. I'll wake you at T7200.", "我来值班。T7200 叫你。"},
        {"takeover, nothing running", [] { return W::takeover(0, std::nullopt, at); }, "I've got it. I'll call you if anything comes up.", "我来值班，有事叫你。"},
        {"takeover, two running", [] { return W::takeover(2, std::nullopt, at); }, "I've got it. 2 running; I'll call you if anything comes up.", "我来值班。2 个在跑，有事叫你。"},
        {"away", [] { return W::away(7500); }, "Away 2 hr 5 min", "离开 2 小时 5 分"},
        {"needs you 1", [] { return W::needsYou(1); }, "1 needs you", "要你 1"},
        {"needs you 0", [] { return W::needsYou(0); }, "0 need you", "要你 0"},
        {"needs you unknown", [] { return W::needsYou(std::nullopt); }, "– need you", "要你 –"},
        {"head", [] { return W::head(rec(125, HandoverCounts{3, 0, 1})); }, "Away 2 hr 5 min · 3 done · 0 stopped · 1 needs you",
         "离开 2 小时 5 分 · 做完 3 · 停下 0 · 要你 1"},
        {"head without leftAt or counts", [] { return W::head(rec(std::nullopt, std::nullopt)); }, "– done · – stopped · – need you",
         "做完 – · 停下 – · 要你 –"},
        {"week once", [] { return W::week(1, 12, 2); }, "Away once this week · 12 done · 2 need you", "这周离开 1 次 · 做完 12 · 要你 2"},
        {"week three times", [] { return W::week(3, 12, 2); }, "Away 3 times this week · 12 done · 2 need you", "这周离开 3 次 · 做完 12 · 要你 2"},
        {"stop: usage limit with a time", [&] { return *W::stopReason(limit, at); }, "usage limit reached, back at T5000", "额度用完，T5000 恢复"},
        {"stop: signed out", [] { return *W::stopReason(HandoverStop{"auth", 1}, at); }, "signed out", "登录失效"},
        {"stop: network", [] { return *W::stopReason(HandoverStop{"network", {}}, at); }, "the network dropped", "断网了"},
        {"stop: host", [] { return *W::stopReason(HandoverStop{"host_crashed", {}}, at); }, "the app quit", "宿主 App 退出了"},
        {"signoff without counts", [] { return W::signoff(rec(5, std::nullopt), false, at); }, "Reading what happened while you were away…", "正在读这段时间的记录…"},
        {"signoff: 1 needs you and 2 stopped speaks of the request", [&] { return W::signoff(rec(5, HandoverCounts{0, 2, 1}, limit), false, at); },
         "1 needs you; I'm watching the rest.", "1 件需要你，其余的我看着。"},
        {"signoff: 3 need you", [] { return W::signoff(rec(5, HandoverCounts{0, 0, 3}), false, at); }, "3 need you; I'm watching the rest.", "3 件需要你，其余的我看着。"},
        {"signoff: the stop unshared carries its time", [&] { return W::signoff(rec(5, HandoverCounts{1, 1, 0}, limit), false, at); },
         "What stopped: usage limit reached, back at T5000.", "停下的那件：额度用完，T5000 恢复。"},
        {"signoff: the stop shared has no time", [&] { return W::signoff(rec(5, HandoverCounts{1, 1, 0}, limit), true, at); },
         "What stopped: usage limit reached.", "停下的那件：额度用完。"},
        {"signoff: 1 stopped, no reason", [] { return W::signoff(rec(5, HandoverCounts{0, 1, 0}), false, at); }, "1 stopped; I didn't see why.", "停下 1 件，原因没看到。"},
        {"signoff: 2 stopped, unknown reason", [] { return W::signoff(rec(5, HandoverCounts{0, 2, 0}, HandoverStop{"gone", {}}), false, at); },
         "2 stopped; I didn't see why.", "停下 2 件，原因没看到。"},
        {"signoff: done", [] { return W::signoff(rec(5, HandoverCounts{4, 0, 0}), false, at); }, "4 done; nothing needs you.", "做完 4 件，没有需要你的。"},
        {"signoff: quiet", [] { return W::signoff(rec(5, HandoverCounts{0, 0, 0}), false, at); }, "Nothing needs you. I kept watch.", "没有需要你的，我一直看着。"},
        {"stop detail beside a request", [&] { return *W::stoppedDetail(rec(5, HandoverCounts{0, 2, 1}, limit), at); },
         "What stopped: usage limit reached, back at T5000.", "停下的那件：额度用完，T5000 恢复。"},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override language(zh);
        for (auto& c : cases) EXPECT_EQ(c.line(), zh ? c.zh : c.en) << c.name;
    }
    EXPECT_FALSE(W::stopReason(HandoverStop{"other", 5}, at));
    EXPECT_FALSE(W::stopReason(HandoverStop{std::nullopt, 5}, at));
    EXPECT_FALSE(W::stopReason(std::nullopt, at));
    EXPECT_FALSE(W::stoppedDetail(rec(5, HandoverCounts{0, 2, 0}, limit), at)) << "only beside a request";
    EXPECT_FALSE(W::stoppedDetail(rec(5, HandoverCounts{0, 2, 1}, HandoverStop{"other", {}}), at));
}
