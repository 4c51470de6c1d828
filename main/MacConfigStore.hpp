#pragma once
// The shared Mac settings file run/mac-config.json. For now only this Mac's region.
#include <optional>
#include <string>

namespace mv::MacConfigStore {

// Two upper-case letters from MIRRAVEL_MAC_REGION when it is set and not empty (any other length: none,
// without falling back), else from the system locale's region when that is two characters.
std::optional<std::string> macRegion();

}  // namespace mv::MacConfigStore
