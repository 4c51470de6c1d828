#include "main/Sessions/SessionSamples.hpp"

namespace mv::SessionSamples {

std::vector<FrontierSession> everyState(double nowMs, bool zh) {
    auto make = [&](const char* id, const char* agent, const char* state, const char* en, const char* cn, double agoMs) {
        FrontierSession s;
        s.id = id;
        s.agent = agent;
        s.state = state;
        s.title = zh ? cn : en;
        s.lastActiveMs = nowMs - agoMs;
        s.nativeId = std::string(id).substr(std::string(id).find(':') + 1);
        // Hosts that take typed input, so the wait picker and the drops have somewhere to send.
        s.surface = std::string(agent) == "claude-code" ? "desktop-code" : std::string(agent) == "cursor" ? "ide" : "desktop";
        if (s.surface == "desktop-code") s.appId = "app-" + s.nativeId;
        return s;
    };
    std::vector<FrontierSession> out;
    auto a = make("claude:a1", "claude-code", "running", "Fix the login redirect", "修好登录跳转", 20000);
    a.since = nowMs - 754000;
    a.currentStep = zh ? "正在跑测试" : "Running the test suite";
    a.cwd = "/Users/me/work/webapp";
    a.model = "opus";
    out.push_back(a);
    auto b = make("codex:b2", "codex", "waiting", "Migrate the billing tables", "迁移账单表", 60000);
    b.step = zh ? "等你确认迁移方案" : "Waiting for the migration plan";
    b.cwd = "/Users/me/work/billing";
    out.push_back(b);
    auto c = make("cursor:c3", "cursor", "stopped", "Tidy the settings page", "整理设置页", 240000);
    c.stop = FrontierStop{std::string("usage_limit"), nowMs + 3600000};
    c.cwd = "/Users/me/work/webapp";
    out.push_back(c);
    auto d = make("codex:d4", "codex", "ended", "Write the release notes", "写发布说明", 900000);
    d.evidence = FrontierEvidence{std::string("passed"), 3};
    d.cwd = "/Users/me/work/docs";
    out.push_back(d);
    auto e = make("claude:e5", "claude-code", "running", "Speed up the search index", "加快搜索索引", 5000);
    e.since = nowMs - 95000;
    e.currentStep = zh ? "正在读 index.ts" : "Reading index.ts";
    e.cwd = "/Users/me/work/search";
    out.insert(out.begin(), e);
    return out;
}

}  // namespace mv::SessionSamples
