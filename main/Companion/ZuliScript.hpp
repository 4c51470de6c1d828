#pragma once
// Which clips play: a motion's clip and the way back from where it ends to the hub, and the transitions from
// one hub to another (direct, else through one other hub in the order rest, work, doze).
#include <optional>
#include <string>
#include <vector>

#include "main/Companion/ZuliPackage.hpp"

namespace mv::ZuliScript {

// None when there is no way; empty when `from` is already the hub.
std::optional<std::vector<std::string>> path(const ZuliPackage& package, const std::string& from, ZuliHub to);
// None when the package has no clip for the motion.
std::optional<std::vector<std::string>> motion(const ZuliPackage& package, ZuliMotion motion, ZuliHub hub);

}  // namespace mv::ZuliScript
