#pragma once
// A pose package as loaded from its folder: the usable clips of its manifest, the loop of each hub, the
// transitions, the clip of each motion, the frame size and the box the figure fills in a frame. A movie is
// only ever a relative name, without "..", that the manifest's file list holds, so playback and the presence
// test never reach outside the package.
#include <array>
#include <map>
#include <optional>
#include <string>

namespace mv {

enum class ZuliHub { rest, work, doze };
inline constexpr std::array<ZuliHub, 3> kZuliHubs{ZuliHub::rest, ZuliHub::work, ZuliHub::doze};
const char* rawName(ZuliHub hub);
std::optional<ZuliHub> zuliHub(const std::string& raw);

enum class ZuliMotion { takeover, handover, done, stuck, call, answered };
inline constexpr std::array<ZuliMotion, 6> kZuliMotions{ZuliMotion::takeover, ZuliMotion::handover, ZuliMotion::done,
                                                        ZuliMotion::stuck,    ZuliMotion::call,     ZuliMotion::answered};
const char* rawName(ZuliMotion motion);   // the manifest's word: "return" for the handover

struct ZuliSize {
    double width = 0, height = 0;
    bool operator==(const ZuliSize&) const = default;
};
struct ZuliRect {
    double x = 0, y = 0, width = 0, height = 0;   // from the frame's top-left corner
    bool operator==(const ZuliRect&) const = default;
};

struct ZuliPackage {
    // The largest side, in pixels, a package's video frame may have.
    static constexpr double kMaxFrameSide = 16384;
    struct Clip {
        std::string name, from, to;
        double seconds = 5;
        std::map<std::string, std::string> movs;   // "" holds the default movie, other keys are modes
        bool operator==(const Clip&) const = default;
    };

    std::string root;
    std::map<std::string, Clip> clips;
    std::map<ZuliHub, std::string> hubs;
    std::map<std::string, std::string> between;   // "rest>work" → clip name
    std::map<ZuliMotion, std::string> motions;
    ZuliSize frame;
    ZuliRect figure;
    bool operator==(const ZuliPackage&) const = default;

    // None when the manifest is unreadable or a hub lacks a usable loop (with requireFiles: a present movie).
    static std::optional<ZuliPackage> load(const std::string& root, bool requireFiles);
    // The movie to play for a clip in a mode, as a path inside root.
    std::optional<std::string> url(const std::string& clip, const std::string& mode) const;
    // The box of the pixels with alpha above 24 in a PNG image of at most 2,048 pixels a side, from its top-left
    // corner.
    static std::optional<ZuliRect> opaqueBox(const std::string& imagePath);
};

// Whether a name from a manifest may stand for a file of the package: relative, no ".." anywhere, no empty or
// "." component.
bool zuliSafeName(const std::string& name);

}  // namespace mv
