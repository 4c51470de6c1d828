#include "main/Shell/VondStatusMark.hpp"

#include "main/Records/VondAskHost.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv::VondStatusMark {

StateFn stateOf(const LocalSessionsModel& model) {
    return [&model](const FrontierSession& s) { return model.stateOf(s); };
}

int running(const std::vector<FrontierSession>& sessions, const StateFn& state) {
    int n = 0;
    for (auto& s : sessions) n += state(s) == "running";
    return n;
}

std::optional<std::string> latestBeat(const std::vector<FrontierSession>& sessions, const StateFn& state, double nowMs) {
    const FrontierSession* best = nullptr;
    for (auto& s : sessions) {
        auto word = state(s);
        if (word != "waiting" && word != "stopped" && word != "ended") continue;
        if (!(nowMs - s.lastActiveMs < 600000)) continue;
        if (!best || s.lastActiveMs > best->lastActiveMs) best = &s;
    }
    if (!best) return std::nullopt;
    bool zh = UILanguage::isChinese();
    auto word = state(*best);
    std::string tail = word == "waiting"   ? (zh ? " 刚问" : " just asked")
                       : word == "stopped" ? (zh ? " 刚停下" : " just stopped")
                                           : (zh ? " 刚做完" : " just finished");
    return VondAskHost::label(best->agent) + tail;
}

std::string hoverLine(int runningCount, std::optional<int> waiting, const std::optional<std::string>& beat,
                      const std::optional<std::string>& operation, const std::optional<std::string>& pending,
                      const std::optional<std::string>& problem) {
    bool zh = UILanguage::isChinese();
    std::vector<std::string> parts;
    if (runningCount > 0) parts.push_back(std::to_string(runningCount) + (zh ? " 件进行中" : " in progress"));
    if (!waiting) {
        parts.push_back(zh ? "状态待更新" : "Status unavailable");
    } else if (*waiting < 1) {
        if (runningCount <= 0) parts.push_back(zh ? "没有进行中的任务" : "Nothing in progress");
    } else if (*waiting == 1 && !zh) {
        parts.push_back("1 needs you");
    } else {
        parts.push_back(std::to_string(*waiting) + (zh ? " 件需要你" : " need you"));
    }
    // An empty text adds nothing, so the line never shows an empty part between two separators.
    for (auto* p : {&beat, &operation, &pending, &problem})
        if (*p && !(*p)->empty()) parts.push_back(**p);
    std::string line;
    for (auto& p : parts) line += (line.empty() ? "" : " · ") + p;
    return line;
}

}  // namespace mv::VondStatusMark
