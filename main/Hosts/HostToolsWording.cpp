// The sentences the person reads for the setup script's codes. A code no table lists shows the script's own text.
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Text.hpp"

namespace mv {
namespace {

thread_local int t_wordingLanguage = -1;   // -1: none held

std::string tw(const std::string& zh, const std::string& en) { return WordingLanguage::chinese() ? zh : en; }

std::string fileName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string trimBlanksTabs(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string valueOr(const std::map<std::string, std::string>& m, const std::string& key, const std::string& fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}

}  // namespace

WordingLanguage::WordingLanguage(bool chinese) : m_previous(t_wordingLanguage) { t_wordingLanguage = chinese ? 1 : 0; }
WordingLanguage::~WordingLanguage() { t_wordingLanguage = m_previous; }
bool WordingLanguage::chinese() { return t_wordingLanguage < 0 ? UILanguage::isChinese() : t_wordingLanguage == 1; }

std::string HostToolsModel::pieceName(const std::string& id) {
    if (id == "mcp_server") return "MCP";
    if (id == "skill") return "Skill";
    if (id == "rules") return tw("规则", "Rules");
    if (id == "hook") return tw("来源钩子", "Source hook");
    return id;
}

std::string HostToolsModel::approvalsName(const std::string& agent) {
    return agent == "cursor" ? tw("审批扩展", "Approval extension") : tw("审批钩子", "Approval hook");
}

std::string HostToolsModel::describe(const Change& c) const {
    const std::string mark = c.action.starts_with("replace") ? tw("（更新）", " (update)") : "";
    const std::string remind_en = "A short reminder so the agent remembers your tasks in every chat: ";
    const std::string remind_zh = "一小段提醒，让 Agent 每次对话都记得你安排的事：";
    if (c.id == "mcp_server") {
        return tw("在配置里登记 Mirravel，Agent 由此记下你安排的事（技术上是一个 MCP 服务）；文件里其他内容不动",
                  "Registers Mirravel in the config so the agent can keep track of your tasks (technically an MCP "
                  "server); nothing else in the file changes") + mark;
    }
    if (c.id == "skill") {
        if (c.path.find("/.agents/skills/") != std::string::npos) {
            return tw("一份使用说明，告诉 Agent 什么时候、怎样记下和接着做你安排的事（Skill）。放在 ~/.agents/skills，几家共用一份",
                      "Instructions telling the agent when and how to keep track of your tasks (a skill); one shared "
                      "copy in ~/.agents/skills") + mark;
        }
        return tw("一份使用说明，告诉 Agent 什么时候、怎样记下和接着做你安排的事（Skill）",
                  "Instructions telling the agent when and how to keep track of your tasks (a skill)") + mark;
    }
    if (c.id == "rules") {
        if (host == "codex" && c.path.ends_with("AGENTS.override.md")) {
            return tw(remind_zh + "写在 AGENTS.override.md（Codex 实际读的是这个文件），只动 Mirravel 那一段",
                      remind_en + "in AGENTS.override.md (the file Codex actually reads); only Mirravel's part") + mark;
        }
        if (host == "codex") {
            return tw(remind_zh + "写在你的 AGENTS.md，只动 Mirravel 那一段",
                      remind_en + "in your AGENTS.md; only Mirravel's part") + mark;
        }
        if (host == "cursor") return tw(remind_zh + "一条单独文件的规则", remind_en + "a rule in a file of its own") + mark;
        return tw(remind_zh + "单独一个文件，CLAUDE.md 不动", remind_en + "a file of its own; CLAUDE.md is untouched") + mark;
    }
    if (c.id == "hook") {
        if (host == "cursor") {
            return tw("认出是哪个对话在接着做你安排的事：只对 Mirravel 自己的工具生效，给调用加一个一次性校验值；不批准、不拒绝任何操作（hook）",
                      "Tells which chat is working on your tasks: for Mirravel's own tools only, it adds a one-time "
                      "check value; it never allows or denies anything (a hook)") + mark;
        }
        return tw("认出是哪个会话在接着做你安排的事：只对 Mirravel 自己的工具生效，记下调用来自哪个会话；不批准、不拒绝任何操作（hook）",
                  "Tells which session is working on your tasks: for Mirravel's own tools only, it records which "
                  "session called; it never allows or denies anything (a hook)") + mark;
    }
    return c.summary.empty() ? c.action : c.summary;
}

std::optional<std::string> HostToolsModel::restartNote() const {
    if (notes.get().empty()) return std::nullopt;
    if (host == "cursor") {
        return tw("新开的 Agent 对话会用上；已经开着的对话要在 Cursor 设置的 MCP 一页里对 mirravel 点重新加载，或重启 Cursor。",
                  "New Agent chats pick it up; for chats already open, reload mirravel on the MCP page of Cursor's "
                  "settings, or restart Cursor.");
    }
    const std::string name = host == "codex" ? "Codex" : "Claude Code";
    return tw("已经开着的 " + name + " 会话重启后才会用上；Mirravel 不会替你开新会话。",
              name + " sessions already open pick it up after a restart; Mirravel doesn't open new ones for you.");
}

std::string HostToolsModel::describe(const Conflict& c) const {
    const std::string f = fileName(c.path);
    const bool existing = c.id == "existing_server" || c.id == "existing_rules" || c.id == "existing_skill";
    if (existing && c.edited) {
        return tw("你改过 Mirravel 写在这里的内容，Mirravel 不会覆盖。",
                  "You edited what Mirravel wrote here; Mirravel won't overwrite it.");
    }
    if (c.id == "existing_server") {
        return tw(f + " 里已经有一个叫 mirravel 的服务，不是 Mirravel 装的",
                  f + " already has a server named mirravel that Mirravel didn't install");
    }
    if (c.id == "existing_skill") {
        return tw("那里已经有一份不一样的 mirravel 使用说明（Skill）", "Different mirravel instructions (a skill) are already there");
    }
    if (c.id == "existing_rules") return tw(f + " 已经存在，不是 Mirravel 写的", f + " already exists and Mirravel didn't write it");
    if (c.id == "edited_config" || c.id == "edited_rules") {
        return tw("你改过 " + f + " 里 Mirravel 那一段，Mirravel 不会覆盖。",
                  "You edited Mirravel's part of " + f + "; Mirravel won't overwrite it.");
    }
    if (c.id == "unreadable_config" || c.id == "unreadable_hooks") {
        return tw(f + " 不是普通 JSON，Mirravel 不会改写它。修好这个文件后再检查一次。",
                  f + " isn't plain JSON, so Mirravel won't rewrite it. Fix the file, then check again.");
    }
    return c.message;
}

std::string HostToolsModel::keptReason(const std::string& reason) {
    if (reason == "edited after install") return tw("装好后被改过，留着没删", "edited after install, so it was kept");
    const std::string prefix = "still used by ";
    if (!reason.starts_with(prefix)) return reason;
    std::vector<std::string> names;
    std::string rest = reason.substr(prefix.size());
    size_t start = 0;
    while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        std::string part = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        part = trimBlanksTabs(part);
        if (!part.empty()) {
            if (part == "claude-code") part = "Claude Code";
            else if (part == "cursor") part = "Cursor";
            else if (part == "codex") part = "Codex";
            names.push_back(part);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    auto join = [&](const std::string& sep) {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i) out += (i ? sep : "") + names[i];
        return out;
    };
    return tw(join("、") + " 还在用，留着", prefix + join(", ") + ", so it was kept");
}

std::string HostToolsModel::checkName(const Check& c, const std::string& h) {
    const std::string& id = c.id;
    if (id == "config_registered") return tw(h + " 配置里已登记", "Registered in " + h + " config");
    if (id == "host_lists_server") {
        if (c.state == "not_run") {
            return tw(h + " 自己列出 Mirravel：没找到 " + h + " 的命令行，没检查",
                      h + " lists Mirravel: " + h + "'s command line not found, not checked");
        }
        return tw(h + " 自己能列出 Mirravel", h + " lists Mirravel");
    }
    if (id == "helper_lists_tools") return tw("能启动“记下你安排的事”", "Task tracking starts");
    if (id == "content_auth") {
        return c.state == "failed" ? tw("读不到你账号里的任务", "Can't reach your account's tasks")
                                   : tw("能读到你账号里的任务", "Can reach your account's tasks");
    }
    if (id == "skill_installed") return tw("使用说明已装好", "Instructions installed");
    if (id == "rules_installed") {
        if (c.state == "failed" && c.detail) return tw("提醒是旧版本", "The reminder is an older version");
        return tw("提醒已写入，每次对话都会读到", "Reminder in place for every chat");
    }
    if (id == "hook_installed") return tw("能认出是哪个会话在接着做你安排的事", "Can tell which session is working on your tasks");
    if (id == "skill_trigger") return tw("使用说明的测试结果", "How the instructions tested");
    if (id == "native_identity") {
        if (c.state == "ok") return tw("能认出调用来自哪个会话", "Recognizes which session called");
        if (c.state == "failed") {
            return tw("最近的调用没能对上会话，贡献会记为“未映射”",
                      "Recent calls weren't matched to a session; contributions show as unmapped");
        }
        return tw("会话识别：还没有会话调用过 Mirravel，下次调用时确认",
                  "Session matching: no session has called Mirravel yet; confirmed on the next call");
    }
    return id;
}

std::optional<std::string> HostToolsModel::checkDetail(const Check& c, const std::string& h) {
    if (c.id == "skill_trigger") {
        std::optional<std::string> sentence;
        if (auto it = c.eval.find("passed"); it != c.eval.end()) {
            const std::string p = it->second, t = valueOr(c.eval, "total", "?"), x = valueOr(c.eval, "false_positives", "?"),
                              v = valueOr(c.eval, "host_version", h), w = valueOr(c.eval, "date", "");
            sentence = tw("这版指引在 " + v + " 上评测（" + w + "）：" + p + "/" + t + " 例表现正确，不该用时误用 " + x +
                              "。这是测试环境的结果，不代表这台 Mac 上每次都会用上。",
                          "Evaluated on " + v + " (" + w + "): " + p + "/" + t + " cases right, misuses " + x +
                              ". A test result, not a promise for every session on this Mac.");
        }
        if (c.reason == "no_record") {
            sentence = tw("这版指引还没有评测记录。", "No eval recorded for this guidance yet.");
        } else if (c.reason == "guidance_changed" || c.reason == "not_evaluated_version") {
            sentence = tw("装的指引和最近评测的那一版不同，没有可参考的结果。",
                          "The installed guidance isn't the evaluated version; no result applies.");
        } else if (c.reason == "host_version_differs") {
            auto it = c.eval.find("this_host_version");
            const std::string u = it != c.eval.end() ? it->second : tw("读不到", "unreadable");
            sentence = sentence.value_or("") +
                       tw(" 这台 Mac 上的 " + h + " 版本不同（" + u + "），结果只作参考。",
                          " This Mac runs a different " + h + " version (" + u + "); the result is only a guide.");
        }
        return sentence;
    }
    if (c.id == "native_identity") return std::nullopt;
    if (c.id == "host_lists_server" && c.state == "not_run") {
        return tw("只装了桌面 App、没装 " + h + " 命令行时查不了这一项，不影响使用。",
                  "This can't be checked without " + h + "'s command line (only the desktop app is installed); it "
                  "doesn't affect use.");
    }
    if (c.state == "failed") {
        std::string text = advice(c.id, h);
        if (c.detail && !c.detail->empty()) text += tw("\n详情：", "\nDetails: ") + *c.detail;
        return text;
    }
    return std::nullopt;
}

std::string HostToolsModel::advice(const std::string& id, const std::string& h) {
    if (id == "config_registered") {
        return tw(h + " 的配置里没有 Mirravel，或者指向的不是这台 Mac 上的 Vond。点“修复…”重新写入。",
                  h + "'s config doesn't list Mirravel, or points somewhere other than this Vond. Click Repair… to "
                  "write it again.");
    }
    if (id == "host_lists_server") {
        return tw(h + " 自己没有列出 Mirravel。重开 " + h + " 后点“重新验证”；还不行就点“修复…”。",
                  h + " doesn't list Mirravel. Reopen " + h + " and click Verify Again; if it still fails, click "
                  "Repair….");
    }
    if (id == "helper_lists_tools") {
        return tw("Mirravel 的工具没能启动，或者不全。重开 Vond 后点“重新验证”。",
                  "Mirravel's tools didn't start or are incomplete. Reopen Vond, then click Verify Again.");
    }
    if (id == "content_auth") {
        return tw("这台 Mac 还没加入你的账号，或者暂时连不上 Mirravel。先用手机扫码把这台 Mac 加入账号，联网后再点“重新验证”。",
                  "This Mac hasn't joined your account yet, or can't reach Mirravel right now. Add this Mac from "
                  "your phone, then click Verify Again once online.");
    }
    return tw("点“修复…”重新写入。", "Click Repair… to write it again.");
}

}  // namespace mv
