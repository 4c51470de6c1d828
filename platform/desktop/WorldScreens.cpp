// The stand-in desktop's screens: capture (shareable content, pictures and streams), windows a process makes
// of its own, the desktop's clock, event taps, the screen's unlock and power assertions.
#include <algorithm>
#include <cmath>

#include "platform/base/Base64.hpp"
#include "platform/desktop/PackedPixels.hpp"
#include "platform/desktop/World.hpp"
#include "platform/desktop/WorldCheck.hpp"

namespace platform::desktop {

namespace {

namespace b = platform::base;

Json okResult(Json result) { return Json{{"ok", true}, {"result", std::move(result)}}; }
Json errResult(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }

const char* kDeclined = "The user declined TCCs for application, window, display capture";
constexpr int64_t kMaxPixels = 40 * 1000 * 1000;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};
std::optional<Box> boxOf(const Json* j) {
    if (!j || !j->is_object()) return std::nullopt;
    return Box{b::number(*j, "x").value_or(0), b::number(*j, "y").value_or(0), b::number(*j, "width").value_or(0),
               b::number(*j, "height").value_or(0)};
}

// "#rrggbb" or "#rrggbbaa" as four bytes; white when missing.
std::array<uint8_t, 4> colourOf(const Json& content, const char* key, std::array<uint8_t, 4> fallback) {
    auto s = b::str(content, key);
    if (!s || (s->size() != 7 && s->size() != 9) || (*s)[0] != '#') return fallback;
    std::array<uint8_t, 4> c{0, 0, 0, 255};
    for (size_t i = 0; i < (s->size() - 1) / 2; ++i) c[i] = static_cast<uint8_t>(std::stoi(s->substr(1 + 2 * i, 2), nullptr, 16));
    return c;
}

}  // namespace

std::string World::drawContent(const Json& content, int width, int height, const Surroundings& around) const {
    return drawContent(m_renderer, content, width, height, around);
}

std::string World::drawContent(const Renderer& renderer, const Json& content, int width, int height, const Surroundings& around) {
    if (width <= 0 || height <= 0) return {};
    if (renderer.draw) {
        std::string px = renderer.draw(content, width, height, around);
        if (px.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return px;
    }
    auto fill = colourOf(content, "fill", {236, 236, 236, 255});
    std::string px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, '\0');
    for (size_t i = 0; i < px.size(); i += 4) {
        for (int k = 0; k < 4; ++k) px[i + k] = static_cast<char>(fill[k]);
    }
    return px;
}

std::function<std::string()> World::composeLater(const Json& req, int& width, int& height, std::string& error) {
    width = static_cast<int>(b::strictInt(req, "width").value_or(0));
    height = static_cast<int>(b::strictInt(req, "height").value_or(0));
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxPixels) {
        error = "the picture must be 1 to 40000000 pixels";
        return {};
    }
    const Json* windows = b::array(m_world, "windows");
    auto windowByNumber = [&](int64_t number) -> const Json* {
        if (!windows) return nullptr;
        for (const auto& w : *windows) {
            if (b::strictInt(w, "number") == number) return &w;
        }
        return nullptr;
    };
    if (auto one = b::strictInt(req, "window")) {
        const Json* w = windowByNumber(*one);
        if (!w) {
            error = "the window to capture is gone";
            return {};
        }
        if (b::str(*w, "sharing") == std::string("none")) {
            error = "the window is not shared";
            return {};
        }
        // A window a process draws itself: its picture, laid at the size asked for.
        if (m_pictures.count(*one)) {
            Scene scene;
            auto bounds = boxOf(b::object(*w, "bounds")).value_or(Box{0, 0, 1, 1});
            scene.region = {0, 0, std::max(1e-6, bounds.w), std::max(1e-6, bounds.h)};
            scene.width = width;
            scene.height = height;
            scene.background = 0;
            Scene::Layer layer;
            layer.frame = scene.region;
            layer.width = m_pictures[*one].width;
            layer.height = m_pictures[*one].height;
            layer.rgba = m_pictures[*one].rgba;
            scene.below.push_back(std::move(layer));
            return [renderer = m_renderer, scene = std::make_shared<const Scene>(std::move(scene))] { return composeScene(renderer, *scene); };
        }
        const Json* content = b::object(*w, "content");
        auto bounds = boxOf(b::object(*w, "bounds"));
        Surroundings alone;
        if (bounds && bounds->w > 0) alone.scale = width / bounds->w;
        return [renderer = m_renderer, content = content ? *content : Json::object(), width, height, alone] {
            return drawContent(renderer, content, width, height, alone);
        };
    }
    std::optional<Box> display;
    if (const Json* screens = b::array(m_world, "screens")) {
        for (const auto& s : *screens) {
            if (b::strictInt(s, "id") == b::strictInt(req, "display")) display = boxOf(b::object(s, "frame"));
        }
    }
    if (!display) {
        error = "the display is gone";
        return {};
    }
    Box region = *display;
    if (auto src = boxOf(b::object(req, "sourceRect"))) region = Box{display->x + src->x, display->y + src->y, src->w, src->h};
    if (region.w <= 0 || region.h <= 0) {
        error = "the source rectangle is empty";
        return {};
    }
    double grey = std::clamp(b::number(req, "background").value_or(0.5), 0.0, 1.0);
    std::set<int64_t> included;
    if (const Json* inc = b::array(req, "include")) {
        for (const auto& n : *inc) {
            if (auto v = b::strictInt(n)) included.insert(*v);
        }
    }
    bool all = b::boolean(req, "allWindows").value_or(false);
    auto scene = std::make_shared<const Scene>(sceneOf({region.x, region.y, region.w, region.h}, width, height, false, all ? nullptr : &included, grey));
    return [renderer = m_renderer, scene] { return composeScene(renderer, *scene); };
}

std::function<std::string()> World::answerLater(const Json& request, const Caller& caller, std::string& now) {
    m_deferring = true;
    m_later = {};
    now = answer(request, caller);
    m_deferring = false;
    auto later = std::move(m_later);
    m_later = {};
    if (!later) return {};
    now.clear();
    return [later = std::move(later)]() -> std::string {
        try {
            return b::dump(later());
        } catch (const std::exception& e) {
            return b::dump(errResult(std::string("the capture could not be made: ") + e.what()));
        }
    };
}

bool World::personInputSwallowed(int64_t type) const {
    for (const auto& [connection, tap] : m_taps) {
        if (tap.active && tap.types.count(type)) return true;
    }
    return false;
}

bool World::postedInputSwallowed(const Json& event) const {
    const auto type = b::strictInt(event, "type");
    std::optional<int64_t> mark;
    if (const Json* fields = b::array(event, "fields"))
        for (const auto& f : *fields)
            if (f.is_array() && f.size() == 2 && b::strictInt(f[0]) == 42) mark = b::strictInt(f[1]);
    for (const auto& [connection, tap] : m_taps) {
        if (!tap.active || !type || !tap.types.count(*type)) continue;
        if (!tap.passTag || !mark || *mark != *tap.passTag) return true;
    }
    return false;
}

void World::disconnected(const Caller& c) {
    if (Json* ws = m_world.contains("windows") ? &m_world["windows"] : nullptr; ws && ws->is_array()) {
        Json kept = Json::array();
        for (const auto& w : *ws) {
            if (b::strictInt(w, "$connection") == static_cast<int64_t>(c.connection)) {
                m_pictures.erase(b::strictInt(w, "number").value_or(0));
                record(c, "windowClose", Json{{"number", b::strictInt(w, "number").value_or(0)}});
                continue;
            }
            kept.push_back(w);
        }
        *ws = kept;
    }
    for (auto it = m_apps.begin(); it != m_apps.end();) {
        if (it->connection && it->connection == c.connection) {
            if (b::strictInt(m_world, "front").value_or(0) == it->pid) m_world["front"] = nullptr;
            record(c, "appGone", Json{{"pid", it->pid}});
            it = m_apps.erase(it);
        } else {
            ++it;
        }
    }
    ++m_screenChanges;
    noteListChange();
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        if (it->second.connection == c.connection) {
            record(c, "streamStop", Json{{"stream", it->first}});
            it = m_streams.erase(it);
        } else {
            ++it;
        }
    }
    if (m_taps.erase(c.connection)) record(c, "tapRemove", Json::object());
    m_hotKeys.erase(std::remove_if(m_hotKeys.begin(), m_hotKeys.end(), [&](const HotKeyHold& h) { return h.connection == c.connection; }),
                    m_hotKeys.end());
    if (m_services.erase(c.connection)) record(c, "servicesRegister", Json{{"messages", Json::array()}});
    for (auto it = m_assertions.begin(); it != m_assertions.end();) {
        if (it->connection == c.connection) {
            record(c, "powerRelease", Json{{"id", it->id}, {"name", it->name}});
            it = m_assertions.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<Json> World::handleScreens(const std::string& o, const Json& args, const Caller& c) {
    // ---- the desktop's clock
    bool manual = b::boolean(b::object(m_world, "clock") ? m_world["clock"] : Json(), "manual").value_or(false);
    auto moveClock = [&](double seconds) {
        Json& clock = m_world["clock"];
        clock["now"] = b::number(clock, "now").value_or(0) + seconds;
        clock["uptime"] = b::number(clock, "uptime").value_or(0) + seconds;
    };
    if (o == "clock.get") {
        if (!manual) return okResult(Json{{"manual", false}});
        return okResult(Json{{"manual", true}, {"now", b::number(m_world["clock"], "now").value_or(0)},
                             {"uptime", b::number(m_world["clock"], "uptime").value_or(0)}});
    }
    if (o == "clock.pause" || o == "test.advance") {
        auto seconds = b::number(args, "seconds");
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 86400) return errResult(o + ": seconds must be 0 to 86400");
        if (!manual) return okResult(false);
        moveClock(*seconds);
        if (o == "clock.pause")
            record(c, "pause", Json{{"seconds", *seconds}});
        else
            record(c, "clock", Json{{"now", m_world["clock"]["now"]}, {"uptime", m_world["clock"]["uptime"]}});
        return okResult(true);
    }

    // ---- capture
    if (o.rfind("capture.", 0) == 0 && o != "capture.allowed") {
        if (!trusted(c, "screenRecording")) return errResult(kDeclined);
        const Json* injected = b::object(m_world, "capture");
        auto injectedError = [&](const char* key) -> std::optional<std::string> {
            return injected ? b::str(*injected, key) : std::nullopt;
        };
        if (o == "capture.content") {
            bool excludeDesktop = b::boolean(args, "excludeDesktop").value_or(true);
            bool onScreenOnly = b::boolean(args, "onScreenOnly").value_or(true);
            Json windows = Json::array();
            if (const Json* ws = b::array(m_world, "windows")) {
                for (const auto& w : *ws) {
                    if (onScreenOnly && !b::boolean(w, "onScreen").value_or(true)) continue;
                    if (excludeDesktop && b::boolean(w, "desktop").value_or(false)) continue;
                    if (b::str(w, "sharing") == std::string("none")) continue;   // kept from every capture
                    int32_t pid = static_cast<int32_t>(b::strictInt(w, "pid").value_or(0));
                    Json one = Json{{"id", b::strictInt(w, "number").value_or(0)},
                                    {"layer", b::strictInt(w, "layer").value_or(0)},
                                    {"pid", pid},
                                    {"onScreen", b::boolean(w, "onScreen").value_or(true)}};
                    if (const Json* bo = b::object(w, "bounds")) one["frame"] = *bo;
                    if (auto t = b::str(w, "title")) one["title"] = *t;
                    if (App* a = app(pid)) {
                        one["appName"] = b::str(a->info, "name").value_or("");
                        one["bundleId"] = b::str(a->info, "bundleId").value_or("");
                    } else if (auto owner = b::str(w, "ownerName")) {
                        one["appName"] = *owner;
                    }
                    windows.push_back(one);
                }
            }
            Json displays = Json::array();
            if (const Json* screens = b::array(m_world, "screens")) {
                for (const auto& s : *screens) {
                    Json d = Json{{"id", b::strictInt(s, "id").value_or(0)}};
                    if (const Json* f = b::object(s, "frame")) {
                        d["frame"] = *f;
                        if (!b::boolean(s, "modeUnreadable").value_or(false))
                            d["pixelWidth"] = b::number(*f, "width").value_or(0) * b::number(s, "scale").value_or(2.0);
                    }
                    displays.push_back(d);
                }
            }
            // A window that closes right after it was listed, once (a capture racing the window's end).
            if (auto closing = injected ? b::strictInt(*injected, "closeAfterContent") : std::nullopt) {
                if (Json* ws = m_world.contains("windows") && m_world["windows"].is_array() ? &m_world["windows"] : nullptr) {
                    for (auto it = ws->begin(); it != ws->end(); ++it) {
                        if (b::strictInt(*it, "number") != *closing) continue;
                        ws->erase(it);
                        break;
                    }
                }
                m_world["capture"].erase("closeAfterContent");
                // Its streams stop by themselves, as a capture of a window that is gone does.
                for (auto it = m_streams.begin(); it != m_streams.end();) {
                    if (b::strictInt(it->second.request, "window") != *closing) {
                        ++it;
                        continue;
                    }
                    record(c, "streamStopped", Json{{"stream", it->first}, {"error", "The window closed"}});
                    it = m_streams.erase(it);
                }
            }
            return okResult(Json{{"windows", windows}, {"displays", displays}});
        }
        if (o == "capture.screenshot") {
            if (auto e = injectedError("screenshotError")) return errResult(*e);
            int width = 0, height = 0;
            std::string why;
            auto draw = composeLater(args, width, height, why);
            if (!draw) return errResult(why);
            record(c, "screenshot", Json{{"width", width}, {"height", height}, {"window", b::strictInt(args, "window").value_or(0)},
                                         {"display", b::strictInt(args, "display").value_or(0)}});
            maybeAskReconfirm(c);
            // A client that asks for it gets the pixels deflated: a window's pixels are mostly runs of one
            // colour, and the answer then stays a small line instead of megabytes of text.
            auto finish = [draw = std::move(draw), width, height, packed = b::boolean(args, "packed").value_or(false)] {
                const std::string pixels = draw();
                if (packed)
                    if (auto p = deflatePixels(pixels))
                        return okResult(Json{{"width", width}, {"height", height}, {"rgbaDeflated", b::base64Encode(*p)}});
                return okResult(Json{{"width", width}, {"height", height}, {"rgba", b::base64Encode(pixels)}});
            };
            // desktopd draws it beside its loop: the other clients are served meanwhile.
            if (m_deferring) {
                m_later = std::move(finish);
                return okResult(nullptr);
            }
            return finish();
        }
        if (o == "capture.streamStart" || o == "capture.streamUpdate") {
            bool start = o == "capture.streamStart";
            if (auto e = injectedError(start ? "startError" : "updateError")) return errResult(*e);
            auto window = b::strictInt(args, "window");
            bool exists = false;
            if (const Json* ws = b::array(m_world, "windows")) {
                for (const auto& w : *ws) exists = exists || (window && b::strictInt(w, "number") == *window);
            }
            if (!exists) return errResult("the window to share is gone");
            Json details = Json{{"window", *window}, {"width", b::strictInt(args, "width").value_or(0)},
                                {"height", b::strictInt(args, "height").value_or(0)}};
            if (start) {
                uint64_t id = m_nextStream++;
                m_streams[id] = Stream{c.connection, args, b::str(args, "name").value_or("")};
                details["stream"] = id;
                details["name"] = m_streams[id].name;
                record(c, "streamStart", details);
                return okResult(Json{{"stream", id}});
            }
            auto id = b::strictInt(args, "stream");
            if (!id || !m_streams.count(static_cast<uint64_t>(*id))) return errResult("no such stream");
            m_streams[static_cast<uint64_t>(*id)].request = args;
            details["stream"] = *id;
            record(c, "streamUpdate", details);
            return okResult(true);
        }
        if (o == "capture.streamStop") {
            auto id = b::strictInt(args, "stream");
            if (id && m_streams.erase(static_cast<uint64_t>(*id))) record(c, "streamStop", Json{{"stream", *id}});
            return okResult(true);
        }
        return errResult("unknown op " + o);
    }
    if (o == "test.stopStream") {
        auto id = b::strictInt(args, "stream");
        if (!id || !m_streams.erase(static_cast<uint64_t>(*id))) return errResult("no such stream");
        record(c, "streamStopped", Json{{"stream", *id}, {"error", b::str(args, "error").value_or("The stream stopped")}});
        return okResult(true);
    }
    if (o == "test.streams") {
        Json list = Json::array();
        for (const auto& [id, s] : m_streams) list.push_back(Json{{"stream", id}, {"name", s.name}, {"request", s.request}});
        return okResult(list);
    }

    // ---- event taps
    if (o == "tap.create") {
        if (!trusted(c, "accessibility")) return errResult("accessibility permission is missing");
        Tap tap;
        tap.active = b::boolean(args, "active").value_or(false);
        if (b::has(args, "passTag")) {
            tap.passTag = b::strictInt(args, "passTag");
            if (!tap.passTag) return errResult("tap.create: passTag must be an integer");
        }
        if (const Json* types = b::array(args, "types")) {
            for (const auto& t : *types) {
                if (auto v = b::strictInt(t)) tap.types.insert(*v);
            }
        }
        m_taps[c.connection] = tap;
        record(c, "tapCreate", Json{{"active", tap.active}});
        return okResult(true);
    }
    if (o == "test.tapDisabled") {
        record(c, "tapDisabled", Json{{"reason", b::str(args, "reason").value_or("timeout")}});
        return okResult(true);
    }

    // ---- the screen lock, seen from the person's side
    if (o == "test.unlock") {
        if (!m_world.contains("session") || !m_world["session"].is_object()) m_world["session"] = Json::object();
        m_world["session"]["CGSSessionScreenIsLocked"] = false;
        record(c, "unlock", Json::object());
        return okResult(true);
    }

    // ---- power assertions, alive as long as their process
    if (o == "test.power") {
        Json list = Json::array();
        for (const auto& a : m_assertions) list.push_back(Json{{"id", a.id}, {"type", a.type}, {"name", a.name}});
        return okResult(list);
    }
    return std::nullopt;
}

}  // namespace platform::desktop
