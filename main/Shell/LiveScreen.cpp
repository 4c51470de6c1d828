#include "main/Shell/LiveScreen.hpp"

#include <functional>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/base/Files.hpp"

namespace mv {

namespace ak = platform::appkit;

namespace {
void liveMix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
void liveMix(uint64_t& h, double v) { liveMix(h, std::hash<double>{}(v)); }
void liveMix(uint64_t& h, const std::string& s) { liveMix(h, uint64_t(std::hash<std::string>{}(s))); }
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

void LiveScreen::check() {
    uint64_t now = fingerprint();
    if (now == m_last && !m_changed) return;
    m_last = now;
    m_changed = false;
    // Written whole, so whoever opens the picture never sees half of one.
    auto png = ak::Application::shared().snapshotPNG();
    if (!png.empty() && platform::base::writeAtomic(m_path, png, 0644)) ++m_writes;
}

}  // namespace mv
