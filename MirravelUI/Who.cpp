#include "MirravelUI/Who.hpp"

#include <unordered_map>

#include "platform/base/Text.hpp"

namespace mv {

namespace {

std::string canonical(const std::string& id) {
    const std::string low = platform::base::Text::lowercase(id);
    if (low == "claude" || low == "claude-code") return "claude-code";
    if (low == "cursor" || low == "cursor-agent" || low == "cursor-cli") return "cursor";
    if (low == "gemini" || low == "gemini-cli") return "gemini";
    if (low == "copilot" || low == "github-copilot") return "copilot";
    if (low == "roo" || low == "roo-code") return "roo";
    if (low == "kilo" || low == "kilo-code") return "kilo";
    if (low == "qwen" || low == "qwen-code") return "qwen";
    if (low == "kimi" || low == "kimi-cli") return "kimi";
    if (low == "seed" || low == "doubao") return "seed";
    return low;
}

const std::unordered_map<std::string, std::string>& knownAgents() {
    static const std::unordered_map<std::string, std::string> table{
        {"claude-code", "Claude"}, {"codex", "Codex"},       {"cursor", "Cursor"},     {"gemini", "Gemini"},
        {"copilot", "Copilot"},    {"windsurf", "Windsurf"}, {"cline", "Cline"},       {"roo", "Roo"},
        {"kilo", "Kilo"},          {"kiro", "Kiro"},         {"trae", "Trae"},         {"qoder", "Qoder"},
        {"codebuddy", "CodeBuddy"}, {"opencode", "OpenCode"}, {"amp", "Amp"},          {"junie", "Junie"},
        {"goose", "Goose"},        {"devin", "Devin"},       {"qwen", "Qwen"},         {"grok", "Grok"},
        {"kimi", "Kimi"},          {"minimax", "MiniMax"},   {"seed", "Seed"},         {"deepseek", "DeepSeek"},
    };
    return table;
}

}  // namespace

std::string Who::name(MvLanguage lang) const {
    if (!m_id) return lang.pick("你", "You");
    const auto& table = knownAgents();
    auto it = table.find(canonical(*m_id));
    return it != table.end() ? it->second : *m_id;
}

}  // namespace mv
