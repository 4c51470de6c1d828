#include "main/Companion/ZuliCover.hpp"

#include <sstream>

#include "main/Companion/ZuliFaceForExport.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Identity.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Text.hpp"

namespace mv::ZuliCover {

namespace b = platform::base;

std::map<std::string, std::string>& rendered() {
    static auto* r = new std::map<std::string, std::string>();
    return *r;
}

std::string firstName(const std::string& full, const std::string& account) {
    std::string trimmed = b::Text::trim(full);
    if (auto given = b::Identity::givenName(trimmed); given && !given->empty()) return *given;
    std::istringstream words(trimmed);
    std::string first;
    if (words >> first) return first;
    return account;
}

std::optional<std::string> facePath(const std::string& mode) {
    std::string m = mode == "build" || mode == "wild" || mode == "sleep" ? mode : "build";
    auto& done = rendered();
    if (auto it = done.find(m); it != done.end() && b::isRegular(it->second)) return it->second;
    auto png = ZuliFaceForExport::png(160, m);
    if (!png) return std::nullopt;
    std::string folder = b::Places::userCaches() + "/app.mirravel.vond";
    (void)b::makeDirs(folder, 0700);
    std::string path = folder + "/cover-zuli-" + m + ".png";
    if (!b::writeAtomic(path, *png, 0600)) {
        b::Log::line("zuli", "could not write the cover face " + path);
        return std::nullopt;
    }
    done[m] = path;
    return path;
}

std::map<std::string, std::string> environment(const std::optional<std::string>& mode) {
    std::map<std::string, std::string> env{
        {"MIRRAVEL_COVER_NAME", firstName(b::Identity::fullName(), b::Identity::loginName())}};
    if (auto path = facePath(mode.value_or("build"))) env["MIRRAVEL_COVER_FACE"] = *path;
    return env;
}

}  // namespace mv::ZuliCover
