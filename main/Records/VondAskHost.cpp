#include "main/Records/VondAskHost.hpp"

#include "platform/base/Text.hpp"

namespace mv::VondAskHost {

std::string label(const std::optional<std::string>& host) {
    if (!host || platform::base::Text::trim(*host).empty()) return "Agent";
    if (*host == "claude-code" || *host == "claude") return "Claude Code";
    if (*host == "codex") return "Codex";
    if (*host == "cursor") return "Cursor";
    return *host;
}

std::string mirrorKey(const std::string& key) {
    const size_t colon = key.find(':');
    if (colon == std::string::npos) return key;
    if (key.compare(0, colon, "claude-code") != 0) return key;
    return "claude" + key.substr(colon);
}

}  // namespace mv::VondAskHost
