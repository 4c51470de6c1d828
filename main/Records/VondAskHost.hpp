#pragma once
// Agent host ids as the board writes them: their display label, and session mirror keys ("host:session id")
// brought to one form so that "claude-code" and "claude" keys compare equal.
#include <optional>
#include <string>

namespace mv::VondAskHost {

// "Agent" for no host or a blank one; "Claude Code", "Codex", "Cursor" for the known ids (exact, untrimmed);
// any other host unchanged.
std::string label(const std::optional<std::string>& host);
// A host of exactly "claude-code" before the first colon becomes "claude"; everything else is kept.
std::string mirrorKey(const std::string& key);

}  // namespace mv::VondAskHost
