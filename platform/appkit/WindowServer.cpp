#include "platform/appkit/WindowServer.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/EventRoute.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/appkit/LayerView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/desktop/draw/ScreenDrawing.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"

namespace platform::appkit {

namespace {

namespace b = platform::base;
namespace dk = platform::desktop;
using b::Json;

constexpr int kTile = detail::kSquare;
// Pictures of at least this many pixels are drawn again in part.
constexpr size_t kPartialPixels = 512 * 1024;

void mix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
void mix(uint64_t& h, double v) { mix(h, uint64_t(std::hash<double>{}(v))); }
void mix(uint64_t& h, const std::string& s) { mix(h, uint64_t(std::hash<std::string>{}(s))); }

// The first screen's top: window-server coordinates have their origin at its top left, y downwards.
double screensTop() {
    auto screens = Screen::screens();
    return screens.empty() ? 900 : screens.front().frame.maxY();
}
Json frameJson(const Rect& r) {
    return Json{{"x", r.x}, {"y", screensTop() - r.maxY()}, {"width", r.width}, {"height", r.height}};
}

// Some shown view draws by itself (a layer): what it draws cannot be told from the trees.
bool drawsByItself(const View* view) {
    if (!view || view->isHidden) return false;
    if (dynamic_cast<const LayerView*>(view)) return true;
    for (const auto& sub : view->subviews())
        if (drawsByItself(sub.get())) return true;
    return false;
}
// What a window's declarative content shows, reduced to one number: its laid-out trees (kinds, frames, texts and
// properties). A model that announces a change its views do not show leaves it as it was, and the window is not
// drawn again. A view that draws by itself (a layer) makes every change count.
std::optional<uint64_t> contentKey(View* v) {
    // Looked for first: the trees before it need not be laid out and told (drawing lays them out itself).
    if (drawsByItself(v)) return std::nullopt;
    uint64_t h = 1469598103934665603ull;
    std::function<bool(View*)> visit = [&](View* view) {
        if (!view) return true;
        mix(h, uint64_t(view->isHidden));
        if (view->isHidden) return true;
        const Rect f = view->frame();
        mix(h, f.x), mix(h, f.y), mix(h, f.width), mix(h, f.height);
        if (auto* hosting = dynamic_cast<HostingView*>(view)) {
            hosting->host().layout({f.width, f.height});
            mix(h, hosting->host().dump());
        } else if (dynamic_cast<LayerView*>(view)) {
            return false;
        }
        for (auto& sub : view->subviews())
            if (!visit(sub.get())) return false;
        return true;
    };
    if (!visit(v)) return std::nullopt;
    return h;
}

// The density pictures are drawn at: the screen's, unless MIRRAVEL_WINDOW_SCALE asks for less (1 draws a
// quarter of the pixels of a Retina screen's 2, for a run whose every drawing counts).
double pictureScale(double screen) {
    static const double most = [] {
        double v = 0;
        if (auto text = b::Env::nonEmpty("MIRRAVEL_WINDOW_SCALE")) v = std::atof(text->c_str());
        return std::isfinite(v) && v >= 0.5 && v <= 4 ? v : 0;
    }();
    return most > 0 ? std::min(screen, most) : screen;
}

bool animating(const ui::Layer& layer) {
    if (!layer.animationKeys().empty()) return true;
    for (const auto& s : layer.sublayers())
        if (s && animating(*s)) return true;
    return false;
}
bool anyAnimating(const View* v) {
    if (!v || v->isHidden) return false;
    if (auto* lv = dynamic_cast<const LayerView*>(v); lv && lv->layer() && animating(*lv->layer())) return true;
    for (const auto& s : v->subviews())
        if (anyAnimating(s.get())) return true;
    return false;
}

// The accessibility elements a window shows, framed on the screen (top-left origin).
void elementsOf(View* v, const Window& w, Json& out) {
    if (!v || v->isHidden) return;
    if (auto* hosting = dynamic_cast<HostingView*>(v)) {
        const Rect hf = hosting->frame();
        const Point origin = hosting->convertToWindow(Point{0, 0});
        const double top = screensTop();
        for (auto& e : hosting->host().accessibilityElements(2000 - std::min<size_t>(out.size(), 2000))) {
            if (e.label.empty() && e.identifier.empty()) continue;
            // Root coordinates have y downwards from the hosting view's top.
            Point topLeft = w.convertToScreen(Point{origin.x + e.frame.x, origin.y + hf.height - e.frame.y});
            Json el = Json{{"role", e.role}, {"enabled", e.enabled},
                           {"frame", Json{{"x", topLeft.x}, {"y", top - topLeft.y}, {"width", e.frame.width}, {"height", e.frame.height}}}};
            auto cut = [](const std::string& s) { return s.size() > 4096 ? s.substr(0, 4096) : s; };
            if (!e.label.empty()) el["label"] = cut(e.label);
            if (!e.value.empty()) el["value"] = cut(e.value);
            if (!e.identifier.empty()) el["identifier"] = cut(e.identifier);
            out.push_back(std::move(el));
        }
    }
    for (auto& s : v->subviews()) elementsOf(s.get(), w, out);
}

// What the desktop holds of a window's picture: its size and one number for each square of kTile, row by
// row. Keeping these instead of the pixels saves a whole picture a window (at scale 2, a large window's is
// megabytes) while still sending only the squares that changed.
struct SentPicture {
    int width = 0, height = 0;
    std::vector<uint64_t> tiles;
};

// One number for a square of a picture: `rows` rows of `rowBytes` bytes, `stride` apart. Two lanes of eight bytes
// a step, each step a bijection of its lane's state and of the bytes taken (an exclusive or, a multiplication by
// an odd number, a rotation): a square that differs from another in any one eight bytes always has another number.
uint64_t squareHash(const char* first, size_t rowBytes, size_t stride, int rows) {
    constexpr uint64_t k1 = 0x9e3779b97f4a7c15ull, k2 = 0xc2b2ae3d27d4eb4full;
    auto step = [](uint64_t h, uint64_t v, uint64_t k) {
        h = (h ^ v) * k;
        return (h << 29) | (h >> 35);
    };
    uint64_t a = 0x243f6a8885a308d3ull ^ rowBytes, b = 0x13198a2e03707344ull ^ uint64_t(rows);
    for (int row = 0; row < rows; ++row) {
        const char* at = first + size_t(row) * stride;
        size_t left = rowBytes;
        for (; left >= 16; at += 16, left -= 16) {
            uint64_t x, y;
            std::memcpy(&x, at, 8);
            std::memcpy(&y, at + 8, 8);
            a = step(a, x, k1);
            b = step(b, y, k2);
        }
        if (left >= 8) {
            uint64_t x;
            std::memcpy(&x, at, 8);
            a = step(a, x, k1);
            at += 8, left -= 8;
        }
        if (left > 0) {
            uint64_t x = 0;
            std::memcpy(&x, at, left);
            b = step(b, x, k2);
        }
    }
    uint64_t h = a ^ ((b << 17) | (b >> 47));
    h ^= h >> 33, h *= 0xff51afd7ed558ccdull, h ^= h >> 33;
    return h;
}

std::vector<uint64_t> tileHashes(const WindowPixels& p) {
    std::vector<uint64_t> out;
    const int columns = (p.width + kTile - 1) / kTile, rows = (p.height + kTile - 1) / kTile;
    out.reserve(size_t(columns) * size_t(rows));
    for (int ty = 0; ty < p.height; ty += kTile) {
        const int th = std::min(kTile, p.height - ty);
        for (int tx = 0; tx < p.width; tx += kTile) {
            const int tw = std::min(kTile, p.width - tx);
            out.push_back(squareHash(p.rgba.data() + (size_t(ty) * size_t(p.width) + size_t(tx)) * 4, size_t(tw) * 4,
                                     size_t(p.width) * 4, th));
        }
    }
    return out;
}

// The regions of `now` that differ from what was sent before: squares of kTile, joined along each row of squares.
std::vector<dk::WindowPicture::Region> changedRegions(const SentPicture* before, const WindowPixels& now,
                                                      const std::vector<uint64_t>& tiles) {
    std::vector<dk::WindowPicture::Region> out;
    auto cut = [&](int x, int y, int w, int h) {
        // Filled row by row as it grows: never cleared first.
        dk::WindowPicture::Region r{x, y, w, h, {}};
        r.rgba.reserve(size_t(w) * size_t(h) * 4);
        for (int row = 0; row < h; ++row)
            r.rgba.append(now.rgba.data() + (size_t(y + row) * size_t(now.width) + size_t(x)) * 4, size_t(w) * 4);
        out.push_back(std::move(r));
    };
    if (!before || before->width != now.width || before->height != now.height || before->tiles.size() != tiles.size()) {
        cut(0, 0, now.width, now.height);
        return out;
    }
    // One step past the last square, so that a run reaching the right edge is cut too.
    const int columns = (now.width + kTile - 1) / kTile;
    for (int ty = 0, tileRow = 0; ty < now.height; ty += kTile, ++tileRow) {
        const int th = std::min(kTile, now.height - ty);
        int runStart = -1;
        for (int column = 0; column <= columns; ++column) {
            const int tx = column * kTile;
            const size_t i = size_t(tileRow) * size_t(columns) + size_t(column);
            const bool changed = column < columns && tiles[i] != before->tiles[i];
            if (changed && runStart < 0) runStart = tx;
            if (!changed && runStart >= 0) {
                cut(runStart, ty, std::min(tx, now.width) - runStart, th);
                runStart = -1;
            }
        }
    }
    return out;
}

// A window's picture on its way to the desktop: the whole of it, or squares of it drawn anew (by number, each
// its own rows) over what the desktop holds.
struct PictureUpdate {
    int width = 0, height = 0;
    std::shared_ptr<WindowPixels> whole;
    std::map<size_t, std::string> squares;
    void merge(PictureUpdate&& later) {
        const bool holds = whole || !squares.empty();
        if (later.whole || !holds || later.width != width || later.height != height) {
            *this = std::move(later);
            return;
        }
        const detail::Squares grid{width, height};
        for (auto& [i, px] : later.squares) {
            if (!whole) {
                squares[i] = std::move(px);
                continue;
            }
            const PixelRect r = grid.at(i);
            for (int row = 0; row < r.height; ++row)
                std::copy_n(px.data() + size_t(row) * size_t(r.width) * 4, size_t(r.width) * 4,
                            whole->rgba.data() + (size_t(r.y + row) * size_t(width) + size_t(r.x)) * 4);
        }
    }
};

// What one commit hands to the desktop; a later one merged in keeps only the latest of each window.
struct Mail {
    Json app;                                      // null: as it was
    std::vector<std::string> closes, creates;      // keys, in order
    std::map<std::string, Json> shapes;            // the latest shape of each (a create's own included)
    std::map<std::string, PictureUpdate> pictures;
    std::optional<std::vector<std::string>> order;  // front to back
    bool empty() const { return app.is_null() && closes.empty() && creates.empty() && shapes.empty() && pictures.empty() && !order; }
    void merge(Mail&& later) {
        if (!later.app.is_null()) app = std::move(later.app);
        for (auto& k : later.closes) {
            shapes.erase(k);
            pictures.erase(k);
            auto c = std::find(creates.begin(), creates.end(), k);
            if (c != creates.end())
                creates.erase(c);   // never sent: nothing to close
            else
                closes.push_back(k);
        }
        for (auto& k : later.creates) creates.push_back(k);
        for (auto& [k, s] : later.shapes) shapes[k] = std::move(s);
        for (auto& [k, p] : later.pictures) {
            auto it = pictures.find(k);
            if (it == pictures.end()) pictures.emplace(k, std::move(p));
            else it->second.merge(std::move(p));
        }
        if (later.order) order = std::move(later.order);
    }
};

// What a window's or status item's shape is made of, kept to tell without building its Json that it did not
// change: every field of the shape (and a status item's label, its one element) as the shape has it.
struct ShapeFields {
    double x = 0, y = 0, width = 0, height = 0;
    int level = 0;
    std::string title;
    double alpha = 1;
    const char* sharing = "readOnly";
    bool shadow = false, frost = false;
    int corner = 0;
    bool ignoresMouse = false, nonactivating = false;
    std::string label;
    bool operator==(const ShapeFields& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height && level == o.level && title == o.title &&
               alpha == o.alpha && std::strcmp(sharing, o.sharing) == 0 && shadow == o.shadow && frost == o.frost &&
               corner == o.corner && ignoresMouse == o.ignoresMouse && nonactivating == o.nonactivating && label == o.label;
    }
    Json frame() const { return Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}}; }
    Json shape() const {
        return Json{{"frame", frame()}, {"level", level}, {"title", title}, {"alpha", alpha}, {"sharing", sharing},
                    {"shadow", shadow}, {"frost", frost}, {"corner", corner}, {"ignoresMouse", ignoresMouse},
                    {"nonactivating", nonactivating}, {"onScreen", true}};
    }
};
ShapeFields fieldsAt(const Rect& r) {
    ShapeFields f;
    f.x = r.x, f.y = screensTop() - r.maxY(), f.width = r.width, f.height = r.height;
    return f;
}

struct Published {
    std::optional<ShapeFields> fields;   // what `shape` was made of (none: a shape built each time)
    Json shape;      // without the elements
    Json elements;   // what a screen reader finds in it, as last sent
    uint64_t drawKey = 0;
    std::optional<uint64_t> contentKey;   // of the content last drawn (none: it draws by itself)
    std::optional<ui::PaintedParts> parts;   // what its content drew where, last time (none: unknown)
    bool drawn = false;
};

// A desktop in this process with the screens as the application has them, which can draw the screen.
std::unique_ptr<dk::Desktop> inProcessDesktop() {
    Json world = Json::object();
    Json screens = Json::array();
    const double top = screensTop();
    uint32_t id = 1;
    for (const auto& s : Screen::screens()) {
        auto flip = [&](const Rect& r) { return Json{{"x", r.x}, {"y", top - r.maxY()}, {"width", r.width}, {"height", r.height}}; };
        screens.push_back(Json{{"id", id++}, {"frame", flip(s.frame)}, {"visibleFrame", flip(s.visibleFrame)}, {"scale", s.backingScaleFactor}});
    }
    world["screens"] = screens;
    world["privateFunctions"] = Json::array();
    return dk::localDesktop(world, dk::draw::renderer());
}

}  // namespace

struct WindowServer::Impl {
    WindowServer* owner = nullptr;
    bool running = false;
    bool threaded = false;
    dk::Desktop* desk = nullptr;                 // where the main thread publishes (inline)
    std::unique_ptr<dk::Desktop> own;            // the connection (threaded) or in-process desktop of our own
    std::unique_ptr<dk::Desktop::Subscription> input;
    loop::Timer poll;                            // plain fields (a level, a title) change unannounced
    loop::Timer animation;
    bool commitPending = false;
    std::set<int> dirty;                         // windows whose content changed
    std::map<std::string, Published> published;
    std::vector<std::string> order;
    Json app;
    int drawings = 0, partDrawings = 0;
    std::atomic<bool> lost{false};

    // The sender's side (threaded), and the numbers it learnt (both modes).
    mutable std::mutex mu;
    std::condition_variable cv;
    Mail mail;
    bool busy = false, quitting = false;
    std::thread sender;
    std::map<std::string, uint32_t> numbers;                           // key -> the desktop's number
    std::map<std::string, SentPicture> sent;                           // what the desktop holds, by key (sender only)
    // What the desktop may not hold as we last sent it (a drawing it refused or that came for nothing it holds):
    // drawn whole at the next commit, which one of them asks for at once.
    std::set<std::string> stale;
    std::weak_ptr<Impl> self;
    std::set<std::string> refused;                                     // said once each
    struct PictureAsk {
        double scale = 1;
        bool done = false;
        std::optional<std::string> png;
        std::string error;
    };
    std::shared_ptr<PictureAsk> pictureAsk;

    // Drag of a window by its title bar (or its background).
    Window* dragging = nullptr;
    Point dragFrom;
    // A wheel's turn waiting for the main thread: the turns after it at the same place are added to it, until
    // other input comes between, so a flood of them is one scroll and never a queue of them.
    std::mutex wheelMu;
    std::shared_ptr<Json> wheel;
    // Hands an entry of the desktop's input to the main thread, a wheel's turn joined to the waiting one.
    void takeInput(const Json& entry);

    // Every step against the desktop: a lost one ends publishing (said once).
    template <class Fn>
    bool guard(Fn fn) {
        try {
            fn();
            return true;
        } catch (const dk::DesktopUnavailable& e) {
            loseDesktop(e.what());
            return false;
        }
    }
    void deliver(Mail m);
    void apply(dk::Desktop& d, Mail& m);
    void drawWholeSoon(const std::string& key);
    void loseDesktop(const std::string& why);
    void run();
    // The sender's: the desktop's screens taken, its input listened to. False when the desktop cannot be reached.
    bool connect();
    // The sender's, while the desktop is lost: tried again after a back-off; once it answers, everything is
    // published anew (windows, status item, pictures) and the main thread is told.
    void reconnect();

    std::function<void(const Json&)> onEntry;   // the person's input, handed to the main queue
    uint64_t lostSession = 0;                   // the connection the desktop was lost on
    double backoff = 0.25;
};


namespace {
bool sameWheel(const Json& a, const Json& b) {
    const Json* ea = b::object(a, "event");
    const Json* eb = b::object(b, "event");
    return ea && eb && a.value("window", Json()) == b.value("window", Json()) && ea->value("location", Json()) == eb->value("location", Json()) &&
           b::has(*ea, "pointDelta1") == b::has(*eb, "pointDelta1") && ea->value("flags", Json()) == eb->value("flags", Json());
}
void addWheel(Json& into, const Json& more) {
    Json& e = into["event"];
    for (const char* k : {"pointDelta1", "pointDelta2"})
        if (auto v = b::number(more, k)) e[k] = b::number(e, k).value_or(0) + *v;
    for (const char* k : {"wheel1", "wheel2"})
        if (auto v = b::strictInt(more, k))
            e[k] = std::clamp<int64_t>(b::strictInt(e, k).value_or(0) + *v, INT32_MIN, INT32_MAX);
}
}  // namespace

void WindowServer::Impl::takeInput(const Json& entry) {
    const Json* event = b::object(entry, "event");
    const bool turn = event && b::strictInt(*event, "type") == int64_t(EventType::scrollWheel);
    std::weak_ptr<Impl> weak = self;
    {
        std::lock_guard lock(wheelMu);
        if (!turn) {
            wheel.reset();
        } else if (wheel && sameWheel(*wheel, entry)) {
            addWheel(*wheel, *event);
            return;
        } else {
            auto mine = wheel = std::make_shared<Json>(entry);
            loop::Queue::main().async([weak, mine] {
                auto s = weak.lock();
                if (!s || !s->running) return;
                Json taken;
                {
                    std::lock_guard lock(s->wheelMu);
                    if (s->wheel == mine) s->wheel.reset();
                    taken = *mine;
                }
                s->owner->handleInput(taken);
            });
            return;
        }
    }
    loop::Queue::main().async([weak, entry] {
        if (auto s = weak.lock(); s && s->running) s->owner->handleInput(entry);
    });
}

void WindowServer::Impl::loseDesktop(const std::string& why) {
    if (lost.exchange(true)) return;
    {
        std::lock_guard lock(mu);   // a sender about to wait sees it
    }
    cv.notify_all();   // the sender starts trying again
    loop::Queue::main().async([why] {
        b::Log::line("vond", "the desktop went away (" + why + "): this application's windows are no longer shown; it runs on");
    });
}

bool WindowServer::Impl::connect() {
    return guard([&] {
        auto screens = own->screens();
        std::vector<Screen> mine;
        const double primaryTop = screens.empty() ? 0 : screens.front().frame.y + screens.front().frame.height;
        for (const auto& s : screens) {
            auto flip = [&](const dk::Rect& r) { return Rect{r.x, primaryTop - (r.y + r.height), r.width, r.height}; };
            mine.push_back(Screen{"Display " + std::to_string(s.id), flip(s.frame), flip(s.visibleFrame), s.scale});
        }
        if (!mine.empty()) {
            loop::Queue::main().async([mine] {
                if (!(Screen::screens() == mine)) Screen::configure(mine);
            });
        }
        auto sub = own->subscribe({"windowEvent"}, onEntry, [this] { loseDesktop("its connection ended"); });
        std::lock_guard lock(mu);
        input = std::move(sub);
    });
}

void WindowServer::Impl::reconnect() {
    // Asked on a connection that is still there (a desktop that stalled past the wait): what it holds of ours is
    // closed first, or it would be shown twice.
    std::map<std::string, uint32_t> held;
    {
        std::lock_guard lock(mu);
        held.swap(numbers);
    }
    const bool answers = guard([&] { (void)own->screens(); });
    if (!answers) {
        std::lock_guard lock(mu);
        if (numbers.empty()) numbers.swap(held);
        backoff = std::min(backoff * 2, 2.0);
        return;
    }
    if (own->session() == lostSession)
        for (const auto& entry : held) guard([&] { own->closeWindow(entry.second); });
    lost = false;
    std::unique_ptr<dk::Desktop::Subscription> old;
    {
        std::lock_guard lock(mu);
        old = std::move(input);
        sent.clear();
        stale.clear();
        refused.clear();
        mail = Mail();
    }
    old.reset();
    if (!connect()) {
        backoff = std::min(backoff * 2, 2.0);
        return;
    }
    backoff = 0.25;
    loop::Queue::main().async([weak = self] {
        auto s = weak.lock();
        if (!s || !s->running) return;
        b::Log::line("vond", "the desktop answers again: this application's windows are shown again");
        s->published.clear();
        s->order.clear();
        s->app = Json();
        s->owner->setNeedsCommit();
    });
}

// The desktop holds another picture of a window than the one we think it does: the next commit draws it whole.
void WindowServer::Impl::drawWholeSoon(const std::string& key) {
    {
        std::lock_guard lock(mu);
        sent.erase(key);
        stale.insert(key);
    }
    loop::Queue::main().async([weak = self] {
        if (auto s = weak.lock(); s && s->running) s->owner->setNeedsCommit();
    });
}

void WindowServer::Impl::apply(dk::Desktop& d, Mail& m) {
    if (lost) return;
    auto refuse = [&](const std::string& key, const std::string& why) {
        std::lock_guard lock(mu);
        if (!refused.insert(key + ": " + why).second) return;
        loop::Queue::main().async([key, why] { b::Log::line("vond", "the desktop refused window " + key + ": " + why); });
    };
    auto numberOf = [&](const std::string& key) -> std::optional<uint32_t> {
        std::lock_guard lock(mu);
        auto it = numbers.find(key);
        return it == numbers.end() ? std::nullopt : std::optional(it->second);
    };
    guard([&] {
        std::string why;
        if (!m.app.is_null() && !d.call("app.announce", m.app, &why)) refuse("of the application", why);
        for (const auto& k : m.closes) {
            if (auto n = numberOf(k)) d.closeWindow(*n);
            std::lock_guard lock(mu);
            numbers.erase(k);
            sent.erase(k);
        }
        for (const auto& k : m.creates) {
            auto r = d.call("windows.create", m.shapes[k], &why);
            auto n = r ? b::strictInt(*r, "number") : std::nullopt;
            if (!n) {
                refuse(k, why);
                continue;
            }
            std::lock_guard lock(mu);
            numbers[k] = uint32_t(*n);
            m.shapes.erase(k);   // it has them already
        }
        for (const auto& [k, shape] : m.shapes)
            if (auto n = numberOf(k); n && !d.reshapeWindow(*n, shape, &why)) refuse(k, why);
        for (auto& [k, update] : m.pictures) {
            auto n = numberOf(k);
            if (!n || update.width <= 0) continue;
            SentPicture* before = nullptr;
            if (auto it = sent.find(k); it != sent.end() && it->second.width == update.width && it->second.height == update.height)
                before = &it->second;
            dk::WindowPicture p;
            p.width = update.width;
            p.height = update.height;
            if (auto& pic = update.whole) {
                auto tiles = tileHashes(*pic);
                if (!before) {
                    // All of it, as it is: the picture goes with this mail, so it is not copied first.
                    p.regions.push_back({0, 0, pic->width, pic->height, std::move(pic->rgba)});
                    pic.reset();
                } else {
                    p.regions = changedRegions(before, *pic, tiles);
                }
                const bool drawn = p.regions.empty() || d.drawWindow(*n, p, &why);
                // Its bytes serve the next picture drawn of its size.
                if (!before) detail::givePixels(std::move(p.regions.front().rgba));
                else detail::givePixels(std::move(pic->rgba));
                if (!drawn) {
                    refuse(k, why);
                    // Only the changes were sent, and maybe not all of them: the desktop's picture is neither the
                    // old one nor this, and is sent whole at once. A whole one refused is not sent again until
                    // the window changes (the squares of that change then find nothing to go over).
                    if (before) {
                        drawWholeSoon(k);
                    } else {
                        std::lock_guard lock(mu);
                        sent.erase(k);
                    }
                    continue;
                }
                sent[k] = SentPicture{update.width, update.height, std::move(tiles)};
                continue;
            }
            if (!before) {
                drawWholeSoon(k);   // the desktop holds nothing these squares could go over
                continue;
            }
            // Squares drawn anew: those that did change, joined along each row of squares.
            const detail::Squares grid{update.width, update.height};
            std::vector<size_t> changed;
            for (auto& [i, px] : update.squares) {
                if (i >= before->tiles.size()) continue;
                const PixelRect r = grid.at(i);
                const uint64_t h = squareHash(px.data(), size_t(r.width) * 4, size_t(r.width) * 4, r.height);
                if (h == before->tiles[i]) continue;
                before->tiles[i] = h;
                changed.push_back(i);
            }
            for (size_t at = 0; at < changed.size();) {
                size_t end = at + 1;
                const size_t columns = size_t(grid.columns());
                while (end < changed.size() && changed[end] == changed[end - 1] + 1 && changed[end] / columns == changed[at] / columns) ++end;
                const PixelRect first = grid.at(changed[at]);
                int width = 0;
                for (size_t i = at; i < end; ++i) width += grid.at(changed[i]).width;
                dk::WindowPicture::Region region{first.x, first.y, width, first.height, std::string(size_t(width) * size_t(first.height) * 4, '\0')};
                int x = 0;
                for (size_t i = at; i < end; ++i) {
                    const PixelRect r = grid.at(changed[i]);
                    const std::string& px = update.squares[changed[i]];
                    for (int row = 0; row < r.height; ++row)
                        std::copy_n(px.data() + size_t(row) * size_t(r.width) * 4, size_t(r.width) * 4,
                                    region.rgba.data() + (size_t(row) * size_t(width) + size_t(x)) * 4);
                    x += r.width;
                }
                p.regions.push_back(std::move(region));
                at = end;
            }
            if (!p.regions.empty() && !d.drawWindow(*n, p, &why)) {
                refuse(k, why);
                drawWholeSoon(k);
            }
        }
        if (m.order) {
            std::vector<uint32_t> front;
            for (const auto& k : *m.order)
                if (auto n = numberOf(k)) front.push_back(*n);
            if (!front.empty() && !d.restackWindows(front, &why)) refuse("order", why);
        }
    });
}

void WindowServer::Impl::deliver(Mail m) {
    if (m.empty() || lost) return;
    if (!threaded) {
        if (desk) apply(*desk, m);
        return;
    }
    {
        std::lock_guard lock(mu);
        mail.merge(std::move(m));
    }
    cv.notify_all();
}

// The sender: takes what the main thread committed, newest merged over older, and writes it to the desktop.
void WindowServer::Impl::run() {
    for (;;) {
        Mail m;
        std::shared_ptr<PictureAsk> ask;
        {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return quitting || lost || !mail.empty() || (pictureAsk && !pictureAsk->done); });
            if (quitting) return;
            if (lost) {
                if (pictureAsk && !pictureAsk->done) {
                    pictureAsk->error = "the desktop went away";
                    pictureAsk->done = true;
                    cv.notify_all();
                }
                lostSession = own->session();
                cv.wait_for(lock, std::chrono::duration<double>(backoff), [&] { return quitting; });
                if (quitting) return;
                lock.unlock();
                reconnect();
                continue;
            }
            std::swap(m, mail);
            if (mail.empty() && pictureAsk && !pictureAsk->done) ask = pictureAsk;
            busy = true;
        }
        apply(*own, m);
        if (ask) {
            std::string why;
            std::optional<std::string> png;
            guard([&] {
                if (auto r = own->call("screen.picture", Json{{"scale", ask->scale}}, &why))
                    if (auto text = b::str(*r, "png")) png = b::base64Decode(*text);
            });
            std::lock_guard lock(mu);
            ask->png = std::move(png);
            ask->error = lost ? "the desktop went away" : why;
            ask->done = true;
        }
        {
            std::lock_guard lock(mu);
            busy = false;
        }
        cv.notify_all();
    }
}

WindowServer& WindowServer::shared() {
    static WindowServer* s = new WindowServer();   // lives to the end of the process
    return *s;
}

WindowServer::WindowServer() : m(std::make_shared<Impl>()) {
    m->owner = this;
    m->self = m;
}
WindowServer::~WindowServer() { stop(); }

bool WindowServer::isRunning() const { return m->running; }
bool WindowServer::desktopLost() const { return m->lost; }
bool WindowServer::tracksMenus() const { return m->running && m->threaded && !m->lost; }
int WindowServer::drawings() const { return m->drawings; }
int WindowServer::partDrawings() const { return m->partDrawings; }

void WindowServer::start(dk::Desktop* desktop) {
    if (m->running) return;
    m->running = true;
    m->lost = false;
    m->published.clear();
    m->order.clear();
    m->app = Json();
    m->numbers.clear();
    m->sent.clear();
    m->stale.clear();
    m->refused.clear();
    Impl* impl = m.get();
    std::weak_ptr<Impl> weak = m;
    auto onEntry = [weak](const Json& entry) {
        if (auto s = weak.lock()) s->takeInput(entry);
    };
    if (desktop) {
        m->threaded = false;
        m->desk = desktop;
        m->guard([&] { m->input = desktop->subscribe({"windowEvent"}, onEntry); });
    } else if (auto path = b::Env::nonEmpty("MIRRAVEL_DESKTOP")) {
        m->threaded = true;
        m->own = dk::connectDesktop(*path);
        m->desk = nullptr;
        m->quitting = false;
        // Listening, and taking the desktop's screens, off the main thread: a slow desktop holds nobody.
        m->onEntry = onEntry;
        m->backoff = 0.25;
        m->sender = std::thread([impl] {
            impl->connect();
            impl->run();
        });
    } else {
        // No desktop named: one of our own in this process, which can still draw the screen.
        m->threaded = false;
        m->own = inProcessDesktop();
        m->desk = m->own.get();
        m->guard([&] { m->input = m->desk->subscribe({"windowEvent"}, onEntry); });
    }
    // The one server of the application tells its desktop of each change of the hot keys at once.
    if (this == &shared()) HotKey::setObserver([this] { setNeedsCommit(); });
    // Plain members (a level, a title, a status item's title) change without a word: looked at once a second.
    m->poll = loop::Timer::repeating(1.0, loop::TimerModes::common, [this] { commit(); });
    setNeedsCommit();
}

void WindowServer::stop() {
    if (!m->running) return;
    m->running = false;
    if (this == &shared()) HotKey::setObserver({});
    m->poll.invalidate();
    m->animation.invalidate();
    if (m->threaded) {
        {
            std::lock_guard lock(m->mu);
            m->quitting = true;
        }
        m->cv.notify_all();
        if (m->sender.joinable()) m->sender.join();
    } else if (m->desk) {
        // The in-process desktop keeps what a connection made until it ends: closed one by one here.
        m->guard([&] {
            for (const auto& [k, n] : m->numbers) m->desk->closeWindow(n);
        });
    }
    {
        std::lock_guard lock(m->mu);
        m->input.reset();
        m->numbers.clear();
        m->sent.clear();
        m->stale.clear();
        m->mail = Mail();
    }
    m->own.reset();
    m->desk = nullptr;
    m->published.clear();
    m->order.clear();
    m->dirty.clear();
}

void WindowServer::setNeedsCommit() {
    if (!m->running || m->commitPending) return;
    m->commitPending = true;
    // At the end of the turn, after the views changed in it are up to date: one drawing however many changes.
    loop::RunLoop::main().atTurnEnd(loop::RunLoop::TurnEnd::display, [weak = std::weak_ptr<Impl>(m)] {
        auto s = weak.lock();
        if (!s) return;
        s->commitPending = false;
        if (s->running) s->owner->commit();
    });
}

void WindowServer::setNeedsDisplay(const Window* window) {
    if (!m->running || !window) return;
    m->dirty.insert(window->windowNumber());
    setNeedsCommit();
}

std::optional<uint32_t> WindowServer::numberOf(const Window& window) const {
    std::lock_guard lock(m->mu);
    auto it = m->numbers.find("w" + std::to_string(window.windowNumber()));
    return it == m->numbers.end() ? std::nullopt : std::optional(it->second);
}

void WindowServer::commit() {
    if (!m->running || m->lost) return;
    auto& app = Application::shared();
    struct Desired {
        std::string key;
        Json shape;
        uint64_t drawKey = 0;
        bool dirty = false;
        // The shape's fields, its Json built from them only when they changed; none: `shape` as it is.
        std::optional<ShapeFields> fields;
        std::function<Json(const ShapeFields&)> elements;   // a status item's, made of its fields
        std::function<WindowPixels()> draw;
        const Window* window = nullptr;
        double scale = 1;
    };
    std::vector<Desired> want;
    bool moving = false;
    const auto windows = app.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {   // front to back
        Window* w = *it;
        if (!w->isVisible() || !w->isOnActiveSpace() || w->isMiniaturized() || w->className() == "NSStatusBarWindow") continue;
        const Rect f = w->frame();
        if (f.width <= 0 || f.height <= 0) continue;
        const bool titled = w->isTitled();
        Desired d;
        d.key = "w" + std::to_string(w->windowNumber());
        d.window = w;
        ShapeFields& s = d.fields.emplace(fieldsAt(f));
        s.level = w->level;
        s.title = w->title;
        s.alpha = std::clamp(w->alphaValue, 0.0, 1.0);
        s.sharing = w->sharingType == SharingType::none ? "none" : w->sharingType == SharingType::readWrite ? "readWrite" : "readOnly";
        s.shadow = w->hasShadow && (w->isOpaque || titled);
        s.frost = !w->isOpaque && !titled;
        s.corner = titled ? 10 : 0;
        s.ignoresMouse = w->ignoresMouseEvents();
        s.nonactivating = w->isNonactivatingPanel();
        const double scale = pictureScale(w->screen() ? w->screen()->backingScaleFactor : Screen::maximumBackingScale());
        uint64_t k = 1469598103934665603ull;
        mix(k, f.width), mix(k, f.height), mix(k, scale), mix(k, w->title), mix(k, uint64_t(w->styleMask()));
        mix(k, uint64_t(w->titleVisibility == TitleVisibility::visible)), mix(k, uint64_t(w->isOpaque));
        mix(k, uint64_t(w->standardButtonsHidden)), mix(k, uint64_t(w->titlebarAppearsTransparent));
        auto bg = w->backgroundColor.resolve(ui::ColorScheme::light);
        mix(k, bg.r), mix(k, bg.g), mix(k, bg.b), mix(k, bg.a);
        if (auto* t = w->toolbar()) {
            mix(k, uint64_t(t->isVisible)), mix(k, t->selectedItemIdentifier().value_or(""));
            for (auto& item : t->items()) mix(k, item->label), mix(k, uint64_t(item->isEnabled));
        }
        d.drawKey = k;
        d.dirty = m->dirty.count(w->windowNumber()) > 0;
        if (anyAnimating(w->contentView())) {
            d.dirty = true;
            moving = true;
        }
        d.draw = [w, scale] { return detail::drawWindowPixels(*w, scale); };
        d.scale = scale;
        want.push_back(std::move(d));
    }
    const double maxScale = pictureScale(Screen::maximumBackingScale());
    for (auto* item : StatusBar::system().items()) {
        auto sf = item->screenFrame();
        auto* button = item->button();
        if (!sf || !button || sf->width <= 0) continue;
        Desired d;
        d.key = "s" + std::to_string(reinterpret_cast<uintptr_t>(item));
        ShapeFields& s = d.fields.emplace(fieldsAt(*sf));
        s.level = windowLevel::status;
        s.title = "";
        s.nonactivating = true;
        s.label = button->accessibilityLabel;
        d.elements = [](const ShapeFields& s) {
            Json el = Json::array();
            if (!s.label.empty()) el.push_back(Json{{"role", "AXMenuBarItem"}, {"label", s.label}, {"frame", s.frame()}});
            return el;
        };
        uint64_t k = 1469598103934665603ull;
        mix(k, sf->width), mix(k, sf->height), mix(k, button->title), mix(k, uint64_t(button->imageSets()));
        mix(k, button->alphaValue), mix(k, uint64_t(item->menu && item->menu->isOpen()));
        if (button->contentTintColor) {
            auto c = button->contentTintColor->resolve(ui::ColorScheme::light);
            mix(k, c.r), mix(k, c.g), mix(k, c.b);
        }
        d.drawKey = k;
        d.draw = [item, maxScale] { return detail::drawStatusItemPixels(*item, maxScale); };
        want.push_back(std::move(d));
    }
    if (Menu* open = app.openMenu()) {
        Size s = detail::menuSize(*open);
        auto screens = Screen::screens();
        const double right = screens.empty() ? 1440 : screens.front().frame.maxX();
        // Kept on the screen, as the system shifts a menu that would leave it.
        const double x = std::max(4.0, std::min(open->openLocation().x, right - s.width - 4));
        Rect f{x, open->openLocation().y - 1 - s.height, s.width, s.height};
        Desired d;
        d.key = "m" + std::to_string(reinterpret_cast<uintptr_t>(open));
        d.shape = Json{{"frame", frameJson(f)}, {"level", windowLevel::popUpMenu}, {"title", open->title}, {"alpha", 1.0},
                       {"sharing", "readOnly"}, {"shadow", true}, {"frost", false}, {"corner", 7},
                       {"ignoresMouse", false}, {"nonactivating", true}, {"onScreen", true}};
        Json el = Json::array();
        uint64_t k = 1469598103934665603ull;
        mix(k, s.width), mix(k, s.height);
        for (auto& i : open->items()) {
            mix(k, i->title), mix(k, uint64_t(i->enabled)), mix(k, uint64_t(i->state + 2)), mix(k, uint64_t(i->hidden));
            if (!i->hidden && !i->isSeparatorItem() && el.size() < 500)
                el.push_back(Json{{"role", "AXMenuItem"}, {"label", i->title}, {"enabled", i->enabled}});
        }
        d.shape["elements"] = el;
        d.drawKey = k;
        d.draw = [open, maxScale] { return detail::drawMenuPixels(*open, maxScale); };
        want.push_back(std::move(d));
    }

    Mail mail;
    std::set<std::string> seen;
    std::vector<std::string> order;
    for (auto& d : want) {
        seen.insert(d.key);
        order.push_back(d.key);
        auto it = m->published.find(d.key);
        const bool fresh = it == m->published.end();
        Published& p = m->published[d.key];
        // The same fields make the same shape (and a status item's same elements): it is not built again.
        const bool sameShape = !fresh && d.fields && p.fields && *d.fields == *p.fields;
        if (d.fields && !sameShape) {
            d.shape = d.fields->shape();
            if (d.elements) d.shape["elements"] = d.elements(*d.fields);
        }
        bool stale = false;
        {
            std::lock_guard lock(m->mu);
            stale = m->stale.erase(d.key) > 0;
        }
        bool redraw = fresh || stale || !p.drawn || p.drawKey != d.drawKey;
        std::optional<uint64_t> content;
        if (d.window && (redraw || d.dirty)) {
            content = contentKey(d.window->contentView());
            // Told of a change: drawn again only when what it shows did change.
            redraw = redraw || !content || content != p.contentKey;
        } else if (d.dirty) {
            redraw = true;
        }
        // What a screen reader finds in it changes with what it shows, and with where it is.
        Json elements;
        if (!sameShape && d.shape.contains("elements")) {
            elements = std::move(d.shape["elements"]);
            d.shape.erase("elements");
        }
        const bool moved = !fresh && !sameShape && d.shape.value("frame", Json()) != p.shape.value("frame", Json());
        if (redraw) {
            // The parts that changed since the last drawing are drawn again, and only they, when what they drew
            // is known; else the whole picture.
            // A small picture is drawn whole, which costs less than telling its parts (the sender still sends
            // only the squares that changed).
            std::optional<ui::PaintedParts> parts;
            if (d.window) {
                const Rect f = d.window->frame();
                const auto size = detail::pictureSize(f.width, f.height, d.scale);
                if (size && size_t(size->first) * size_t(size->second) >= kPartialPixels) parts = detail::windowParts(*d.window);
            }
            std::optional<std::map<size_t, std::string>> squares;
            if (parts && p.parts && p.drawn && !fresh && !stale && p.drawKey == d.drawKey)
                squares = detail::redrawSquares(*d.window, d.scale, *p.parts, *parts);
            if (squares) {
                if (!squares->empty()) {
                    ++m->drawings;
                    ++m->partDrawings;
                    const Rect f = d.window->frame();
                    const auto size = detail::pictureSize(f.width, f.height, d.scale);
                    mail.pictures[d.key] = PictureUpdate{size ? size->first : 0, size ? size->second : 0, nullptr, std::move(*squares)};
                }
            } else {
                auto pixels = std::make_shared<WindowPixels>(d.draw());
                ++m->drawings;
                mail.pictures[d.key] = PictureUpdate{pixels->width, pixels->height, std::move(pixels), {}};
            }
            p.drawKey = d.drawKey;
            p.contentKey = content;
            p.parts = std::move(parts);
            p.drawn = true;
        }
        bool newElements = false;
        if (d.window && (redraw || moved)) {
            elements = Json::array();
            elementsOf(d.window->contentView(), *d.window, elements);
        }
        // A status item's or menu's come with its shape; a window's are looked for when it was drawn or moved.
        if (d.window ? redraw || moved : !sameShape) {
            newElements = elements != p.elements;
            if (newElements) p.elements = std::move(elements);
        }
        if (fresh || (!sameShape && d.shape != p.shape) || newElements) {
            Json sent = sameShape ? p.shape : d.shape;
            if (fresh || newElements) sent["elements"] = p.elements.is_null() ? Json::array() : p.elements;
            if (fresh) mail.creates.push_back(d.key);
            mail.shapes[d.key] = std::move(sent);
        }
        if (!sameShape) {
            p.shape = std::move(d.shape);
            p.fields = std::move(d.fields);
        }
    }
    for (auto it = m->published.begin(); it != m->published.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        mail.closes.push_back(it->first);
        it = m->published.erase(it);
    }
    if (order != m->order) {
        mail.order = order;
        m->order = order;
    }
    m->dirty.clear();
    // The application itself: its name, its menus' titles while it is active, whether it is.
    Json titles = Json::array({app.name});
    if (app.isActive() && app.activationPolicy() == ActivationPolicy::regular)
        if (auto menu = app.mainMenu()) {
            bool first = true;
            for (auto& item : menu->items()) {
                if (!first && item->hasSubmenu() && titles.size() < 32) titles.push_back(item->submenu()->title);
                first = false;
            }
        }
    Json state = Json{{"name", app.name}, {"bundleId", base::Bundle::main().identifier()},
                      {"policy", app.activationPolicy() == ActivationPolicy::regular ? "regular"
                                 : app.activationPolicy() == ActivationPolicy::accessory ? "accessory" : "prohibited"},
                      {"active", app.isActive()}, {"menuTitles", titles}};
    // Its hot keys: the desktop hands their presses to it, whatever application is in front.
    Json keys = Json::array();
    for (const auto& [code, mods] : HotKey::combinations()) keys.push_back(Json::array({code, mods}));
    state["hotKeys"] = std::move(keys);
    if (state != m->app) {
        mail.app = state;
        m->app = state;
    }
    m->deliver(std::move(mail));
    // A layer that animates is drawn again while it does, some thirty times a second.
    if (moving && !m->animation.isValid())
        m->animation = loop::Timer::once(1.0 / 30, loop::TimerModes::common, [this] { commit(); });
}

bool WindowServer::flush(double seconds) {
    if (!m->running) return false;
    if (!m->threaded) return !m->lost;
    std::unique_lock lock(m->mu);
    return m->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return (m->mail.empty() && !m->busy) || m->lost; }) &&
           !m->lost;
}

std::optional<std::string> WindowServer::screenPNG(double scale, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!m->running) return fail("this application publishes no windows");
    commit();
    if (m->lost) return fail("the desktop went away");
    if (!m->threaded) {
        std::string why;
        std::optional<Json> r;
        if (!m->guard([&] { r = m->desk->call("screen.picture", Json{{"scale", scale}}, &why); })) return fail("the desktop went away");
        auto text = r ? b::str(*r, "png") : std::nullopt;
        auto png = text ? b::base64Decode(*text) : std::nullopt;
        if (!png) return fail(why.empty() ? "the desktop sent no picture" : why);
        return png;
    }
    auto ask = std::make_shared<Impl::PictureAsk>();
    ask->scale = scale;
    std::unique_lock lock(m->mu);
    m->pictureAsk = ask;
    m->cv.notify_all();
    if (!m->cv.wait_for(lock, std::chrono::seconds(30), [&] { return ask->done; })) return fail("the desktop did not draw the screen in 30 s");
    if (!ask->png) return fail(ask->error.empty() ? "the desktop sent no picture" : ask->error);
    return ask->png;
}

void WindowServer::handleInput(const Json& entry) {
    if (b::strictInt(entry, "toPid").value_or(0) != ::getpid()) return;
    const Json* event = b::object(entry, "event");
    if (!event) return;
    const int type = int(b::strictInt(*event, "type").value_or(0));
    const std::string kind = b::str(*event, "kind").value_or("");
    auto& app = Application::shared();
    if (kind == "deactivate") {   // the person went to another application
        app.deactivate();
        return;
    }
    if (kind == "hotKey") {   // one of our hot keys, pressed wherever the person was
        auto code = b::strictInt(*event, "keyCode"), mods = b::strictInt(*event, "modifiers");
        if (code && mods && *code >= 0 && *code <= 0xffff && *mods >= 0 && *mods <= 0xffff)
            HotKey::press(uint32_t(*code), uint32_t(*mods));
        return;
    }
    Point at;
    if (const Json* loc = b::object(*event, "location"))
        at = {b::number(*loc, "x").value_or(0), screensTop() - b::number(*loc, "y").value_or(0)};
    // Which of ours the desktop found under the point.
    std::string key;
    if (auto number = b::strictInt(entry, "window")) {
        std::lock_guard lock(m->mu);
        for (const auto& [k, n] : m->numbers)
            if (int64_t(n) == *number) key = k;
    }
    const uint64_t flags = uint64_t(b::strictInt(*event, "flags").value_or(0));
    const auto modifiers = ModifierFlags(flags) & ModifierFlags::deviceIndependentMask;
    // While a menu is open, a press chooses the item under it, or anywhere else closes the menu.
    if (Menu* open = app.openMenu(); open && (type == int(EventType::leftMouseDown) || type == int(EventType::rightMouseDown))) {
        if (key == "m" + std::to_string(reinterpret_cast<uintptr_t>(open))) {
            const Json& shape = m->published[key].shape;
            const double top = b::number(shape.value("frame", Json::object()), "y").value_or(0);
            const double y = b::number(*b::object(*event, "location"), "y").value_or(0);
            if (MenuItem* item = detail::menuItemAt(*open, y - top); item && item->enabled && !item->hasSubmenu())
                open->choose(item->title);
            return;
        }
        open->cancelTracking();
        return;
    }
    if (Menu* open = app.openMenu(); open && type == int(EventType::keyDown) && b::str(*event, "key") == std::string("escape")) {
        open->cancelTracking();
        return;
    }
    if (type == int(EventType::leftMouseDown) || type == int(EventType::rightMouseDown)) {
        const bool right = type == int(EventType::rightMouseDown);
        if (key.rfind("s", 0) == 0) {
            for (auto* item : StatusBar::system().items())
                if ("s" + std::to_string(reinterpret_cast<uintptr_t>(item)) == key) route::statusItemClick(*item, right, modifiers);
            return;
        }
        Window* target = route::mouseDown(at, right);
        m->dragging = nullptr;
        // A titled window is moved by its title bar, and some by their background.
        if (target && !right &&
            ((target->isTitled() && at.y >= target->frame().maxY() - target->chromeHeight()) || target->isMovableByWindowBackground)) {
            m->dragging = target;
            m->dragFrom = at;
        }
        return;
    }
    if (type == int(EventType::leftMouseDragged)) {
        if (route::mouseDragged(at) || !m->dragging) return;   // a drag gesture's, else the window's
        bool alive = false;
        for (auto* w : app.windows()) alive = alive || w == m->dragging;
        if (!alive) {
            m->dragging = nullptr;
            return;
        }
        Rect f = m->dragging->frame();
        m->dragging->setFrameOrigin({f.x + at.x - m->dragFrom.x, f.y + at.y - m->dragFrom.y});
        m->dragFrom = at;
        return;
    }
    if (type == int(EventType::leftMouseUp)) {
        m->dragging = nullptr;
        route::mouseUp(at);
        return;
    }
    if (type == int(EventType::scrollWheel)) {
        // A person's wheel through the desktop comes in points; a posted one by whole lines.
        const auto points = b::number(*event, "pointDelta1");
        if (points) route::scroll(at, *points, b::number(*event, "pointDelta2").value_or(0), true);
        else route::scroll(at, double(b::strictInt(*event, "wheel1").value_or(0)), double(b::strictInt(*event, "wheel2").value_or(0)), false);
        return;
    }
    if (type == int(EventType::keyDown)) {
        std::string name = b::str(*event, "key").value_or("");
        std::string text = b::str(*event, "unicode").value_or("");
        Event e = route::keyEvent(name.empty() ? text : name, modifiers);
        if (auto code = b::strictInt(*event, "keyCode"); code && *code >= 0 && *code < 0xffff && name.empty()) e.keyCode = uint16_t(*code);
        if (!text.empty()) e.characters = text;
        route::keyDown(e);
    }
}

// ---- Pictures of this application's windows alone, on a desktop of their own

std::string Application::snapshotPNG(double scale) const {
    auto desk = inProcessDesktop();
    WindowServer own;
    own.start(desk.get());
    auto png = own.screenPNG(scale);
    own.stop();
    return png.value_or("");
}

bool Application::snapshot(const std::string& path, double scale) const {
    // Only a file is replaced, and only whole: a FIFO would hold the writer for good, a link would lead the
    // picture elsewhere, and a reader never sees half a picture.
    const auto info = base::lstat(path);
    if (info.exists && !info.isRegular) return false;
    auto& server = WindowServer::shared();
    std::string png = server.isRunning() ? server.screenPNG(scale).value_or("") : snapshotPNG(scale);
    return !png.empty() && base::writeAtomic(path, png);
}

namespace {
struct ScreenPreview {
    std::function<std::shared_ptr<void>(ui::Language)> arrange;
    std::shared_ptr<std::map<ui::Language, std::string>> pictures = std::make_shared<std::map<ui::Language, std::string>>();
    ui::View body(ui::Context& ctx) const {
        auto language = ctx.env(ui::env::language).value_or(ui::Language::en);
        auto& png = (*pictures)[language];
        if (png.empty()) {
            auto kept = arrange(language);
            png = Application::shared().snapshotPNG(2);
        }
        Rect bounds;
        for (auto& s : Screen::screens()) bounds = unionRect(bounds, s.frame);
        if (isEmpty(bounds)) bounds = {0, 0, 1440, 900};
        return ui::Image::fromBytes(png, "screen").resizable().frame(bounds.width, bounds.height);
    }
};
}  // namespace

ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange) {
    return ui::view(ScreenPreview{std::move(arrange)});
}

}  // namespace platform::appkit
