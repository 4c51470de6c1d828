#pragma once
// Validation of the stand-in desktop's world file, whole, before anything of it is used: a member of the wrong
// kind is refused with a message that names it ("apps[0].windows[1].frame.x must be a number"), so nothing
// malformed reaches the requests that read the world later.
#include <optional>
#include <string>

#include "platform/base/Json.hpp"

namespace platform::desktop {

// The first problem of a whole world, or none.
std::optional<std::string> checkWorld(const platform::base::Json& world);
// The first problem of one top-level member (test.set replaces members one by one), or none.
std::optional<std::string> checkWorldMember(const std::string& key, const platform::base::Json& value);
// One accessibility element and its subtree, at the given path.
std::optional<std::string> checkElement(const platform::base::Json& element, const std::string& path);

}  // namespace platform::desktop
