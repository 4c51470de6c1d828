// The stand-in desktop as the one window server: windows processes make of their own (their shapes, the
// pictures they draw into them, their order), an application's announcement of itself, and the screen as a
// person sees it, composed from every window by level with the menu bar.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/base/Base64.hpp"
#include "platform/desktop/KeyCodes.hpp"
#include "platform/desktop/PackedPixels.hpp"
#include "platform/desktop/World.hpp"
#include "platform/desktop/WorldCheck.hpp"

namespace platform::desktop {

namespace {

namespace b = platform::base;

constexpr double kMostPoints = 16384;                  // a side of a window
constexpr double kFarthest = 1e6;                      // a window's origin from the screen's
constexpr size_t kMostWindowsPerConnection = 200;   // and per process, over all its connections
constexpr size_t kMostLines = 64;                      // of a window's drawn content
constexpr double kMostDensity = 4;                     // pixels a point of a window's picture
constexpr int64_t kMostPictureBytes = int64_t(256) << 20;   // all the pictures of one connection
constexpr size_t kMostRegions = 16384;                 // of one drawing: each is unpacked on the desktop's loop
constexpr size_t kMostElements = 2000;                 // accessibility elements of one window
constexpr size_t kMostText = 4096;                     // bytes of a title, a label, a value
constexpr int64_t kMostScenePixels = 40 * 1000 * 1000;
constexpr size_t kMostKeptContentBytes = size_t(256) << 20;   // drawn window contents kept for the next scenes
constexpr int64_t kMenuBarLevel = 24;

Json winOk(Json result) { return Json{{"ok", true}, {"result", std::move(result)}}; }
Json winErr(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }
// A request refused with one line in the desktop's own log.
Json refused(const std::string& text) { return Json{{"ok", false}, {"error", text}, {"$log", text}}; }
// The client is dropped, with one line: what it asked for shows it has gone wrong.
Json dropped(const std::string& text) { return Json{{"ok", false}, {"error", text}, {"$log", text}, {"$drop", true}}; }

bool finite(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

std::optional<std::string> textProblem(const Json& v, const std::string& path) {
    if (!v.is_string()) return path + " must be a text";
    if (v.get_ref<const std::string&>().size() > kMostText) return path + " is longer than " + std::to_string(kMostText) + " bytes";
    return std::nullopt;
}

std::optional<std::string> frameProblem(const Json& f, const std::string& path) {
    if (!f.is_object()) return path + " must be an object";
    for (const char* k : {"x", "y", "width", "height"}) {
        const Json* v = b::member(f, k);
        if (!v || !finite(*v)) return path + "." + k + " must be a number";
    }
    double w = f["width"].get<double>(), h = f["height"].get<double>();
    if (w < 0 || h < 0 || w > kMostPoints || h > kMostPoints)
        return path + " must be 0 to " + std::to_string(int(kMostPoints)) + " points a side";
    if (std::abs(f["x"].get<double>()) > kFarthest || std::abs(f["y"].get<double>()) > kFarthest)
        return path + " lies too far from the screens";
    return std::nullopt;
}

// What a process asks the desktop to draw in its window itself: short texts at a sane size, drawn at every
// picture of the screen.
std::optional<std::string> contentProblem(const Json& c) {
    if (!c.is_object()) return std::string("content must be an object");
    for (const char* k : {"text", "image", "fill", "textColor"})
        if (const Json* v = b::nonNull(c, k))
            if (auto p = textProblem(*v, std::string("content.") + k)) return p;
    if (const Json* v = b::nonNull(c, "textSize"); v && (!finite(*v) || v->get<double>() < 1 || v->get<double>() > 512))
        return std::string("content.textSize must be 1 to 512");
    if (const Json* lines = b::nonNull(c, "lines")) {
        if (!lines->is_array() || lines->size() > kMostLines)
            return "content.lines must be a list of at most " + std::to_string(kMostLines) + " texts";
        for (size_t i = 0; i < lines->size(); ++i)
            if (auto p = textProblem((*lines)[i], "content.lines[" + std::to_string(i) + "]")) return p;
    }
    if (const Json* cover = b::nonNull(c, "cover")) {
        if (!cover->is_object()) return std::string("content.cover must be an object");
        for (auto it = cover->begin(); it != cover->end(); ++it)
            if (auto p = textProblem(it.value(), "content.cover." + it.key())) return p;
    }
    return std::nullopt;
}

// The picture files a content names: its image, the cover's face, picture and icon.
std::vector<std::string> picturesNamed(const Json& content) {
    std::vector<std::string> out;
    if (auto v = b::str(content, "image")) out.push_back(*v);
    if (const Json* cover = b::object(content, "cover"))
        for (const char* k : {"face", "picture", "icon"})
            if (auto v = b::str(*cover, k)) out.push_back(*v);
    return out;
}

// Every member of a shape that is given, checked whole before any is taken.
std::optional<std::string> shapeProblem(const Json& s) {
    if (const Json* f = b::nonNull(s, "frame"))
        if (auto p = frameProblem(*f, "frame")) return p;
    if (const Json* v = b::nonNull(s, "level"); v && !b::strictInt(*v)) return std::string("level must be a whole number");
    if (const Json* v = b::nonNull(s, "title"))
        if (auto p = textProblem(*v, "title")) return p;
    if (const Json* v = b::nonNull(s, "alpha"); v && (!finite(*v) || v->get<double>() < 0 || v->get<double>() > 1))
        return std::string("alpha must be 0 to 1");
    if (const Json* v = b::nonNull(s, "corner"); v && (!finite(*v) || v->get<double>() < 0 || v->get<double>() > 200))
        return std::string("corner must be 0 to 200");
    if (const Json* v = b::nonNull(s, "sharing");
        v && !(v->is_string() && (*v == "none" || *v == "readOnly" || *v == "readWrite")))
        return std::string("sharing must be none, readOnly or readWrite");
    for (const char* k : {"shadow", "frost", "ignoresMouse", "nonactivating", "onScreen"})
        if (const Json* v = b::nonNull(s, k); v && !v->is_boolean()) return std::string(k) + " must be true or false";
    if (const Json* els = b::nonNull(s, "elements")) {
        if (!els->is_array()) return std::string("elements must be a list");
        if (els->size() > kMostElements) return "elements holds more than " + std::to_string(kMostElements);
        for (size_t i = 0; i < els->size(); ++i) {
            const Json& e = (*els)[i];
            std::string path = "elements[" + std::to_string(i) + "]";
            if (!e.is_object()) return path + " must be an object";
            for (const char* k : {"role", "label", "value", "identifier"})
                if (const Json* v = b::nonNull(e, k))
                    if (auto p = textProblem(*v, path + "." + k)) return p;
            if (const Json* v = b::nonNull(e, "enabled"); v && !v->is_boolean()) return path + ".enabled must be true or false";
            if (const Json* f = b::nonNull(e, "frame"))
                if (auto p = frameProblem(*f, path + ".frame")) return p;
        }
    }
    return std::nullopt;
}

// The shape's members onto the window record (the world file's names where it has them).
void applyShape(Json& w, const Json& s) {
    if (const Json* f = b::nonNull(s, "frame")) w["bounds"] = *f;
    if (const Json* v = b::nonNull(s, "level")) w["layer"] = *v;
    if (const Json* v = b::member(s, "title")) {
        if (v->is_null())
            w.erase("title");
        else
            w["title"] = *v;
    }
    for (const char* k : {"alpha", "corner", "sharing", "shadow", "frost", "ignoresMouse", "nonactivating", "onScreen"})
        if (const Json* v = b::nonNull(s, k)) w[k] = *v;
    if (const Json* els = b::nonNull(s, "elements")) w["$elements"] = *els;
}

std::optional<World::Scene::Box> sceneBox(const Json* j) {
    if (!j || !j->is_object()) return std::nullopt;
    return World::Scene::Box{b::number(*j, "x").value_or(0), b::number(*j, "y").value_or(0),
                             b::number(*j, "width").value_or(0), b::number(*j, "height").value_or(0)};
}

bool takesText(const std::string& role) {
    return role == "AXTextArea" || role == "AXTextField" || role == "AXComboBox" || role == "AXSearchField";
}

int64_t pictureBytes(int width, int height) { return int64_t(width) * int64_t(height) * 4; }

}  // namespace

namespace {

// The in-process stand-in's picture: every layer laid with its alpha over the backdrop, without shadows, frost or
// the menu bar's texts (a desktop with a renderer draws those).
std::string composeWith(const World::Renderer& renderer, const World::Scene& given) {
    using Scene = World::Scene;
    // The layers still to be drawn are drawn now, on whatever thread composes.
    std::optional<Scene> drawn;
    for (auto* list : {&given.below, &given.above})
        for (const auto& l : *list)
            if (!l.rgba && l.draw && !drawn) drawn = given;
    if (drawn)
        for (auto* list : {&drawn->below, &drawn->above})
            for (auto& l : *list)
                if (!l.rgba && l.draw) l.rgba = l.draw();
    const Scene& scene = drawn ? *drawn : given;
    if (renderer.compose) {
        std::string px = renderer.compose(scene);
        if (px.size() == size_t(scene.width) * size_t(scene.height) * 4) return px;
    }
    const int W = scene.width, H = scene.height;
    std::string canvas(size_t(W) * size_t(H) * 4, '\0');
    const uint8_t grey = uint8_t(std::lround(std::clamp(scene.background < 0 ? 0.4 : scene.background, 0.0, 1.0) * 255));
    for (size_t i = 0; i < canvas.size(); i += 4) {
        canvas[i] = canvas[i + 1] = canvas[i + 2] = char(grey);
        canvas[i + 3] = char(255);
    }
    const double sx = W / scene.region.width, sy = H / scene.region.height;
    auto lay = [&](const Scene::Layer& l) {
        if (!l.rgba || l.width <= 0 || l.height <= 0 || l.rgba->size() != size_t(l.width) * size_t(l.height) * 4) return;
        const int x0 = int(std::floor((l.frame.x - scene.region.x) * sx)), y0 = int(std::floor((l.frame.y - scene.region.y) * sy));
        const int pw = std::max(1, int(std::lround(l.frame.width * sx))), ph = std::max(1, int(std::lround(l.frame.height * sy)));
        const auto& src = *l.rgba;
        for (int y = std::max(0, y0); y < std::min(H, y0 + ph); ++y) {
            const int fy = std::min(l.height - 1, int(int64_t(y - y0) * l.height / ph));
            for (int x = std::max(0, x0); x < std::min(W, x0 + pw); ++x) {
                const int fx = std::min(l.width - 1, int(int64_t(x - x0) * l.width / pw));
                const size_t from = (size_t(fy) * size_t(l.width) + size_t(fx)) * 4;
                const size_t to = (size_t(y) * size_t(W) + size_t(x)) * 4;
                const unsigned alpha = unsigned(std::lround(uint8_t(src[from + 3]) * std::clamp(l.alpha, 0.0, 1.0)));
                for (int k = 0; k < 3; ++k) {
                    unsigned s = uint8_t(src[from + k]), d = uint8_t(canvas[to + k]);
                    canvas[to + k] = char((s * alpha + d * (255 - alpha)) / 255);
                }
            }
        }
    };
    for (const auto& l : scene.below) lay(l);
    for (const auto& l : scene.above) lay(l);
    return canvas;
}

}  // namespace

std::string World::composeScene(const Scene& scene) const { return composeWith(m_renderer, scene); }
std::string World::composeScene(const Renderer& renderer, const Scene& scene) { return composeWith(renderer, scene); }

std::function<std::shared_ptr<const std::string>()> World::contentPixels(const Json& content, int width, int height, double scale) {
    std::string key = b::dump(content) + "@" + std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(scale);
    {
        std::lock_guard lock(m_contentCache->mu);
        if (auto it = m_contentCache->pixels.find(key); it != m_contentCache->pixels.end())
            return [px = it->second] { return px; };
    }
    Surroundings around;
    around.scale = scale;
    return [renderer = m_renderer, cache = m_contentCache, key = std::move(key), content, width, height, around] {
        auto px = std::make_shared<const std::string>(drawContent(renderer, content, width, height, around));
        std::lock_guard lock(cache->mu);
        if (auto it = cache->pixels.find(key); it != cache->pixels.end()) {   // drawn meanwhile for another scene
            cache->bytes -= it->second->size();
            cache->pixels.erase(it);
        }
        // Bounded in bytes as well: captures of ever other sizes each draw the contents anew, and large.
        if (cache->pixels.size() >= 64 || cache->bytes + px->size() > kMostKeptContentBytes) {
            cache->pixels.clear();
            cache->bytes = 0;
        }
        if (px->size() <= kMostKeptContentBytes) {
            cache->pixels[key] = px;
            cache->bytes += px->size();
        }
        return px;
    };
}

size_t World::keptContentBytes() const {
    std::lock_guard lock(m_contentCache->mu);
    return m_contentCache->bytes;
}

// The windows in a region as layers: every window on screen (or only those listed), by level and then in the
// list's order, the front ones last. `asSeen`: as a person sees the screen (with the menu bar, windows that are
// not shared included); otherwise as a capture has it.
World::Scene World::sceneOf(const Scene::Box& region, int width, int height, bool asSeen, const std::set<int64_t>* only,
                           double background) {
    Scene scene;
    scene.region = region;
    scene.width = width;
    scene.height = height;
    scene.background = background;
    if (const Json* screens = b::array(m_world, "screens"))
        for (const auto& s : *screens)
            if (auto f = sceneBox(b::object(s, "frame"))) scene.screens.push_back(*f);
    const Json* windows = b::array(m_world, "windows");
    if (!windows) return scene;
    std::vector<std::pair<int64_t, size_t>> order;   // (level, index in the list)
    for (size_t i = 0; i < windows->size(); ++i) {
        const Json& w = (*windows)[i];
        auto number = b::strictInt(w, "number").value_or(-1);
        if (only ? !only->count(number) : !b::boolean(w, "onScreen").value_or(true)) continue;
        if (!asSeen && b::str(w, "sharing") == std::string("none")) continue;
        order.emplace_back(b::strictInt(w, "layer").value_or(0), i);
    }
    // Back to front: low levels first, and within a level the end of the list (the back) first.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& c) {
        return a.first != c.first ? a.first < c.first : a.second > c.second;
    });
    const double sx = width / region.width, sy = height / region.height;
    for (const auto& [level, index] : order) {
        const Json& w = (*windows)[index];
        auto bounds = sceneBox(b::object(w, "bounds"));
        if (!bounds || bounds->width <= 0 || bounds->height <= 0) continue;
        if (bounds->x >= region.x + region.width || bounds->y >= region.y + region.height ||
            bounds->x + bounds->width <= region.x || bounds->y + bounds->height <= region.y)
            continue;
        Scene::Layer layer;
        layer.frame = *bounds;
        const int64_t number = b::strictInt(w, "number").value_or(-1);
        if (auto pic = m_pictures.find(number); pic != m_pictures.end() && pic->second.rgba) {
            layer.width = pic->second.width;
            layer.height = pic->second.height;
            layer.rgba = pic->second.rgba;
        } else {
            const int pw = std::max(1, int(std::lround(bounds->width * sx))), ph = std::max(1, int(std::lround(bounds->height * sy)));
            if (int64_t(pw) * ph > kMostScenePixels) continue;
            const Json* content = b::object(w, "content");
            layer.width = pw;
            layer.height = ph;
            if (content && b::object(*content, "cover")) {
                // A cover blurs what is behind it: the picture so far under its frame (black off the picture).
                std::string so = composeScene(scene);   // the layers laid so far
                const int px = int(std::floor((bounds->x - region.x) * sx)), py = int(std::floor((bounds->y - region.y) * sy));
                std::string behind(size_t(pw) * size_t(ph) * 4, '\0');
                for (int y = std::max(0, py); y < std::min(height, py + ph); ++y) {
                    int x0 = std::max(0, px), x1 = std::min(width, px + pw);
                    if (x1 <= x0) break;
                    std::copy_n(so.data() + (size_t(y) * size_t(width) + size_t(x0)) * 4, size_t(x1 - x0) * 4,
                                behind.data() + (size_t(y - py) * size_t(pw) + size_t(x0 - px)) * 4);
                }
                Surroundings around;
                around.scale = sx;
                around.behind = &behind;
                layer.rgba = std::make_shared<const std::string>(drawContent(*content, pw, ph, around));
            } else {
                layer.draw = contentPixels(content ? *content : Json::object(), pw, ph, sx);
            }
        }
        layer.alpha = std::clamp(b::number(w, "alpha").value_or(1), 0.0, 1.0);
        layer.shadow = b::boolean(w, "shadow").value_or(false);
        layer.frost = b::boolean(w, "frost").value_or(false);
        layer.corner = b::number(w, "corner").value_or(0);
        (asSeen && level >= kMenuBarLevel ? scene.above : scene.below).push_back(std::move(layer));
    }
    if (asSeen && !scene.screens.empty()) {
        const Json& first = (*b::array(m_world, "screens"))[0];
        auto frame = sceneBox(b::object(first, "frame"));
        auto visible = sceneBox(b::object(first, "visibleFrame"));
        double bar = frame && visible ? visible->y - frame->y : 0;
        if (frame && bar > 0) {
            Scene::MenuBar mb;
            mb.frame = {frame->x, frame->y, frame->width, bar};
            int64_t front = b::strictInt(m_world, "front").value_or(0);
            for (const auto& a : m_apps) {
                if (a.pid != front) continue;
                if (!a.menuTitles.empty())
                    mb.titles = a.menuTitles;
                else
                    mb.titles = {b::str(a.info, "name").value_or("")};
            }
            if (mb.titles.empty()) mb.titles = {"Finder"};
            std::time_t t = std::time_t(now());
            std::tm tm{};
            gmtime_r(&t, &tm);
            char text[32];
            std::strftime(text, sizeof text, "%a %H:%M", &tm);
            mb.clock = text;
            scene.menuBar = std::move(mb);
        }
    }
    return scene;
}

std::optional<std::string> World::screenPNG(double scale, std::string* error) {
    auto later = screenPNGLater(scale, error);
    if (!later) return std::nullopt;
    auto png = later();
    if (!png && error) *error = "the picture could not be encoded";
    return png;
}

std::function<std::optional<std::string>()> World::screenPNGLater(double scale, std::string* error) {
    auto fail = [&](const std::string& why) -> std::function<std::optional<std::string>()> {
        if (error) *error = why;
        return {};
    };
    if (!std::isfinite(scale) || scale <= 0 || scale > 4) return fail("the scale must be more than 0 and at most 4");
    if (!m_renderer.png) return fail("this desktop cannot write pictures");
    Scene::Box all{0, 0, 0, 0};
    bool any = false;
    if (const Json* screens = b::array(m_world, "screens"))
        for (const auto& s : *screens)
            if (auto f = sceneBox(b::object(s, "frame")); f && f->width > 0 && f->height > 0) {
                if (!any) {
                    all = *f;
                } else {
                    double x1 = std::max(all.x + all.width, f->x + f->width), y1 = std::max(all.y + all.height, f->y + f->height);
                    all.x = std::min(all.x, f->x);
                    all.y = std::min(all.y, f->y);
                    all.width = x1 - all.x;
                    all.height = y1 - all.y;
                }
                any = true;
            }
    if (!any) all = {0, 0, 1440, 900};
    const int W = int(std::ceil(all.width * scale)), H = int(std::ceil(all.height * scale));
    if (W <= 0 || H <= 0 || int64_t(W) * H > kMostScenePixels) return fail("the screens are too large to draw");
    auto scene = std::make_shared<const Scene>(sceneOf(all, W, H, true, nullptr, -1));
    return [renderer = m_renderer, scene, W, H]() -> std::optional<std::string> {
        std::string png = renderer.png(composeWith(renderer, *scene), W, H);
        if (png.empty()) return std::nullopt;
        return png;
    };
}

// The accessibility elements of an application that announced itself: one window element for each window it
// shows, holding the elements it published for it.
void World::rebuildClientApp(uint64_t connection) {
    App* a = nullptr;
    for (auto& x : m_apps)
        if (x.connection == connection) a = &x;
    if (!a) return;
    a->elements.clear();
    a->windows.clear();
    const Json* windows = b::array(m_world, "windows");
    if (!windows) return;
    for (const auto& w : *windows) {
        if (b::strictInt(w, "$connection") != int64_t(connection)) continue;
        auto number = b::strictInt(w, "number").value_or(0);
        Element win;
        win.id = "w" + std::to_string(number);
        win.window = uint32_t(number);
        win.attributes["AXRole"] = "AXWindow";
        if (auto t = b::str(w, "title")) win.attributes["AXTitle"] = *t;
        if (auto f = sceneBox(b::object(w, "bounds"))) {
            win.attributes["AXPosition"] = Json{{"x", f->x}, {"y", f->y}};
            win.attributes["AXSize"] = Json{{"width", f->width}, {"height", f->height}};
        }
        win.hidden = !b::boolean(w, "onScreen").value_or(true);
        if (const Json* els = b::array(w, "$elements")) {
            for (size_t i = 0; i < els->size(); ++i) {
                const Json& e = (*els)[i];
                Element el;
                el.id = win.id + "." + std::to_string(i);
                el.parent = win.id;
                el.window = uint32_t(number);
                el.attributes["AXRole"] = b::str(e, "role").value_or("AXGroup");
                if (auto l = b::str(e, "label")) {
                    el.attributes["AXTitle"] = *l;
                    el.attributes["AXDescription"] = *l;
                }
                if (auto v = b::str(e, "value")) el.attributes["AXValue"] = *v;
                if (auto id = b::str(e, "identifier")) el.attributes["AXIdentifier"] = *id;
                el.attributes["AXEnabled"] = b::boolean(e, "enabled").value_or(true);
                if (auto f = sceneBox(b::object(e, "frame"))) {
                    el.attributes["AXPosition"] = Json{{"x", f->x}, {"y", f->y}};
                    el.attributes["AXSize"] = Json{{"width", f->width}, {"height", f->height}};
                }
                if (b::str(e, "role") == std::string("AXButton")) el.actions.push_back("AXPress");
                win.children.push_back(el.id);
                a->elements[el.id] = std::move(el);
            }
        }
        a->windows.push_back(win.id);
        a->elements[win.id] = std::move(win);
    }
}

// The front-most window at a point that takes the pointer: by level, then the list's order.
std::optional<int64_t> World::windowAt(double x, double y) {
    const Json* windows = b::array(m_world, "windows");
    if (!windows) return std::nullopt;
    std::optional<int64_t> best;
    int64_t bestLevel = 0;
    for (const auto& w : *windows) {
        if (!b::boolean(w, "onScreen").value_or(true) || b::boolean(w, "ignoresMouse").value_or(false)) continue;
        auto f = sceneBox(b::object(w, "bounds"));
        if (!f || !(x >= f->x && x < f->x + f->width && y >= f->y && y < f->y + f->height)) continue;
        int64_t level = b::strictInt(w, "layer").value_or(0);
        if (!best || level > bestLevel) {   // the list is front to back: a later one of the same level is behind
            best = b::strictInt(w, "number");
            bestLevel = level;
        }
    }
    return best;
}

// A person's pointer or key, as a window server routes it: an active tap keeps it from every application (the
// lock guard's cover); a press goes to the window under the point (its application comes to the front, unless
// the window is a panel that does not activate), and the drags and the release that follow go where the press
// went; keys go to the application of the last press, else the front one. Windows of a process reach it as
// "windowEvent" entries addressed to it; the world's own applications take them as posted input does.
std::optional<Json> World::personInput(const Json& args, const Caller& c) {
    const Json* event = b::object(args, "event");
    if (!event) return winErr("person.input: event must be an object");
    auto type = b::strictInt(*event, "type");
    static const std::set<int64_t> known = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 22, 25, 26, 27};
    if (!type || !known.count(*type)) return winErr("person.input: event.type must be a pointer, key or scroll event");
    std::optional<std::pair<double, double>> at;
    if (const Json* loc = b::nonNull(*event, "location")) {
        const Json* x = b::member(*loc, "x");
        const Json* y = b::member(*loc, "y");
        if (!x || !y || !finite(*x) || !finite(*y) || std::abs(x->get<double>()) > kFarthest || std::abs(y->get<double>()) > kFarthest)
            return winErr("person.input: event.location must be a point on the screens");
        at = std::make_pair(x->get<double>(), y->get<double>());
    }
    for (const char* k : {"unicode", "key"})
        if (const Json* v = b::nonNull(*event, k); v && (!v->is_string() || v->get_ref<const std::string&>().size() > 64))
            return winErr(std::string("person.input: event.") + k + " must be a short text");
    const bool pointer = *type != 10 && *type != 11 && *type != 12;
    if (pointer && !at) return winErr("person.input: a pointer event needs a location");
    m_lastInput[std::to_string(*type)] = now();
    if (at) m_world["pointer"] = Json{{"x", at->first}, {"y", at->second}};
    Json details = Json{{"event", *event}};
    const bool swallowed = personInputSwallowed(*type);
    if (swallowed) details["swallowed"] = true;
    record(c, "personInput", details);
    if (swallowed) return winOk(Json{{"swallowed", true}});

    auto windowRecordOf = [&](int64_t number) -> const Json* {
        if (const Json* ws = b::array(m_world, "windows"))
            for (const auto& w : *ws)
                if (b::strictInt(w, "number") == number) return &w;
        return nullptr;
    };
    auto clientOf = [&](const Json& w) -> std::optional<int32_t> {
        if (!b::has(w, "$connection")) return std::nullopt;
        return static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
    };
    auto announced = [&](int32_t pid) {
        for (const auto& a : m_apps)
            if (a.pid == pid && a.connection) return true;
        return false;
    };
    auto toClient = [&](int32_t pid, std::optional<int64_t> window, const Json& e) {
        Json entry = Json{{"toPid", pid}, {"event", e}};
        if (window) entry["window"] = *window;
        record(c, "windowEvent", entry);
    };
    Json answer = Json::object();

    if (*type == 1 || *type == 3 || *type == 25) {   // a press
        m_titleDrag.reset();
        m_pressWindow = windowAt(at->first, at->second);
        if (!m_pressWindow) {
            answer["window"] = nullptr;
            return winOk(answer);
        }
        const Json& w = *windowRecordOf(*m_pressWindow);
        const int32_t pid = static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
        answer["window"] = *m_pressWindow;
        answer["pid"] = pid;
        // The window's own owner name, else its application's, as the window list names it.
        std::string owner = b::str(w, "ownerName").value_or("");
        if (const App* a = owner.empty() ? app(pid) : nullptr) owner = b::str(a->info, "name").value_or("");
        answer["owner"] = owner;
        const int32_t before = static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0));
        if (clientOf(w)) {
            toClient(pid, m_pressWindow, *event);
            m_keyFocus = pid;
        } else {
            // Another application's window: it comes to the front, a click into a text field focuses it, and a
            // press on its title bar can move it.
            if (app(pid)) m_world["front"] = pid;
            m_keyFocus = pid;
            if (App* a = app(pid)) {
                if (auto hit = hitTest(*a, at->first, at->second)) {
                    Element& el = a->elements[*hit];
                    std::string role = b::str(el.attributes, "AXRole").value_or("");
                    if (takesText(role) || b::boolean(el.attributes, "AXEditable") == true) a->focusedElement = *hit;
                }
            }
            if (auto f = sceneBox(b::object(w, "bounds")); f && *type == 1 && at->second < f->y + 28) m_titleDrag = at;
        }
        // The application that was in front hears that it no longer is.
        if (before && before != pid && announced(before) && b::strictInt(m_world, "front").value_or(0) != before)
            toClient(before, std::nullopt, Json{{"kind", "deactivate"}});
        return winOk(answer);
    }
    if (*type == 2 || *type == 4 || *type == 6 || *type == 7 || *type == 26 || *type == 27) {   // what follows a press goes where it went
        const Json* w = m_pressWindow ? windowRecordOf(*m_pressWindow) : nullptr;
        if (w) {
            answer["window"] = *m_pressWindow;
            if (auto pid = clientOf(*w)) {
                toClient(*pid, m_pressWindow, *event);
            } else if (m_titleDrag && *type == 6) {
                Json* moving = nullptr;
                for (auto& x : m_world["windows"])
                    if (b::strictInt(x, "number") == *m_pressWindow) moving = &x;
                if (moving && moving->contains("bounds")) {
                    Json& bo = (*moving)["bounds"];
                    bo["x"] = b::number(bo, "x").value_or(0) + at->first - m_titleDrag->first;
                    bo["y"] = b::number(bo, "y").value_or(0) + at->second - m_titleDrag->second;
                    m_titleDrag = at;
                }
            }
        } else {
            answer["window"] = nullptr;
        }
        if (*type == 2 || *type == 4 || *type == 26) {
            m_pressWindow.reset();
            m_titleDrag.reset();
        }
        return winOk(answer);
    }
    if (*type == 5 || *type == 22) {   // a move or a scroll: the window under the point
        auto number = windowAt(at->first, at->second);
        const Json* w = number ? windowRecordOf(*number) : nullptr;
        if (w)
            if (auto pid = clientOf(*w)) toClient(*pid, number, *event);
        answer["window"] = number ? Json(*number) : Json();
        return winOk(answer);
    }
    // A hot key goes to the application that holds it, wherever the keys would go; so does its release.
    if (*type == 10 || *type == 11) {
        int64_t code = b::strictInt(*event, "keyCode").value_or(-1);
        if (code < 0)
            if (auto name = b::str(*event, "key")) code = keyCodeOf(*name);
        const uint64_t flags = uint64_t(b::strictInt(*event, "flags").value_or(0));
        const int64_t mods = ((flags >> 20) & 1 ? 0x100 : 0) | ((flags >> 17) & 1 ? 0x200 : 0) |
                             ((flags >> 19) & 1 ? 0x800 : 0) | ((flags >> 18) & 1 ? 0x1000 : 0);
        const HotKeyHold* holder = nullptr;
        for (const auto& h : m_hotKeys)
            if (h.keyCode == code && h.modifiers == mods) {
                holder = &h;
                break;
            }
        if (*type == 10 && holder) {
            m_hotKeyDown = code;
            toClient(holder->pid, std::nullopt, Json{{"kind", "hotKey"}, {"keyCode", code}, {"modifiers", mods}});
            return winOk(Json{{"to", holder->pid}, {"hotKey", true}});
        }
        if (*type == 11 && m_hotKeyDown == code) {
            m_hotKeyDown.reset();
            return winOk(Json{{"to", holder ? Json(holder->pid) : Json()}, {"hotKey", true}});
        }
    }
    // Keys: to the application of the last press while it is still there, else the front one.
    int32_t to = m_keyFocus && app(m_keyFocus) ? m_keyFocus : static_cast<int32_t>(b::strictInt(m_world, "front").value_or(0));
    App* target = app(to);
    if (!target) {
        answer["to"] = nullptr;
        return winOk(answer);
    }
    answer["to"] = to;
    if (target->connection) {
        toClient(to, std::nullopt, *event);
    } else if (*type == 10) {
        Json e = *event;
        if (!b::has(e, "keyCode"))
            if (auto name = b::str(e, "key")) e["keyCode"] = keyCodeOf(*name);
        deliverKey(*target, e, c);
    }
    return winOk(answer);
}

std::optional<std::string> World::holdHotKeys(const Json& keys, const Caller& c) {
    if (!keys.is_array() || keys.size() > 64) return "hotKeys must be a list of at most 64 keys";
    std::vector<std::pair<int64_t, int64_t>> wanted;
    for (const auto& k : keys) {
        auto code = k.is_array() && k.size() == 2 ? b::strictInt(k[0]) : std::nullopt;
        auto mods = k.is_array() && k.size() == 2 ? b::strictInt(k[1]) : std::nullopt;
        if (!code || !mods || *code < 0 || *code > 0xffff || *mods < 0 || *mods > 0xffff)
            return "a hot key must be [key code, modifiers], each from 0 to 65535";
        wanted.emplace_back(*code, *mods);
    }
    auto held = [&](const HotKeyHold& h) { return std::make_pair(h.keyCode, h.modifiers); };
    // Let go of what this connection no longer holds; the rest keeps its place.
    m_hotKeys.erase(std::remove_if(m_hotKeys.begin(), m_hotKeys.end(),
                                   [&](const HotKeyHold& h) {
                                       return h.connection == c.connection &&
                                              std::find(wanted.begin(), wanted.end(), held(h)) == wanted.end();
                                   }),
                    m_hotKeys.end());
    for (const auto& key : wanted) {
        bool mine = false, taken = false;
        for (const auto& h : m_hotKeys) {
            if (held(h) != key) continue;
            (h.connection == c.connection ? mine : taken) = true;
        }
        if (mine) continue;
        m_hotKeys.push_back({c.connection, c.pid, key.first, key.second});
        // Another application has it: this one is told nothing but waits its turn, as the log says.
        if (taken) record(c, "hotKeyTaken", Json{{"keyCode", key.first}, {"modifiers", key.second}});
    }
    return std::nullopt;
}

// The visible element with this accessibility label (its title, description or value), front-most first: its
// middle must show its own window, not one in front of it.
std::optional<Json> World::findLabelled(const std::string& label) {
    struct Hit {
        int32_t pid;
        std::string id, role;
        double x, y;
        int64_t window;
    };
    std::vector<Hit> hits;
    for (auto& a : m_apps) {
        for (auto& [id, el] : a.elements) {
            bool named = false;
            for (const char* k : {"AXTitle", "AXDescription", "AXLabel"})
                named = named || b::str(el.attributes, k) == label;
            if (!named || el.hidden) continue;
            int e1 = 0, e2 = 0;
            Json pos = readAttribute(a, el, "AXPosition", e1), size = readAttribute(a, el, "AXSize", e2);
            const Json* p = b::object(pos, "point");
            const Json* s = b::object(size, "size");
            if (e1 || e2 || !p || !s) continue;
            double w = b::number(*s, "width").value_or(0), h = b::number(*s, "height").value_or(0);
            if (w <= 0 || h <= 0) continue;
            // The window behind it: its own, or its nearest ancestor's.
            std::optional<uint32_t> window;
            bool hidden = false;
            for (std::string cur = id; !cur.empty() && a.elements.count(cur);) {
                const Element& x = a.elements[cur];
                hidden = hidden || x.hidden;
                if (!window && x.window) window = x.window;
                cur = x.parent;
            }
            if (hidden || !window) continue;
            hits.push_back({a.pid, id, b::str(el.attributes, "AXRole").value_or(""), b::number(*p, "x").value_or(0) + w / 2,
                            b::number(*p, "y").value_or(0) + h / 2, int64_t(*window)});
        }
    }
    bool covered = false;
    for (const auto& h : hits) {
        auto top = windowAt(h.x, h.y);
        if (top != h.window) {
            covered = covered || top.has_value();
            continue;
        }
        return Json{{"x", h.x}, {"y", h.y}, {"pid", h.pid}, {"window", h.window}, {"role", h.role}};
    }
    return std::nullopt;
}

std::optional<Json> World::handleWindows(const std::string& o, const Json& args, const Caller& c) {
    auto mine = [&](const Json& w) { return b::strictInt(w, "$connection") == static_cast<int64_t>(c.connection); };
    auto windowsList = [&]() -> Json& {
        if (!m_world.contains("windows") || !m_world["windows"].is_array()) m_world["windows"] = Json::array();
        return m_world["windows"];
    };
    auto find = [&](int64_t number) -> Json* {
        for (auto& w : windowsList())
            if (b::strictInt(w, "number") == number) return &w;
        return nullptr;
    };
    // A process with several connections is one client: what it holds counts together.
    auto ours = [&](const Json& w) {
        return mine(w) || (c.pid > 0 && b::has(w, "$connection") && b::strictInt(w, "pid") == int64_t(c.pid));
    };
    // A named picture refused for its size is drawn as none; the window is made all the same, and the refusal
    // said in the desktop's log. Only pictures the window did not name already are looked at.
    auto pictureRefusal = [&](const Json& content, const Json& before) -> std::optional<std::string> {
        if (!m_renderer.imageLoads) return std::nullopt;
        const auto known = picturesNamed(before);
        for (const auto& path : picturesNamed(content)) {
            if (std::find(known.begin(), known.end(), path) != known.end()) continue;
            auto check = m_renderer.imageLoads(path);
            if (!check.loads && !check.refusal.empty()) return check.refusal;
        }
        return std::nullopt;
    };
    auto connectionBytes = [&] {
        int64_t bytes = 0;
        for (const auto& w : windowsList()) {
            if (!ours(w)) continue;
            if (auto p = m_pictures.find(b::strictInt(w, "number").value_or(-1)); p != m_pictures.end())
                bytes += pictureBytes(p->second.width, p->second.height);
        }
        return bytes;
    };

    if (o == "windows.create") {
        size_t held = 0;
        for (const auto& w : windowsList()) held += ours(w) ? 1 : 0;
        if (held >= kMostWindowsPerConnection)
            return dropped("windows.create: more than " + std::to_string(kMostWindowsPerConnection) + " windows");
        if (auto problem = shapeProblem(args)) return refused("windows.create: " + *problem);
        if (const Json* content = b::nonNull(args, "content"))
            if (auto problem = contentProblem(*content)) return refused("windows.create: " + *problem);
        Json w = Json::object();
        w["number"] = m_nextWindow++;
        w["pid"] = c.pid > 0 ? c.pid : 0;
        w["ownerName"] = c.program;
        for (const auto& a : m_apps)
            if (a.connection && a.connection == c.connection) w["ownerName"] = b::str(a.info, "name").value_or(c.program);
        w["layer"] = b::strictInt(args, "level").value_or(0);
        if (const Json* content = b::nonNull(args, "content")) w["content"] = *content;
        w["ignoresMouse"] = false;
        applyShape(w, args);
        Json probe = w;
        probe.erase("$elements");
        if (auto problem = checkWorldMember("windows", Json::array({probe}))) return refused("windows.create: " + *problem);
        w["$connection"] = c.connection;
        // Whether the content's picture (a cover's face) decodes: its maker falls back when it does not.
        bool imageLoaded = false;
        const Json content = w.value("content", Json::object());
        auto image = b::str(content, "image");
        if (const Json* cover = b::object(content, "cover"); cover && !image) image = b::str(*cover, "face");
        if (image) imageLoaded = m_renderer.imageLoads && m_renderer.imageLoads(*image).loads;
        const auto refusal = pictureRefusal(content, Json::object());
        Json& list = windowsList();
        list.insert(list.begin(), w);  // in front of everything
        Json logged = w;
        logged.erase("$connection");
        logged.erase("$elements");
        record(c, "windowCreate", logged);
        if (b::has(w, "$elements")) rebuildClientApp(c.connection);
        Json made = winOk(Json{{"number", w["number"]}, {"imageLoaded", imageLoaded}});
        if (refusal) made["$log"] = "windows.create: " + *refusal;
        return made;
    }

    if (o == "windows.update" || o == "windows.close" || o == "windows.shape" || o == "windows.draw") {
        auto number = b::strictInt(args, "number");
        Json* w = number ? find(*number) : nullptr;
        if (!w) return winErr("no such window");
        if (!mine(*w)) return winErr("not a window of this process");
        if (o == "windows.close") {
            Json& list = windowsList();
            for (auto it = list.begin(); it != list.end(); ++it)
                if (b::strictInt(*it, "number") == *number) {
                    list.erase(it);
                    break;
                }
            m_pictures.erase(*number);
            record(c, "windowClose", Json{{"number", *number}});
            rebuildClientApp(c.connection);
            return winOk(true);
        }
        if (o == "windows.update") {
            const Json* content = b::object(args, "content");
            if (!content) return refused("windows.update: content must be an object");
            if (auto problem = contentProblem(*content)) return refused("windows.update: " + *problem);
            Json probe = *w;
            probe.erase("$connection");
            probe.erase("$elements");
            probe["content"] = *content;
            if (auto problem = checkWorldMember("windows", Json::array({probe}))) return refused("windows.update: " + *problem);
            const auto refusal = pictureRefusal(*content, w->value("content", Json::object()));
            (*w)["content"] = *content;
            record(c, "windowUpdate", Json{{"number", *number}, {"content", *content}});
            Json updated = winOk(true);
            if (refusal) updated["$log"] = "windows.update: " + *refusal;
            return updated;
        }
        if (o == "windows.shape") {
            if (auto problem = shapeProblem(args)) return refused("windows.shape: " + *problem);
            // A picture must stay within its window's density when the window shrinks.
            if (const Json* f = b::nonNull(args, "frame"); f && m_pictures.count(*number)) {
                const auto& p = m_pictures[*number];
                if (p.width > std::ceil((*f)["width"].get<double>() * kMostDensity) + 1 ||
                    p.height > std::ceil((*f)["height"].get<double>() * kMostDensity) + 1)
                    m_pictures.erase(*number);
            }
            applyShape(*w, args);
            Json logged = args;
            logged.erase("elements");
            record(c, "windowShape", logged);
            if (b::has(args, "elements") || b::has(args, "frame") || b::has(args, "title") || b::has(args, "onScreen"))
                rebuildClientApp(c.connection);
            return winOk(true);
        }
        // windows.draw: the picture's size, and the regions drawn anew.
        auto width = b::strictInt(args, "width"), height = b::strictInt(args, "height");
        const Json* regions = b::array(args, "regions");
        if (!width || !height || !regions) return refused("windows.draw needs width, height and regions");
        if (regions->size() > kMostRegions)
            return refused("windows.draw: more than " + std::to_string(kMostRegions) + " regions in one drawing");
        auto bounds = sceneBox(b::object(*w, "bounds")).value_or(Scene::Box{});
        if (*width < 1 || *height < 1 || *width > std::ceil(bounds.width * kMostDensity) + 1 ||
            *height > std::ceil(bounds.height * kMostDensity) + 1)
            return refused("windows.draw: a picture of " + std::to_string(*width) + " x " + std::to_string(*height) +
                           " pixels does not fit a window of " + std::to_string(int64_t(bounds.width)) + " x " +
                           std::to_string(int64_t(bounds.height)) + " points");
        Picture& before = m_pictures[*number];
        const bool resized = before.width != *width || before.height != *height || !before.rgba;
        const int64_t others = connectionBytes() - (resized ? pictureBytes(before.width, before.height) : 0);
        if (resized && others + pictureBytes(int(*width), int(*height)) > kMostPictureBytes) {
            if (!before.rgba) m_pictures.erase(*number);
            return refused("windows.draw: the pictures of this process would hold more than " +
                           std::to_string(kMostPictureBytes >> 20) + " MB");
        }
        // Every region is checked and unpacked before any is laid in: a bad one leaves the picture as it was.
        struct Unpacked {
            int x, y, w, h;
            std::string rgba;
        };
        std::vector<Unpacked> laid;
        // The client's regions are parts of one picture that do not overlap: more than the picture in all would
        // have this desktop unpack far more than a line's size (zeros pack a thousandfold) before laying any in.
        int64_t unpacking = 0;
        for (const auto& r : *regions) {
            auto x = b::strictInt(r, "x"), y = b::strictInt(r, "y"), rw = b::strictInt(r, "width"), rh = b::strictInt(r, "height");
            // LZ4 as the application packs them, or deflated.
            auto lz4 = b::str(r, "rgbaLz4");
            auto packed = lz4 ? lz4 : b::str(r, "rgbaDeflated");
            // Measured from the far edge: a place near the largest number would run past it when added to.
            if (!x || !y || !rw || !rh || !packed || *x < 0 || *y < 0 || *rw < 1 || *rh < 1 || *rw > *width - *x ||
                *rh > *height - *y) {
                if (!before.rgba) m_pictures.erase(*number);
                return refused("windows.draw: a region lies outside the picture or is malformed");
            }
            const size_t size = size_t(*rw) * size_t(*rh) * 4;
            unpacking += int64_t(size);
            if (unpacking > pictureBytes(int(*width), int(*height))) {
                if (!before.rgba) m_pictures.erase(*number);
                return refused("windows.draw: the regions add up to more than the picture");
            }
            auto bytes = b::base64Decode(*packed);
            auto px = !bytes ? std::nullopt : lz4 ? unlz4Pixels(*bytes, size) : inflatePixels(*bytes, size);
            if (!px) {
                if (!before.rgba) m_pictures.erase(*number);
                return refused("windows.draw: a region's pixels do not unpack to its size");
            }
            laid.push_back({int(*x), int(*y), int(*rw), int(*rh), std::move(*px)});
        }
        // A picture begun anew (the first, or at another size) comes whole: parts of one would lie over nothing
        // this window showed, and its maker sends it whole when told.
        if (resized && std::none_of(laid.begin(), laid.end(), [&](const Unpacked& u) {
                return u.x == 0 && u.y == 0 && u.w == *width && u.h == *height;
            })) {
            if (!before.rgba) m_pictures.erase(*number);
            return refused("windows.draw: regions of a picture of " + std::to_string(*width) + " x " + std::to_string(*height) +
                           " pixels that this window does not hold: it must be sent whole");
        }
        Picture& pic = m_pictures[*number];
        if (resized) {
            pic.width = int(*width);
            pic.height = int(*height);
            pic.rgba = std::make_shared<std::string>(size_t(pictureBytes(pic.width, pic.height)), '\0');
        } else if (pic.rgba.use_count() > 1) {
            pic.rgba = std::make_shared<std::string>(*pic.rgba);   // a picture being drawn keeps the one it had
        }
        for (const auto& u : laid)
            for (int row = 0; row < u.h; ++row)
                std::copy_n(u.rgba.data() + size_t(row) * size_t(u.w) * 4, size_t(u.w) * 4,
                            pic.rgba->data() + (size_t(u.y + row) * size_t(pic.width) + size_t(u.x)) * 4);
        record(c, "windowDraw", Json{{"number", *number}, {"width", pic.width}, {"height", pic.height},
                                     {"regions", int64_t(laid.size())}});
        return winOk(true);
    }

    if (o == "windows.restack") {
        const Json* numbers = b::array(args, "numbers");
        if (!numbers) return refused("windows.restack needs numbers");
        std::vector<int64_t> wanted;
        for (const auto& n : *numbers) {
            auto v = b::strictInt(n);
            Json* w = v ? find(*v) : nullptr;
            if (!w || !mine(*w)) return refused("windows.restack: not a window of this process");
            if (std::find(wanted.begin(), wanted.end(), *v) == wanted.end()) wanted.push_back(*v);
        }
        Json& list = windowsList();
        Json moved = Json::array(), rest = Json::array();
        for (int64_t n : wanted)
            for (const auto& w : list)
                if (b::strictInt(w, "number") == n) moved.push_back(w);
        for (const auto& w : list)
            if (std::find(wanted.begin(), wanted.end(), b::strictInt(w, "number").value_or(-1)) == wanted.end()) rest.push_back(w);
        for (auto& w : rest) moved.push_back(std::move(w));
        list = std::move(moved);
        record(c, "windowRestack", Json{{"numbers", wanted}});
        rebuildClientApp(c.connection);
        return winOk(true);
    }

    // An application of this process tells the desktop of itself: its name, its menus' titles, whether it is
    // active. It is one of the running applications until its connection ends.
    if (o == "app.announce") {
        for (const char* k : {"name", "bundleId", "policy"})
            if (const Json* v = b::nonNull(args, k))
                if (auto p = textProblem(*v, k)) return refused("app.announce: " + *p);
        auto titles = b::stringArray(args.value("menuTitles", Json::array()));
        if (!titles || titles->size() > 64) return refused("app.announce: menuTitles must be a list of at most 64 texts");
        for (const auto& t : *titles)
            if (t.size() > kMostText) return refused("app.announce: a menu title is too long");
        if (const Json* v = b::nonNull(args, "active"); v && !v->is_boolean()) return refused("app.announce: active must be true or false");
        if (c.pid <= 0) return refused("app.announce: the caller has no process id");
        App* a = app(c.pid);
        if (a && a->connection != c.connection) return refused("app.announce: another application has pid " + std::to_string(c.pid));
        if (!a) {
            App fresh;
            fresh.pid = c.pid;
            fresh.connection = c.connection;
            fresh.info = Json::object();
            fresh.psn = 0x100000000ULL + uint64_t(c.pid);
            m_apps.push_back(std::move(fresh));
            a = &m_apps.back();
            record(c, "appAnnounce", Json{{"pid", c.pid}});
        }
        for (const char* k : {"name", "bundleId", "policy"})
            if (auto v = b::str(args, k)) a->info[k] = *v;
        if (const Json* keys = b::nonNull(args, "hotKeys"))
            if (auto p = holdHotKeys(*keys, c)) return refused("app.announce: " + *p);
        a->menuTitles = *titles;
        if (b::boolean(args, "active") == true && b::strictInt(m_world, "front").value_or(0) != c.pid) {
            m_world["front"] = c.pid;
            m_keyFocus = c.pid;
        }
        for (auto& w : windowsList())
            if (mine(w)) w["ownerName"] = b::str(a->info, "name").value_or(c.program);
        rebuildClientApp(c.connection);
        return winOk(true);
    }

    if (o == "person.input") return personInput(args, c);
    if (o == "person.find") {
        auto label = b::str(args, "label");
        if (!label || label->empty() || label->size() > kMostText) return winErr("person.find needs a label");
        auto found = findLabelled(*label);
        return winOk(found ? *found : Json());
    }
    if (o == "screen.picture") {
        std::string why;
        auto png = screenPNG(b::number(args, "scale").value_or(1), &why);
        if (!png) return winErr("screen.picture: " + why);
        return winOk(Json{{"png", b::base64Encode(*png)}});
    }
    return std::nullopt;
}

}  // namespace platform::desktop
