#pragma once
// The companion's name and face on the away cover.
#include <map>
#include <optional>
#include <string>

namespace mv::ZuliCover {

// MIRRAVEL_COVER_NAME and MIRRAVEL_COVER_FACE for the given mode.
std::map<std::string, std::string> environment(const std::optional<std::string>& mode);

}  // namespace mv::ZuliCover
