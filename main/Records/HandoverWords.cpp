#include "main/Records/HandoverWords.hpp"

#include <algorithm>
#include <cmath>

#include "MirravelUI/State/MvTime.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv::HandoverWords {

namespace {
const std::string kDash = "\u2013";
std::string n(int64_t v) { return std::to_string(v); }
std::string n(std::optional<int64_t> v) { return v ? std::to_string(*v) : kDash; }
const std::string& pick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }
std::optional<int64_t> field(const ShiftRecord& r, int64_t HandoverCounts::*f) {
    if (!r.counts) return std::nullopt;
    return (*r.counts).*f;
}
}  // namespace

std::string clock(double t) { return MvTime::clock(t, MvCalendar::current()); }

std::string takeover(int running, std::optional<double> wake, const Clock& time) {
    if (wake) {
        std::string t = time(*wake);
        return pick("我来值班。" + t + " 叫你。", "I've got it. I'll wake you at " + t + ".");
    }
    if (running < 1) return pick("我来值班，有事叫你。", "I've got it. I'll call you if anything comes up.");
    return pick("我来值班。" + n(int64_t(running)) + " 个在跑，有事叫你。",
                "I've got it. " + n(int64_t(running)) + " running; I'll call you if anything comes up.");
}

std::string span(double seconds, bool chinese) {
    double s = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // Far beyond any absence; keeps the arithmetic in range.
    s = std::min(s, 1e12);
    int64_t m = int64_t(std::llround(s / 60.0));
    if (m < 1) m = 1;
    if (m < 60) return n(m) + (chinese ? " 分钟" : " min");
    if (m < 1440) {
        int64_t h = m / 60, r = m % 60;
        if (r == 0) return n(h) + (chinese ? " 小时" : " hr");
        return chinese ? n(h) + " 小时 " + n(r) + " 分" : n(h) + " hr " + n(r) + " min";
    }
    int64_t d = m / 1440, h = (m % 1440) / 60;
    std::string days = chinese ? n(d) + " 天" : (m < 2880 ? std::string("1 day") : n(d) + " days");
    if (h == 0) return days;
    return days + " " + n(h) + (chinese ? " 小时" : " hr");
}

std::string away(double seconds) {
    bool zh = UILanguage::isChinese();
    return (zh ? "离开 " : "Away ") + span(seconds, zh);
}

std::string done(std::optional<int64_t> c) { return pick("做完 " + n(c), n(c) + " done"); }
std::string stopped(std::optional<int64_t> c) { return pick("停下 " + n(c), n(c) + " stopped"); }
std::string needsYou(std::optional<int64_t> c) {
    return pick("要你 " + n(c), c && *c == 1 ? std::string("1 needs you") : n(c) + " need you");
}

std::string head(const ShiftRecord& r) {
    std::string out;
    if (r.leftAt) out = away(std::max(0.0, r.returnedAt - *r.leftAt)) + " · ";
    return out + done(field(r, &HandoverCounts::done)) + " · " + stopped(field(r, &HandoverCounts::stopped)) + " · " +
           needsYou(field(r, &HandoverCounts::needsYou));
}

std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop, const Clock& time) {
    return stopReason(stop, time, UILanguage::isChinese());
}

std::optional<std::string> stopReason(const std::optional<HandoverStop>& stop, const Clock& time, bool zh) {
    auto p = [zh](std::string c, std::string e) { return zh ? c : e; };
    if (!stop || !stop->reason) return std::nullopt;
    const std::string& r = *stop->reason;
    if (r == "usage_limit") {
        if (stop->until) {
            std::string t = time(*stop->until);
            return p("额度用完，" + t + " 恢复", "usage limit reached, back at " + t);
        }
        return p("额度用完", "usage limit reached");
    }
    if (r == "auth") return p("登录失效", "signed out");
    if (r == "network") return p("断网了", "the network dropped");
    if (r == "host_crashed") return p("宿主 App 退出了", "the app quit");
    return std::nullopt;
}

std::string week(int64_t aways, int64_t doneCount, int64_t needs) {
    std::string first = pick("这周离开 " + n(aways) + " 次",
                             aways == 1 ? std::string("Away once this week") : "Away " + n(aways) + " times this week");
    return first + " · " + done(doneCount) + " · " + needsYou(needs);
}

std::string signoff(const ShiftRecord& r, bool shared, const Clock& time) {
    if (!r.counts) return pick("正在读这段时间的记录…", "Reading what happened while you were away…");
    const auto& c = *r.counts;
    if (c.needsYou >= 1)
        return pick(n(c.needsYou) + " 件需要你，其余的我看着。",
                    c.needsYou == 1 ? std::string("1 needs you; I'm watching the rest.")
                                    : n(c.needsYou) + " need you; I'm watching the rest.");
    if (c.stopped >= 1) {
        std::optional<HandoverStop> stop = r.stop;
        if (shared && stop) stop->until.reset();
        if (auto w = stopReason(stop, time)) return pick("停下的那件：" + *w + "。", "What stopped: " + *w + ".");
        return pick("停下 " + n(c.stopped) + " 件，原因没看到。",
                    c.stopped == 1 ? std::string("1 stopped; I didn't see why.")
                                   : n(c.stopped) + " stopped; I didn't see why.");
    }
    if (c.done >= 1) return pick("做完 " + n(c.done) + " 件，没有需要你的。", n(c.done) + " done; nothing needs you.");
    return pick("没有需要你的，我一直看着。", "Nothing needs you. I kept watch.");
}

std::optional<std::string> stoppedDetail(const ShiftRecord& r, const Clock& time) {
    if (!r.counts || r.counts->needsYou < 1 || r.counts->stopped < 1) return std::nullopt;
    auto w = stopReason(r.stop, time);
    if (!w) return std::nullopt;
    return pick("停下的那件：" + *w + "。", "What stopped: " + *w + ".");
}

}  // namespace mv::HandoverWords
