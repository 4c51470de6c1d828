#include "main/Shell/LiveScreen.hpp"

#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Shell/BrandSymbol.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/desktop/Desktop.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;

namespace {
void liveMix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
void liveMix(uint64_t& h, double v) { liveMix(h, std::hash<double>{}(v)); }
void liveMix(uint64_t& h, const std::string& s) { liveMix(h, uint64_t(std::hash<std::string>{}(s))); }

// What a window's entry in the desktop's list says about how it looks (not where it is); a capture is taken
// again when this changes.
uint64_t entryKey(const platform::desktop::WindowInfo& w) {
    uint64_t h = 1469598103934665603ull;
    liveMix(h, uint64_t(uint32_t(w.ownerPid)));
    liveMix(h, w.ownerName);
    liveMix(h, w.alpha.value_or(1));
    const auto& r = *w.bounds;
    liveMix(h, r.width), liveMix(h, r.height);
    liveMix(h, uint64_t(w.name.has_value()));
    liveMix(h, w.name.value_or(""));
    return h;
}

}  // namespace

LiveScreen::LiveScreen(std::string path) : m_path(std::move(path)) {
    platform::base::makeDirs(platform::base::dirName(m_path));
    m_timer = platform::loop::Timer::repeating(1.0, platform::loop::TimerModes::common, [this] { check(); });
}

uint64_t LiveScreen::fingerprint() {
    uint64_t h = 1469598103934665603ull;
    auto& app = ak::Application::shared();
    for (auto* w : app.orderedWindows()) {
        liveMix(h, uint64_t(reinterpret_cast<uintptr_t>(w)));
        auto f = w->frame();
        liveMix(h, f.x), liveMix(h, f.y), liveMix(h, f.width), liveMix(h, f.height);
        liveMix(h, uint64_t(w->level));
        liveMix(h, w->title);
    }
    for (auto* item : ak::StatusBar::system().items())
        if (auto* b = item->button()) {
            liveMix(h, b->title);
            liveMix(h, b->toolTip());
            liveMix(h, b->alphaValue);
            liveMix(h, uint64_t(b->imageSets()));
        }
    liveMix(h, uint64_t(reinterpret_cast<uintptr_t>(app.openMenu())));
    return h;
}

// The other applications' windows as the desktop draws them, back to front, beneath our own. A desktop that
// cannot be reached leaves them out: the picture still shows this application. The layer is laid again only
// when the list says something of them changed: captures are the dear part of a redraw (every pixel comes over
// the socket as text), so each window is captured, laid in and let go before the next.
void LiveScreen::layBackdrop() {
    namespace pd = platform::desktop;
    try {
        auto& desk = pd::Desktop::shared();
        auto list = desk.windowList(pd::WindowListOptions{});
        if (!list) {
            m_layer.clear();
            m_layerKey = 0;
            return;
        }
        auto screens = ak::Screen::screens();
        const double top = screens.empty() ? 0 : screens.front().frame.maxY();
        struct Shown {
            uint32_t number;
            ak::Rect frame;
            int width, height;
        };
        std::vector<Shown> shown;
        uint64_t key = 1469598103934665603ull;
        for (const auto& s : screens) {
            liveMix(key, s.frame.x), liveMix(key, s.frame.y), liveMix(key, s.frame.width), liveMix(key, s.frame.height);
        }
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->ownerPid == ::getpid() || !it->bounds || it->layer.value_or(0) != 0) continue;
            const auto& r = *it->bounds;
            if (r.width < 1 || r.height < 1 || r.width * r.height > 8e6) continue;
            liveMix(key, uint64_t(it->number));
            liveMix(key, entryKey(*it));
            liveMix(key, r.x), liveMix(key, r.y);
            shown.push_back({it->number, {r.x, top - (r.y + r.height), r.width, r.height},
                             static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))});
        }
        if (key == 0) key = 1;
        if (key == m_layerKey) return;
        m_layerKey = 0;
        if (shown.empty()) {
            m_layer.clear();
            m_layerKey = key;
            return;
        }
        m_layer.reset();
        bool whole = true;
        for (const auto& w : shown) {
            pd::CaptureRequest req;
            req.window = w.number;
            req.width = w.width;
            req.height = w.height;
            std::string error;
            auto image = desk.screenshot(req, &error);
            if (!image) {
                whole = false;   // tried again at the next redraw
                continue;
            }
            ++m_captureCount;
            m_layer.add({w.frame, image->width, image->height, std::move(image->rgba)});
        }
        m_layerKey = whole ? key : 0;
    } catch (const std::exception&) {
        m_layer.clear();
        m_layerKey = 0;
    }
}

void LiveScreen::check() {
    uint64_t now = fingerprint();
    if (now == m_last && !m_changed) return;
    m_last = now;
    m_changed = false;
    layBackdrop();
    // Written whole, so whoever opens the picture never sees half of one.
    auto png = ak::snapshotPNG(ak::Application::shared(), m_layer);
    platform::base::Error error;
    bool written = !png.empty() && platform::base::writeAtomic(m_path, png, 0644, &error);
    if (written) {
        ++m_writes;
        m_failing = false;
        return;
    }
    // Said once when the writes start failing, not once a second for as long as they do.
    if (m_failing) return;
    m_failing = true;
    platform::base::Log::line("vond", "live picture: cannot write " + m_path + ": " +
                                          (png.empty() ? std::string("nothing was drawn") : error.description));
}

ui::View LiveScreen::preview(std::function<std::shared_ptr<void>(bool chinese)> arrange) {
    return ak::screenPreview([arrange = std::move(arrange)](ui::Language language) -> std::shared_ptr<void> {
        struct Kept {
            UILanguage::Override language;
            MvLanguage::Resolver before = MvLanguage::resolver();
            std::shared_ptr<void> scene;
            explicit Kept(bool zh) : language(zh) {
                MvLanguage::setResolver([zh] { return zh ? MvLanguage::zh : MvLanguage::en; });
            }
            ~Kept() {
                scene.reset();   // the windows go while the language is still theirs
                MvLanguage::setResolver(before);
            }
        };
        bool zh = language == ui::Language::zh;
        auto kept = std::make_shared<Kept>(zh);
        kept->scene = arrange(zh);
        return kept;
    });
}

std::shared_ptr<ak::StatusItem> LiveScreen::previewMark(int waiting) {
    auto& bar = ak::StatusBar::system();
    auto item = bar.statusItem(ak::StatusItem::variableLength);
    if (auto* button = item->button()) {
        button->setImage(BrandSymbol::menuBarImage(waiting > 0));
        button->title = waiting > 0 ? " " + std::to_string(waiting) : "";
    }
    return std::shared_ptr<ak::StatusItem>(item.get(), [item](ak::StatusItem*) { ak::StatusBar::system().removeStatusItem(item); });
}

}  // namespace mv
