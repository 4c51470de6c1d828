#pragma once
// Small wordings the Settings pages share: a month and day, an agent app's name, a byte size.
#include <cstdint>
#include <string>

namespace mv::SettingsWording {

// "MM-dd" in the local time zone.
std::string monthDay(double unixSeconds);
// "claude" -> "Claude Code", "codex" -> "Codex", "cursor" -> "Cursor", any other id as it stands.
std::string appName(const std::string& id);
// A byte count as the file size wording gives it ("1.2 MB"), in decimal units.
std::string byteSize(int64_t bytes);

}  // namespace mv::SettingsWording
