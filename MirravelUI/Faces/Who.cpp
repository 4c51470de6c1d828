#include "MirravelUI/Faces/Who.hpp"

#include <unordered_map>

#include "platform/base/Text.hpp"

namespace mv {

namespace {

std::string canonicalOf(const std::string& id) {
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

std::string Who::canonicalID(const std::string& id) { return canonicalOf(id); }
bool Who::isKnown(const std::string& canonical) { return knownAgents().count(canonical) > 0; }

std::string Who::monogram() const {
    if (!m_id) return "你";
    return platform::base::Text::graphemePrefix(name(MvLanguage::en), 2);
}

std::optional<std::string> Who::icon() const {
    auto id = characterID();
    if (!id) return std::nullopt;
    return "Agent-" + *id;
}

std::optional<std::string> Who::characterID() const {
    if (!m_id) return std::nullopt;
    std::string c = canonicalOf(*m_id);
    if (!isKnown(c)) return std::nullopt;
    return c;
}

std::string Who::name(MvLanguage lang) const {
    if (!m_id) return lang.pick("你", "You");
    const auto& table = knownAgents();
    auto it = table.find(canonicalOf(*m_id));
    return it != table.end() ? it->second : *m_id;
}

}  // namespace mv
