#include "main/Companion/ZuliCover.hpp"

namespace mv::ZuliCover {

std::map<std::string, std::string> environment(const std::optional<std::string>& mode) {
    return {{"MIRRAVEL_COVER_NAME", "Zuli"}, {"MIRRAVEL_COVER_FACE", "zuli-" + mode.value_or("build")}};
}

}  // namespace mv::ZuliCover
