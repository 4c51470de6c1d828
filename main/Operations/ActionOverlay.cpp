#include "main/Operations/ActionOverlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "main/Operations/OpenedOperation.hpp"
#include "main/Operations/PointerPanel.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace b = platform::base;
namespace ui = platform::ui;

namespace {

double uptimeNow() { return platform::loop::Clock::current().uptime(); }

// An integral number: an integer, or a number with no fractional part, within 64 bits.
std::optional<int64_t> integral(const b::Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e15) return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

// A coordinate: any number, but a place on some screen only when finite and within reach.
enum class Coord { absent, ok, bad };
Coord number(const b::Json& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return Coord::absent;
    out = it->get<double>();
    return std::isfinite(out) && std::fabs(out) <= ActionOverlay::kMaxCoordinate ? Coord::ok : Coord::bad;
}

// A key name as a keycap shows it: control and direction-changing characters left out, cut at a character.
std::string keyName(std::string_view piece) {
    std::string out;
    for (size_t i = 0; i < piece.size();) {
        unsigned char c = piece[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > piece.size()) break;
        std::string_view ch = piece.substr(i, n);
        i += n;
        bool hidden = (n == 1 && (c < 0x20 || c == 0x7f)) || ch == "\u200e" || ch == "\u200f" || ch == "\u061c" ||
                      (n == 3 && c == 0xe2 && ((uint8_t(ch[1]) == 0x80 && uint8_t(ch[2]) >= 0xaa && uint8_t(ch[2]) <= 0xae) ||
                                               (uint8_t(ch[1]) == 0x81 && uint8_t(ch[2]) >= 0xa6 && uint8_t(ch[2]) <= 0xa9)));
        if (hidden) continue;
        if (out.size() + n > ActionOverlay::kMaxKeyNameBytes) break;
        out.append(ch);
    }
    return out;
}

// At most a few kilobytes of a text, cut at a character.
std::string headOf(const std::string& text) {
    constexpr size_t kHead = 4096;
    if (text.size() <= kHead) return text;
    size_t cut = kHead;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// NSMouseInRect, unflipped.
bool mouseIn(ui::Point q, const ak::Rect& r) { return q.x >= r.minX() && q.x < r.maxX() && q.y > r.minY() && q.y <= r.maxY(); }

}  // namespace

ActionOverlay::ActionOverlay() : m_frame(std::make_unique<WindowFrame>()), m_self(std::make_shared<ActionOverlay*>(this)) {
    std::weak_ptr<ActionOverlay*> weak = m_self;
    m_screensObserver = platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::screenParametersChanged, [weak](const platform::observe::Notification&) {
            if (auto s = weak.lock(); s && *s) (*s)->m_screens.reset();
        });
}

ActionOverlay::~ActionOverlay() { *m_self = nullptr; }

bool ActionOverlay::enabled() { return b::Defaults::standard().boolean("actionOverlay").value_or(false); }

std::string ActionOverlay::path() { return KernelPaths::runDir() + "/pointer.json"; }

std::optional<ActionOverlay::Step> ActionOverlay::read() {
    auto r = b::readStamped(path(), kMaxFileBytes);
    if (!r.ok()) return std::nullopt;
    return parse(r.bytes);
}

std::optional<ActionOverlay::Step> ActionOverlay::parse(std::string_view bytes) {
    auto j = b::parse(bytes);
    if (!j || !j->is_object()) return std::nullopt;
    const auto& o = *j;
    auto pid = o.find("pid"), seq = o.find("seq"), kind = o.find("kind");
    if (pid == o.end() || seq == o.end() || kind == o.end() || !kind->is_string()) return std::nullopt;
    auto p = integral(*pid), s = integral(*seq);
    if (!p || !s) return std::nullopt;
    Step step;
    step.pid = *p;
    step.seq = *s;
    step.kind = kind->get<std::string>();
    step.key = std::to_string(*p) + ":" + std::to_string(*s);

    double x = 0, y = 0;
    auto cx = number(o, "x", x), cy = number(o, "y", y);
    if (cx == Coord::bad || cy == Coord::bad) return std::nullopt;
    if (cx == Coord::ok && cy == Coord::ok) step.point = ui::Point{x, y};

    if (auto to = o.find("to"); to != o.end() && to->is_array() && to->size() == 2 && (*to)[0].is_number() &&
                                (*to)[1].is_number()) {
        double tx = (*to)[0].get<double>(), ty = (*to)[1].get<double>();
        if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(tx) > kMaxCoordinate || std::fabs(ty) > kMaxCoordinate)
            return std::nullopt;
        step.to = ui::Point{tx, ty};
    }

    if (auto keys = o.find("keys"); keys != o.end() && keys->is_array()) {
        bool strings = true;
        for (const auto& k : *keys) strings = strings && k.is_string();
        if (strings) {
            std::vector<std::vector<std::string>> chords;
            for (const auto& k : *keys) {
                if (chords.size() == kMaxChords) break;
                auto glyphs = keyGlyphs(k.get<std::string>());
                if (glyphs.size() > kMaxKeysPerChord) glyphs.resize(kMaxKeysPerChord);
                chords.push_back(std::move(glyphs));
            }
            step.keys = std::move(chords);
        }
    }

    if (auto d = o.find("direction"); d != o.end() && d->is_string()) step.direction = d->get<std::string>();

    if (auto w = o.find("window"); w != o.end() && w->is_object()) {
        auto id = w->find("id");
        auto wid = id != w->end() ? integral(*id) : std::nullopt;
        double wx = 0, wy = 0, ww = 0, wh = 0;
        Coord c[] = {number(*w, "x", wx), number(*w, "y", wy), number(*w, "width", ww), number(*w, "height", wh)};
        for (auto k : c)
            if (k == Coord::bad) return std::nullopt;
        bool all = c[0] == Coord::ok && c[1] == Coord::ok && c[2] == Coord::ok && c[3] == Coord::ok;
        if (all && (ww < 0 || wh < 0)) return std::nullopt;
        if (wid && *wid >= 0 && *wid <= int64_t(std::numeric_limits<uint32_t>::max()) && all)
            step.window = TargetWindow{uint32_t(*wid), {wx, wy, ww, wh}};
    }
    step.label = label(step.kind);
    return step;
}

std::vector<std::string> ActionOverlay::keyGlyphs(const std::string& chord) {
    static const std::pair<const char*, const char*> table[] = {
        {"cmd", "⌘"},    {"command", "⌘"}, {"shift", "⇧"},     {"option", "⌥"}, {"opt", "⌥"},
        {"alt", "⌥"},    {"ctrl", "⌃"},    {"control", "⌃"},   {"fn", "fn"},    {"return", "↩"},
        {"enter", "↩"},  {"tab", "⇥"},     {"escape", "esc"},  {"esc", "esc"},  {"space", "space"},
        {"delete", "⌫"}, {"backspace", "⌫"}, {"up", "↑"},      {"down", "↓"},   {"left", "←"},
        {"right", "→"},
    };
    std::vector<std::string> out;
    // A chord is one string a peer wrote: look at a bounded head of it.
    std::string_view rest = std::string_view(chord).substr(0, 256);
    while (!rest.empty() && out.size() <= kMaxKeysPerChord) {
        size_t plus = rest.find('+');
        std::string_view piece = rest.substr(0, plus);
        rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
        if (piece.empty()) continue;
        std::string lower(piece);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        const char* glyph = nullptr;
        for (auto& [name, g] : table)
            if (lower == name) glyph = g;
        if (glyph) {
            out.emplace_back(glyph);
            continue;
        }
        auto name = keyName(b::Text::uppercase(piece));
        if (!name.empty()) out.push_back(std::move(name));
    }
    return out;
}

std::optional<std::string> ActionOverlay::label(const std::string& kind) {
    if (kind == "attach") return UILanguage::pick("添加附件", "Attaching");
    if (kind == "right_click") return UILanguage::pick("右键", "Right-click");
    if (kind == "double_click") return UILanguage::pick("双击", "Double-click");
    if (kind == "drag") return UILanguage::pick("拖动", "Dragging");
    return std::nullopt;
}

bool ActionOverlay::onScreen(uint32_t id) {
    platform::desktop::WindowListOptions options;
    options.onScreenOnly = false;
    options.excludeDesktopElements = false;
    options.onlyWindow = id;
    auto list = platform::desktop::Desktop::shared().windowList(options);
    if (!list || list->empty()) return false;
    return list->front().number == id && list->front().onScreen;
}

void ActionOverlay::setActive(bool on) {
    if (on == m_active) return;
    m_active = on;
    if (!on || !enabled()) {
        m_polling = false;
        m_timer.invalidate();
        m_watch.cancel();
        m_openedObserver.cancel();
        clear();
        OpenedOperation::shared().close();
        std::weak_ptr<ActionOverlay*> weak = m_self;
        platform::loop::Queue::main().asyncAfter(0.5, [weak] {
            auto s = weak.lock();
            if (!s || !*s || (*s)->m_active) return;
            for (auto& p : (*s)->m_panels) p->orderOut();
        });
        return;
    }
    // A step already in the file is not drawn: it happened before this operation was watched.
    m_file.forget();
    const auto& step = current();
    m_seen = step ? std::optional(step->key) : std::nullopt;
    m_seqFloor = step ? std::optional(std::pair(step->pid, step->seq)) : std::nullopt;
    m_seenRefused = false;
    m_polling = true;
    watchFolder();
    // Opening or closing a run's view is followed at once, not at the next tick.
    std::weak_ptr<ActionOverlay*> weak = m_self;
    m_openedObserver = OpenedOperation::shared().run.sink([weak](const std::optional<std::string>&) {
        platform::loop::Queue::main().async([weak] {
            if (auto s = weak.lock(); s && *s) (*s)->wake();
        });
    });
    rearm();
}

void ActionOverlay::watchFolder() {
    m_watchTriedAt = uptimeNow();
    std::weak_ptr<ActionOverlay*> weak = m_self;
    m_watch = platform::loop::FileWatch::folder(
        KernelPaths::runDir(),
        [weak](const platform::loop::FileEvent& e) {
            auto s = weak.lock();
            if (!s || !*s) return;
            auto& self = **s;
            if (e.folderGone()) {
                // The folder went: polled again until it can be watched anew.
                self.m_watch.cancel();
                self.rearm();
                return;
            }
            // Every write of the file is an event, so each is read whatever its stamp (two writes within the
            // stamp's resolution included); lost events are read again too. Other files of the folder wake
            // nothing but this check.
            if (e.name == "pointer.json" || e.overflowed()) {
                self.m_file.forget();
                self.m_readPending = true;
                // At most one reading each 50 ms, however fast the file is written: the last writing of a burst
                // is read at the end of its 50 ms.
                if (uptimeNow() - self.m_polledAt >= kPollInterval) self.wake();
                else self.rearm();
            }
        },
        false);
}

void ActionOverlay::wake() {
    if (!m_polling) return;
    poll();
    rearm();
}

void ActionOverlay::rearm() {
    if (!m_polling) return;
    double interval = kPollInterval;
    if (!m_watch.isActive() && uptimeNow() - m_watchTriedAt >= kBackstopInterval) watchFolder();
    if (m_watch.isActive()) {
        interval = kBackstopInterval;
        // The framed window's visibility test falls due 0.5 s after the last one: the first moment the
        // 20 Hz tick would have made it.
        if (m_window && OpenedOperation::shared().pid) {
            double due = m_checkedAt + kBackstopInterval + kPollInterval - uptimeNow();
            interval = std::clamp(due, kPollInterval, kBackstopInterval + kPollInterval);
        }
        if (m_readPending) interval = std::min(interval, std::max(0.0, m_polledAt + kPollInterval - uptimeNow()));
    }
    std::weak_ptr<ActionOverlay*> weak = m_self;
    m_timer = platform::loop::Timer::once(interval, platform::loop::TimerModes::common, [weak] {
        if (auto s = weak.lock(); s && *s) (*s)->wake();
    });
}

void ActionOverlay::screensChanged() {
    ++m_screenChanges;
    m_screens.reset();
    for (auto& p : m_panels) p->orderOut();
    m_panels.clear();
}

const std::optional<ActionOverlay::Step>& ActionOverlay::current() {
    // Only another version of the file is read and parsed; an unchanged stamp costs one stat.
    if (m_file.changed(path())) {
        ++m_reads;
        const auto& r = m_file.last();
        m_step = r.ok() ? parse(r.bytes) : std::nullopt;
        if (!m_step && r.status == b::FileRead::Status::tooLarge) refuse("a pointer file larger than 64 KB");
        else if (!m_step && r.status != b::FileRead::Status::missing) refuse("a pointer file that holds no step");
    }
    return m_step;
}

void ActionOverlay::refuse(const std::string& why) {
    double now = uptimeNow();
    if (now - m_loggedAt < 60) return;
    m_loggedAt = now;
    b::Log::line("ActionOverlay", "left out " + why);
}

void ActionOverlay::poll() {
    ++m_polls;
    m_polledAt = uptimeNow();
    m_readPending = false;
    auto pid = OpenedOperation::shared().pid;
    if (!pid) {
        if (m_window || m_last) {
            clear();
            m_drawnFor.reset();
        }
        return;
    }
    if (m_drawnFor != pid) {
        clear();
        m_drawnFor = pid;
    }
    const auto& step = current();
    if (step) {
        if (step->pid != *pid) {
            if (m_seen != step->key) refuse("a step of another process");
        } else if (m_seen == step->key) {
            // A step taken up before (at activation, say): its window can still be framed.
            if (!m_window && step->window && !m_seenRefused && onSomeScreen(*step->window)) {
                m_window = step->window;
                m_checkedAt = -1e18;
            }
        } else if (m_seqFloor && m_seqFloor->first == step->pid && step->seq < m_seqFloor->second) {
            refuse("a step numbered below the last one");
        } else {
            m_seen = step->key;
            m_seqFloor = std::pair(step->pid, step->seq);
            m_caption.reset();   // a new step: the run may say something else now
            m_seenRefused = !show(*step);
        }
    }
    drawFrame();
}

bool ActionOverlay::onSomeScreen(const TargetWindow& window) {
    const auto& w = window.frame;
    ak::Rect around{w.x, primaryTop() - w.maxY(), w.width, w.height};
    for (const auto& s : screens())
        if (ak::intersects(around, s.frame)) return true;
    return false;
}

bool ActionOverlay::show(const Step& step) {
    const auto& screens = this->screens();
    double H = primaryTop();
    auto onSome = [&](ui::Point k) -> const ak::Screen* {
        ui::Point q{k.x, H - k.y};
        for (const auto& s : screens)
            if (mouseIn(q, s.frame)) return &s;
        return nullptr;
    };
    // A window or a place on no screen is nowhere to draw: the step changes nothing, its window included.
    if (step.window && !onSomeScreen(*step.window)) {
        refuse("a window off every screen");
        return false;
    }
    if (step.kind != "window" && ((step.point && !onSome(*step.point)) || (step.to && !onSome(*step.to)))) {
        refuse("a step off every screen");
        return false;
    }
    if (step.window) {
        m_window = step.window;
        m_visible = onScreen(step.window->id);
        m_checkedAt = uptimeNow();
    }
    if (step.kind == "window") return true;
    if (m_window && !m_visible) return true;
    std::optional<ui::Point> p = step.point ? step.point : m_last;
    if (!p && step.window) p = ui::Point{step.window->frame.midX(), step.window->frame.midY()};
    if (!p) return true;
    // The last place, or the middle of a window partly on a screen, may be on none: nothing to point at.
    const ak::Screen* screen = onSome(*p);
    if (!screen) return true;
    m_last = step.to ? step.to : p;

    PointerPanel* panel = nullptr;
    for (auto& existing : m_panels)
        if (existing->frame() == screen->frame) panel = existing.get();
    if (!panel) {
        m_panels.push_back(std::make_unique<PointerPanel>(screen->frame));
        panel = m_panels.back().get();
    }
    for (auto& other : m_panels)
        if (other.get() != panel) other->pointer->hide();
    panel->orderFrontRegardless();
    ak::Rect f = panel->frame();
    auto local = [&](ui::Point k) { return ui::Point{k.x - f.minX(), H - k.y - f.minY()}; };
    std::optional<ui::Point> to;
    if (step.to) to = local(*step.to);
    panel->pointer->show(step.kind, local(*p), to, step.label, step.keys, step.direction);
    return true;
}

void ActionOverlay::drawFrame() {
    if (!m_window) {
        m_frame->hide();
        return;
    }
    double now = uptimeNow();
    bool checked = false;
    if (now - m_checkedAt > 0.5) {
        bool was = m_visible;
        m_visible = onScreen(m_window->id);
        m_checkedAt = now;
        checked = true;
        if (was && !m_visible) {
            for (auto& p : m_panels) p->pointer->hide();
            m_last.reset();
        }
    }
    if (!m_visible) {
        m_frame->hide();
        return;
    }
    auto run = OpenedOperation::shared().run.get();
    // A window that meets no screen (they changed since) is framed nowhere.
    if (!run || !onSomeScreen(*m_window)) {
        m_frame->hide();
        return;
    }
    const auto& w = m_window->frame;
    ak::Rect around{w.x, primaryTop() - w.maxY(), w.width, w.height};
    const auto& shown = m_frame->shown();
    bool fresh = checked || !shown || shown->window != around || shown->runId != *run;
    m_frame->show(around, caption(fresh), *run);
}

const std::string& ActionOverlay::caption(bool fresh) {
    if (m_caption && !fresh) return *m_caption;
    ++m_captions;
    auto said = sentence ? sentence() : std::nullopt;
    std::string text = said ? *said : VondOperationWords::sentence(std::nullopt, false, "");
    // The task's title is another program's text: the badge shows one line of it, so a short head will do.
    if (auto pair = purpose ? purpose() : std::nullopt) text += " · " + b::Text::truncateGraphemes(headOf(pair->second), 200);
    m_caption = std::move(text);
    return *m_caption;
}

const std::vector<ak::Screen>& ActionOverlay::screens() {
    if (!m_screens) m_screens = ak::Screen::screens();
    return *m_screens;
}

double ActionOverlay::primaryTop() {
    const auto& list = screens();
    return list.empty() ? 0 : list.front().frame.maxY();
}

void ActionOverlay::clear() {
    m_frame->hide();
    for (auto& p : m_panels) p->pointer->hide();
    m_last.reset();
    m_window.reset();
    m_visible = false;
    m_caption.reset();
}

}  // namespace mv
