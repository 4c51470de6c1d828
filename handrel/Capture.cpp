#include "handrel/Capture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Sky.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace b = platform::base;
namespace d = platform::desktop;
using b::Json;
using d::Desktop;

std::string describe(const InputFailure& failure) { return "InputFailure(message: \"" + failure.message + "\")"; }

namespace {

// ---- PNG ----------------------------------------------------------------------------------------------------

void putBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::optional<std::string> encodePng(const d::Image& image) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    std::string raw;
    raw.reserve(static_cast<size_t>(image.height) * (static_cast<size_t>(image.width) * 4 + 1));
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';  // no filter
        raw.append(image.rgba, static_cast<size_t>(y) * image.width * 4, static_cast<size_t>(image.width) * 4);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return std::nullopt;
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBig32(header, static_cast<uint32_t>(image.width));
    putBig32(header, static_cast<uint32_t>(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

double argNum(const std::vector<std::string>& args, size_t i) {
    std::optional<double> v;
    if (i < args.size()) v = parseDouble(args[i]);
    // A coordinate or amount that is not finite means nothing on the screen: refused like a missing one.
    if (!v || !std::isfinite(*v)) fail("missing numeric arg " + std::to_string(i));
    return *v;
}

bool rectsIntersect(const Rect& a, const Rect& b) {
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return x1 > x0 && y1 > y0;
}
Rect unionOf(const Rect& a, const Rect& b) {
    double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    if (!rectsIntersect(a, b)) return std::nullopt;
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Json windowRecord(const d::ShareableWindow& w) {
    return Json{{"title", w.title.value_or("")}, {"owner", w.appName}, {"bundle", w.bundleId}, {"layer", w.layer},
                {"x", w.frame.x}, {"y", w.frame.y}, {"width", w.frame.width}, {"height", w.frame.height}};
}

bool isRegularApp(int32_t pid) {
    const auto apps = Desktop::shared().runningApps();
    if (!apps) return false;
    for (const auto& a : *apps) {
        if (a.pid == pid) return a.policy == "regular";
    }
    return false;
}

}  // namespace

bool writePng(const std::string& path, const d::Image& image, bool& opened, std::string& why) {
    opened = false;
    // A path that no file can be opened at (empty, a folder) is refused like a folder that is missing.
    struct stat info {};
    if (path.empty() || path.back() == '/' || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        why = "not a file";
        return false;
    }
    auto png = encodePng(image);
    std::string dir = path.rfind('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    if (dir.empty()) dir = "/";
    std::string temp = dir + "/.handrel-capture-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    opened = true;
    auto abandon = [&](const std::string& reason) {
        why = reason;
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (!png) return abandon("the picture cannot be encoded");
    size_t off = 0;
    while (off < png->size()) {
        ssize_t n = ::write(fd, png->data() + off, png->size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon(n < 0 ? std::strerror(errno) : "nothing written");
        off += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon(std::strerror(errno));
    // Made private by mkstemp; the finished picture gets the mode any new file of this process would.
    ::fchmod(fd, 0666 & ~b::currentUmask());
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// ---- capture ------------------------------------------------------------------------------------------------

Json capture(const std::string& appArg, const std::string& path) {
    auto app = runningApp(appArg);
    if (!app) return Json{{"ok", true}, {"running", false}};
    std::string error;
    auto content = Desktop::shared().shareableContent(true, true, &error);
    if (!content) return Json{{"ok", false}, {"error", error}};
    std::vector<d::ShareableWindow> candidates, scoped;
    for (const auto& w : content->windows) {
        if (w.pid == app->pid && w.layer < 1000 && w.frame.width >= 40 && w.frame.height >= 40) candidates.push_back(w);
    }
    if (!handrelState().windowScope) {
        scoped = candidates;
    } else {
        for (const auto& w : candidates) {
            if (inScope(w.title)) scoped.push_back(w);
        }
        for (const auto& w : candidates) {
            bool untitled = !w.title || w.title->empty();
            bool already = std::any_of(scoped.begin(), scoped.end(), [&](const auto& s) { return s.id == w.id; });
            if (!untitled || already) continue;
            bool overlaps = false;
            for (const auto& s : scoped) overlaps = overlaps || rectsIntersect(s.frame, w.frame);
            if (overlaps) scoped.push_back(w);
        }
    }
    if (scoped.empty()) return Json{{"ok", true}, {"rect", nullptr}, {"running", true}, {"windows", Json::array()}};

    double largest = 0;
    for (const auto& w : scoped) {
        if (w.layer == 0) largest = std::max(largest, w.frame.width * w.frame.height);
    }
    double threshold = 0.25 * largest;
    std::optional<d::ShareableWindow> anchor;
    if (auto list = Desktop::shared().windowList(d::WindowListOptions{})) {
        for (const auto& entry : *list) {
            if (entry.ownerPid != app->pid || entry.layer.value_or(0) != 0 || !inScope(entry.name)) continue;
            auto it = std::find_if(scoped.begin(), scoped.end(), [&](const auto& s) { return s.id == entry.number; });
            if (it != scoped.end() && it->frame.width * it->frame.height >= threshold) {
                anchor = *it;
                break;
            }
        }
    }
    if (!anchor) {
        for (const auto& w : scoped) {
            auto better = [&](const d::ShareableWindow& a, const d::ShareableWindow& current) {
                bool aZero = a.layer == 0, cZero = current.layer == 0;
                if (aZero != cZero) return aZero;
                return a.frame.width * a.frame.height > current.frame.width * current.frame.height;
            };
            if (!anchor || better(w, *anchor)) anchor = w;
        }
    }
    if (content->displays.empty()) fail("no display");
    const d::Display* display = &content->displays.front();
    for (const auto& disp : content->displays) {
        auto now = intersection(disp.frame, anchor->frame);
        auto current = intersection(display->frame, anchor->frame);
        double nowArea = now ? now->width * now->height : 0, currentArea = current ? current->width * current->height : 0;
        if (now && nowArea > currentArea) display = &disp;
    }
    std::vector<d::ShareableWindow> include;
    Json otherDisplay = Json::array();
    for (const auto& w : scoped) {
        if (rectsIntersect(w.frame, display->frame))
            include.push_back(w);
        else
            otherDisplay.push_back(w.title.value_or(""));
    }
    // Only an anchor lying off every display leaves nothing to picture: reported like no window.
    if (include.empty()) return Json{{"ok", true}, {"rect", nullptr}, {"running", true}, {"windows", Json::array()}};
    Rect windowRect = include.front().frame;
    for (const auto& w : include) windowRect = unionOf(windowRect, w.frame);
    std::vector<d::ShareableWindow> onDisplay = include;
    for (const auto& w : content->windows) {
        if (w.pid == 0 || w.pid == app->pid || w.bundleId.rfind("app.mirravel.", 0) == 0 || isRegularApp(w.pid)) continue;
        if (w.layer < 0 || w.layer > 19 || w.frame.width < 20 || w.frame.height < 20) continue;
        if (rectsIntersect(w.frame, windowRect)) include.push_back(w);
    }
    Rect rect = include.front().frame;
    for (const auto& w : include) rect = unionOf(rect, w.frame);
    auto clipped = intersection(rect, display->frame);
    if (!clipped) return Json{{"ok", true}, {"rect", nullptr}, {"running", true}, {"windows", Json::array()}};
    rect = *clipped;
    double scale = display->pixelWidth && display->frame.width > 0 ? *display->pixelWidth / display->frame.width : 2.0;
    d::CaptureRequest req;
    req.display = display->id;
    for (const auto& w : include) req.includeWindows.push_back(w.id);
    req.sourceRect = Rect{rect.x - display->frame.x, rect.y - display->frame.y, rect.width, rect.height};
    req.width = static_cast<int>(scale * rect.width);
    req.height = static_cast<int>(scale * rect.height);
    req.showsCursor = false;
    req.backgroundGrey = 0.5;
    auto image = Desktop::shared().screenshot(req, &error);
    if (!image) return Json{{"ok", false}, {"error", error}};
    // A window that closed while it was pictured is not in the picture the reply would describe; a list that
    // cannot be read says nothing about which are still there.
    auto after = Desktop::shared().windowList(d::WindowListOptions{});
    if (!after) return Json{{"ok", false}, {"error", "the window list cannot be read after the capture"}};
    auto present = [&](uint32_t id) {
        return std::any_of(after->begin(), after->end(), [&](const auto& e) { return e.number == id; });
    };
    if (!present(anchor->id)) return Json{{"ok", false}, {"error", "the window closed while it was captured"}};
    include.erase(std::remove_if(include.begin(), include.end(), [&](const auto& w) { return !present(w.id); }),
                  include.end());
    bool opened = false;
    std::string why;
    if (!writePng(path, *image, opened, why)) {
        if (!opened) fail("cannot write " + path);
        // A file that could not be finished is no capture: the caller must not read a partial picture.
        return Json{{"ok", false}, {"error", "cannot finish writing " + path + ": " + why}};
    }
    Json windows = Json::array();
    for (const auto& w : include) windows.push_back(windowRecord(w));
    return Json{{"ok", true},
                {"running", true},
                {"name", app->name.value_or("")},
                {"active", app->active},
                {"rect", frameJson(rect)},
                {"anchor", Json{{"id", anchor->id}, {"x", anchor->frame.x}, {"y", anchor->frame.y},
                                {"width", anchor->frame.width}, {"height", anchor->frame.height}}},
                {"windows", windows},
                {"otherDisplayWindows", otherDisplay}};
}

Json captureProbe() {
    std::string error;
    auto content = Desktop::shared().shareableContent(true, true, &error);
    if (!content) return Json{{"ok", false}, {"error", error}};
    if (content->displays.empty()) fail("no display");
    d::CaptureRequest req;
    req.display = content->displays.front().id;
    req.allWindows = true;
    req.width = 16;
    req.height = 16;
    if (!Desktop::shared().screenshot(req, &error)) return Json{{"ok", false}, {"error", error}};
    return Json{{"ok", true}};
}

// ---- background pointer input -------------------------------------------------------------------------------

std::optional<std::string> windowImage(uint32_t window) {
    std::string error;
    auto content = Desktop::shared().shareableContent(false, true, &error);
    if (!content) return std::nullopt;
    for (const auto& w : content->windows) {
        if (w.id != window) continue;
        d::CaptureRequest req;
        req.window = window;
        req.width = std::max(1, static_cast<int>(w.frame.width / 2));
        req.height = std::max(1, static_cast<int>(w.frame.height / 2));
        auto image = Desktop::shared().screenshot(req, &error);
        if (!image) return std::nullopt;
        return image->rgba;
    }
    return std::nullopt;
}

std::string focusSignature(int32_t pid) {
    AXElement app{pid, ""};
    std::hash<std::string> h;
    std::string sig;
    auto window = axAttr(app, "AXFocusedWindow");
    sig += window && window->element() ? std::to_string(h(window->element()->id)) : "-";
    if (auto focused = axAttr(app, "AXFocusedUIElement"); focused && focused->element()) {
        sig += "|" + std::to_string(h(focused->element()->id));
        if (auto range = axAttr(*focused->element(), "AXSelectedTextRange"); range && range->range())
            sig += "|" + std::to_string(range->range()->location) + ":" + std::to_string(range->range()->length);
        if (auto value = axAttr(*focused->element(), "AXValue"))
            sig += "|" + std::to_string(h(b::dump(value->toWire())));
    }
    return sig;
}

Json background(const std::string& appArg, Point point, const PointerSend& send) {
    if (!sessionUsable()) return Json{{"ok", false}, {"locked", true}, {"error", "the Mac is locked or not on console"}};
    auto app = runningApp(appArg);
    if (!app || app->hidden) return Json{{"ok", false}, {"error", "target app is not running or is hidden"}};
    auto hit = windowAt(app->pid, point);
    if (!hit) return Json{{"ok", false}, {"error", "no window of the app under the point"}};
    WindowTarget window{hit->number, hit->bounds};
    auto before = windowImage(window.id);
    std::string signature = focusSignature(app->pid);
    if (auto problem = send(*app, window)) return Json{{"ok", false}, {"error", *problem}};
    // A window that cannot be photographed tells nothing about the input's effect: changed stays unknown.
    Json changed = false;
    for (int look = 0; look < 3; ++look) {
        pauseMs(200);
        auto after = windowImage(window.id);
        if (!before || !after) {
            changed = nullptr;
            break;
        }
        if (*after != *before || focusSignature(app->pid) != signature) {
            changed = true;
            break;
        }
    }
    return Json{{"ok", true}, {"via", "background"}, {"changed", changed}, {"window", window.id}};
}

std::optional<std::string> backgroundClick(const d::RunningApp& app, const WindowTarget& window, Point point, int64_t count,
                                           const std::string& button) {
    if (!Sky::bound(d::privateFn::setWindowLocation)) return std::string("private input functions are missing on this macOS");
    if (count < 1 || count > 2) return "unsupported click count " + std::to_string(count);
    // The focus goes back on every path, also when the process ends in the middle of the click: owed before the
    // record goes out, so a signal in the pause after it still takes it away.
    std::optional<ExitCleanup> handBack;
    if (!(foregroundPID() == app.pid || inputFocusHeld(app.pid))) {
        int32_t pid = app.pid;
        uint32_t id = window.id;
        handBack.emplace([pid, id] {
            pauseMs(100);
            if (!(inputFocusHeld(pid) || foregroundPID() == pid)) Sky::focus(pid, id, false);
        });
        if (!Sky::focus(app.pid, window.id, true)) {
            handBack->dismiss();
            return std::string("background target focus is unavailable");
        }
    }
    bool chromium = isChromium(app);
    if (!Sky::bound(d::privateFn::postToPid) || !Sky::bound(d::privateFn::setIntegerField))
        return std::string("private input functions are missing on this macOS");
    int64_t serial = static_cast<int64_t>(std::fmod(Desktop::shared().time().uptime * 1e9, 1e9));
    bool right = button == "right";
    struct Step {
        int type;
        bool located;
        int64_t clickState;
        int64_t eventNumber;
        int pauseUs;
    };
    std::vector<Step> steps = {{d::eventType::mouseMoved, false, 0, 2, 15000},
                               {d::eventType::leftMouseDown, false, 1, 1, 1000},
                               {d::eventType::leftMouseUp, false, 1, 2, 100000},
                               {d::eventType::mouseMoved, true, 0, 2, 15000}};
    for (int64_t k = 1; k <= count; ++k) {
        steps.push_back({right ? d::eventType::rightMouseDown : d::eventType::leftMouseDown, true, k, 3, 1000});
        steps.push_back({right ? d::eventType::rightMouseUp : d::eventType::leftMouseUp, true, k, 3, k < count ? 80000 : 0});
    }
    for (const auto& step : steps) {
        d::InputEvent e;
        e.type = step.type;
        e.location = step.located ? point : Point{-1, -1};
        e.mouseButton = step.located && right ? 1 : 0;
        e.flags = 0;
        e.fields = {{0, step.eventNumber}, {1, step.clickState}, {3, step.located && right ? 1 : 0}, {7, 3}, {40, app.pid},
                    {51, window.id},      {58, serial},         {91, window.id},                    {92, window.id}};
        if (!step.located)
            e.windowLocation = Point{-1, -1};
        else if (chromium)
            e.windowLocation = Point{point.x - window.bounds.x, point.y - window.bounds.y};
        else
            e.windowLocation = point;
        if (!chromium) {
            postInputEvent(e, d::PostRoute::privateToPid, app.pid);
        } else if (!step.located) {
            postInputEvent(e, d::PostRoute::privateToPid, app.pid);
            postInputEvent(e, d::PostRoute::publicToPid, app.pid);
        } else {
            postInputEvent(e, right ? d::PostRoute::privateToPid : d::PostRoute::publicToPid, app.pid);
        }
        if (step.pauseUs) pauseMs(step.pauseUs / 1000 > 0 ? step.pauseUs / 1000 : 1);
    }
    return std::nullopt;
}

Json captureCommand(const std::vector<std::string>& args) {
    const std::string& cmd = args[1];
    size_t n = args.size();
    if (cmd == "capture") {
        if (n < 4) fail("usage: capture <app> <out.png>");
        try {
            return capture(args[2], args[3]);
        } catch (const InputFailure& f) {
            return Json{{"ok", false}, {"error", describe(f)}};
        }
    }
    if (cmd == "capture-probe") return captureProbe();
    if (cmd == "bg-focus-hold") return Json{{"ok", false}, {"error", "input focus must be held by a capture session"}};
    if (cmd == "bg-click") {
        if (n < 5) fail("usage: bg-click <app> <x> <y> [left|right] [count]");
        std::string button = n == 5 ? "left" : args[5];
        if (button != "left" && button != "right") fail("unsupported mouse button");
        int64_t count = 1;
        std::optional<std::string> tooLarge;
        if (n >= 7 && !args[6].empty()) {
            if (auto c = parseInt64(args[6]))
                count = *c;
            else if (isDecimalInteger(args[6]))
                tooLarge = args[6];  // a count past 64 bits is refused by the click, never read as one click
        }
        Point p{argNum(args, 3), argNum(args, 4)};
        return background(args[2], p, [&](const d::RunningApp& app, const WindowTarget& window) -> std::optional<std::string> {
            if (tooLarge) return "unsupported click count " + *tooLarge;
            return backgroundClick(app, window, p, count, button);
        });
    }
    if (cmd == "bg-move" || cmd == "bg-scroll" || cmd == "bg-drag") {
        if ((cmd == "bg-move" && n < 5) || (cmd != "bg-move" && n < 7)) fail("usage: " + cmd + " <app> <x> <y> [dx|x2] [dy|y2]");
        Point p{argNum(args, 3), argNum(args, 4)};
        return background(args[2], p, [&](const d::RunningApp& app, const WindowTarget& window) -> std::optional<std::string> {
            WindowHit hit{window.id, window.bounds};
            if (cmd == "bg-drag") return backgroundMotion(app, hit, p, Point{argNum(args, 5), argNum(args, 6)}, std::nullopt);
            if (cmd == "bg-scroll") {
                // Amounts beyond 32 bits are refused, never wrapped.
                double dx = std::trunc(argNum(args, 5)), dy = std::trunc(argNum(args, 6));
                constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
                if (dx < lo || dx > hi) fail("missing numeric arg 5");
                if (dy < lo || dy > hi) fail("missing numeric arg 6");
                return backgroundMotion(app, hit, p, std::nullopt, ScrollAmount{static_cast<int32_t>(dx), static_cast<int32_t>(dy)});
            }
            return backgroundMotion(app, hit, p, std::nullopt, std::nullopt);
        });
    }
    fail("unknown command: " + cmd);
}

}  // namespace mv
