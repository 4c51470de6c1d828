#include "main/Shell/VondStatusMark.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv::VondStatusMark {

int running(const std::vector<Session>& sessions) {
    int n = 0;
    for (auto& s : sessions) n += s.state == "running";
    return n;
}

std::string hostLabel(const std::string& agent) {
    if (agent == "claude-code" || agent == "claude") return "Claude Code";
    if (agent == "codex") return "Codex";
    if (agent == "cursor") return "Cursor";
    if (agent.find_first_not_of(" \t\n\r") == std::string::npos) return "Agent";
    return agent;
}

std::optional<std::string> latestBeat(const std::vector<Session>& sessions, double nowMs) {
    const Session* best = nullptr;
    for (auto& s : sessions) {
        if (s.state != "waiting" && s.state != "stopped" && s.state != "ended") continue;
        if (!(nowMs - s.lastActiveMs < 600000)) continue;
        if (!best || s.lastActiveMs > best->lastActiveMs) best = &s;
    }
    if (!best) return std::nullopt;
    bool zh = UILanguage::isChinese();
    std::string tail = best->state == "waiting"   ? (zh ? " 刚问" : " just asked")
                       : best->state == "stopped" ? (zh ? " 刚停下" : " just stopped")
                                                  : (zh ? " 刚做完" : " just finished");
    return hostLabel(best->agent) + tail;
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
