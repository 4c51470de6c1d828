#pragma once
// What the away cover shows of the companion: the person's first name and her face, drawn once per mode as a
// PNG in the caches folder and reused while the file is there.
#include <map>
#include <optional>
#include <string>

namespace mv::ZuliCover {

// MIRRAVEL_COVER_NAME, and MIRRAVEL_COVER_FACE when the face could be drawn, for the given mode.
std::map<std::string, std::string> environment(const std::optional<std::string>& mode);
// The given name the name parser finds, else the first word, else the account name.
std::string firstName(const std::string& full, const std::string& account);
// "cover-zuli-<mode>.png" in <caches>/app.mirravel.vond (a mode other than build, wild or sleep draws build).
std::optional<std::string> facePath(const std::string& mode);
// The faces drawn in this process, by mode.
std::map<std::string, std::string>& rendered();

}  // namespace mv::ZuliCover
