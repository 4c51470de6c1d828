#pragma once
// Finds the script runtime and builds the environment of every child it runs, from nothing.
#include <map>
#include <optional>
#include <string>

namespace mv::NodeLocator {

// MIRRAVEL_NODE when it names an executable file, else the bundle's Contents/Helpers/node when executable.
std::optional<std::string> find();
// The child's whole environment for the runtime at `node`. Reads the process environment afresh.
std::map<std::string, std::string> environment(const std::string& node);

// The fixed search folders that follow the runtime's own folder on PATH.
inline constexpr const char* kSearchFolders[] = {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin",
                                                  "/bin",              "/usr/sbin",      "/sbin"};

}  // namespace mv::NodeLocator
