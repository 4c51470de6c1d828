#include "main/Companion/ZuliPackage.hpp"

#include <cmath>

#include <set>

#include "platform/appkit/Image.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
using platform::base::Json;

namespace {

constexpr int64_t kManifestCap = 4 << 20;

// An object whose every value is text, as a map; none otherwise.
std::optional<std::map<std::string, std::string>> textMap(const Json* v) {
    if (!v || !v->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it.value().is_string()) return std::nullopt;
        out[it.key()] = it.value().get<std::string>();
    }
    return out;
}

bool objectOfObjects(const Json* v) {
    if (!v || !v->is_object()) return false;
    for (auto it = v->begin(); it != v->end(); ++it)
        if (!it.value().is_object()) return false;
    return true;
}

// An object whose every value is an object whose every value is text.
bool objectOfTextObjects(const Json* v) {
    if (!objectOfObjects(v)) return false;
    for (auto it = v->begin(); it != v->end(); ++it)
        if (!textMap(&it.value())) return false;
    return true;
}

}  // namespace

const char* rawName(ZuliHub hub) {
    switch (hub) {
        case ZuliHub::rest: return "rest";
        case ZuliHub::work: return "work";
        case ZuliHub::doze: return "doze";
    }
    return "rest";
}

std::optional<ZuliHub> zuliHub(const std::string& raw) {
    for (auto h : kZuliHubs)
        if (raw == rawName(h)) return h;
    return std::nullopt;
}

const char* rawName(ZuliMotion motion) {
    switch (motion) {
        case ZuliMotion::takeover: return "takeover";
        case ZuliMotion::handover: return "return";
        case ZuliMotion::done: return "done";
        case ZuliMotion::stuck: return "stuck";
        case ZuliMotion::call: return "call";
        case ZuliMotion::answered: return "answered";
    }
    return "takeover";
}

bool zuliSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    if (name.find('\0') != std::string::npos || name.find("//") != std::string::npos) return false;
    if (name.back() == '/') return false;
    return name != "." && name.rfind("./", 0) != 0 && name.find("/./") == std::string::npos &&
           !(name.size() >= 2 && name.compare(name.size() - 2, 2, "/.") == 0);
}

std::optional<ZuliPackage> ZuliPackage::load(const std::string& root, bool requireFiles) {
    auto text = b::readRegularNoFollow(b::joinPath(root, "manifest.json"), kManifestCap);
    if (!text) return std::nullopt;
    auto manifest = b::parse(*text);
    if (!manifest || !manifest->is_object()) return std::nullopt;
    const Json* clipsJson = b::object(*manifest, "clips");
    if (!objectOfObjects(clipsJson)) return std::nullopt;
    // Only names of the file list may be played.
    std::set<std::string> listed;
    if (const Json* files = b::object(*manifest, "files"))
        for (auto it = files->begin(); it != files->end(); ++it)
            if (zuliSafeName(it.key())) listed.insert(it.key());
    auto usableMovie = [&](const std::string& name) { return zuliSafeName(name) && listed.count(name) > 0; };

    ZuliPackage p;
    p.root = root;
    std::map<std::string, bool> transitionKind;
    for (auto it = clipsJson->begin(); it != clipsJson->end(); ++it) {
        const Json& entry = it.value();
        if (entry.empty()) continue;
        auto from = b::str(entry, "from"), to = b::str(entry, "to");
        if (!from || !to || !zuliHub(*from) || !zuliHub(*to)) continue;
        const Json* video = b::object(entry, "video");
        if (!video) continue;
        Clip clip;
        clip.name = it.key();
        clip.from = *from;
        clip.to = *to;
        if (auto mov = b::str(*video, "mov"); mov && usableMovie(*mov)) clip.movs[""] = *mov;
        if (const Json* dyed = b::object(*video, "dyed"); objectOfTextObjects(dyed)) {
            for (auto d = dyed->begin(); d != dyed->end(); ++d)
                if (auto mov = b::str(d.value(), "mov"); mov && usableMovie(*mov)) clip.movs[d.key()] = *mov;
        }
        if (clip.movs.empty()) continue;
        auto ms = b::number(entry, "durationMs");
        clip.seconds = ms ? *ms / 1000.0 : 5.0;
        transitionKind[clip.name] = b::str(entry, "kind") == std::optional<std::string>("transition");
        p.clips[clip.name] = std::move(clip);
    }

    const Json* semantics = b::object(*manifest, "semantics");
    std::map<std::string, std::string> hubNames;
    if (auto h = semantics ? textMap(b::member(*semantics, "hub")) : std::nullopt) hubNames = *h;
    else if (auto h2 = textMap(b::member(*manifest, "hubs"))) hubNames = *h2;
    for (auto hub : kZuliHubs) {
        auto name = hubNames.find(rawName(hub));
        if (name == hubNames.end()) continue;
        auto clip = p.clips.find(name->second);
        if (clip != p.clips.end() && clip->second.from == rawName(hub) && clip->second.to == rawName(hub))
            p.hubs[hub] = name->second;
    }
    if (p.hubs.size() < 3) return std::nullopt;

    std::map<std::string, std::string> between;
    if (semantics) {
        if (auto m = textMap(b::member(*semantics, "between"))) between = *m;
    } else {
        for (const auto& [name, clip] : p.clips)
            if (clip.from != clip.to && transitionKind[name]) between[clip.from + ">" + clip.to] = name;
    }
    for (const auto& [key, name] : between) {
        auto clip = p.clips.find(name);
        if (clip != p.clips.end() && clip->second.from + ">" + clip->second.to == key) p.between[key] = name;
    }

    for (auto motion : kZuliMotions) {
        std::optional<std::string> name;
        if (semantics) {
            name = b::str(*semantics, rawName(motion));
        } else {
            switch (motion) {
                case ZuliMotion::takeover:
                    if (auto t = p.between.find("rest>work"); t != p.between.end()) name = t->second;
                    break;
                case ZuliMotion::handover: name = "return"; break;
                case ZuliMotion::done: name = "celebrate"; break;
                case ZuliMotion::stuck: name = "stuck"; break;
                case ZuliMotion::call: name = "call"; break;
                case ZuliMotion::answered: name = "answered"; break;
            }
        }
        if (name && p.clips.count(*name)) p.motions[motion] = *name;
    }

    if (requireFiles) {
        for (const auto& [hub, name] : p.hubs) {
            bool present = false;
            for (const auto& [mode, mov] : p.clips[name].movs) present = present || b::exists(b::joinPath(root, mov));
            if (!present) return std::nullopt;
        }
    }

    double width = 321, height = 250, render = 2;
    if (const Json* cell = b::object(*manifest, "cell")) {
        bool allNumbers = true;
        for (auto it = cell->begin(); it != cell->end(); ++it) allNumbers = allNumbers && b::number(it.value());
        if (allNumbers) {
            double w = b::number(*cell, "width").value_or(321), h = b::number(*cell, "height").value_or(250),
                   r = b::number(*cell, "render").value_or(2);
            // Only a frame a video can have: each number positive and the frame's sides finite and bounded
            // (0 or 1e308 would leave the moving layer with no size, or no number, to lay out).
            auto side = [](double v) { return std::isfinite(v) && v > 0 && v <= kMaxFrameSide; };
            if (w > 0 && h > 0 && r > 0 && side(w * r) && side(h * r)) width = w, height = h, render = r;
        }
    }
    p.frame = {width * render, height * render};

    std::optional<ZuliRect> box;
    if (semantics) {
        if (const Json* fig = b::array(*semantics, "figure"); fig && fig->size() == 4) {
            auto x0 = b::number((*fig)[0]), y0 = b::number((*fig)[1]), x1 = b::number((*fig)[2]), y1 = b::number((*fig)[3]);
            // The figure lies inside the video's frame, with some size to it.
            auto inside = [](std::optional<double> v, double most) { return v && std::isfinite(*v) && *v >= 0 && *v <= most; };
            if (inside(x0, p.frame.width) && inside(x1, p.frame.width) && inside(y0, p.frame.height) &&
                inside(y1, p.frame.height) && *x1 > *x0 && *y1 > *y0)
                box = ZuliRect{*x0, *y0, *x1 - *x0, *y1 - *y0};
        }
    }
    if (!box) {
        const Json* poses = b::object(*manifest, "poses");
        if (objectOfObjects(poses)) {
            if (const Json* rest = b::object(*poses, "rest"))
                if (auto image = b::str(*rest, "image"); image && usableMovie(*image))
                    box = opaqueBox(b::joinPath(root, *image));
        }
    }
    p.figure = box.value_or(ZuliRect{0, 0, p.frame.width, p.frame.height});
    return p;
}

std::optional<std::string> ZuliPackage::url(const std::string& clip, const std::string& mode) const {
    auto it = clips.find(clip);
    if (it == clips.end()) return std::nullopt;
    const auto& movs = it->second.movs;
    if (auto m = movs.find(mode); m != movs.end() && !mode.empty()) return b::joinPath(root, m->second);
    if (auto d = movs.find(""); d != movs.end()) return b::joinPath(root, d->second);
    if (movs.empty()) return std::nullopt;
    std::string first = movs.begin()->second;
    for (const auto& [k, v] : movs) first = std::min(first, v);
    return b::joinPath(root, first);
}

std::optional<ZuliRect> ZuliPackage::opaqueBox(const std::string& imagePath) {
    // A pose is drawn at about a frame's size. A transparent PNG of a few hundred kilobytes may declare 8,192
    // pixels a side, whose decoding held some 800 MB: past 2,048 a side the image gives no box.
    constexpr int kPoseSideCap = 2048;
    auto bm = platform::appkit::Image::decodePNG(imagePath, 16 << 20, kPoseSideCap);
    if (!bm || bm->height == 0) return std::nullopt;
    int minX = bm->width, minY = bm->height, maxX = -1, maxY = -1;
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x)
            if (bm->alphaAt(x, y) > 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return std::nullopt;
    return ZuliRect{double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

}  // namespace mv
