#include "main/Companion/ZuliScript.hpp"

namespace mv::ZuliScript {

namespace {
const std::string* scriptBetween(const ZuliPackage& p, const std::string& from, const std::string& to) {
    auto it = p.between.find(from + ">" + to);
    return it == p.between.end() ? nullptr : &it->second;
}
}  // namespace

std::optional<std::vector<std::string>> path(const ZuliPackage& package, const std::string& from, ZuliHub to) {
    const std::string h = rawName(to);
    if (from == h) return std::vector<std::string>{};
    if (auto* direct = scriptBetween(package, from, h)) return std::vector<std::string>{*direct};
    for (auto m : kZuliHubs) {
        const std::string via = rawName(m);
        if (m == to || via == from) continue;
        auto* first = scriptBetween(package, from, via);
        auto* second = scriptBetween(package, via, h);
        if (first && second) return std::vector<std::string>{*first, *second};
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> motion(const ZuliPackage& package, ZuliMotion motion, ZuliHub hub) {
    auto m = package.motions.find(motion);
    if (m == package.motions.end()) return std::nullopt;
    auto clip = package.clips.find(m->second);
    if (clip == package.clips.end()) return std::nullopt;
    std::vector<std::string> lines{clip->first};
    if (auto back = path(package, clip->second.to, hub)) lines.insert(lines.end(), back->begin(), back->end());
    return lines;
}

}  // namespace mv::ZuliScript
