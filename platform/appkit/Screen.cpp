#include "platform/appkit/Screen.hpp"

#include <algorithm>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace detail {
World& world() {
    static World* w = new World();
    return *w;
}
}  // namespace detail

std::vector<Screen> Screen::screens() { return detail::world().screens; }

std::optional<Screen> Screen::main() {
    auto& s = detail::world().screens;
    if (s.empty()) return std::nullopt;
    if (auto* key = Application::shared().keyWindow())
        if (auto scr = key->screen()) return scr;
    return s.front();
}

double Screen::menuBarHeight() {
    auto& s = detail::world().screens;
    if (s.empty()) return 0;
    return s.front().frame.maxY() - s.front().visibleFrame.maxY();
}

double Screen::maximumBackingScale() {
    double m = 0;
    for (auto& s : detail::world().screens) m = std::max(m, s.backingScaleFactor);
    return m > 0 ? m : 1;
}

void Screen::configure(std::vector<Screen> screens) {
    detail::world().screens = std::move(screens);
    observe::NotificationCenter::defaultCenter().post(notifications::screenParametersChanged, &Application::shared());
}

Screen Screen::make(Rect frame, double menuBar, std::string name, double scale) {
    return {std::move(name), frame, {frame.x, frame.y, frame.width, frame.height - menuBar}, scale};
}

std::vector<Screen> Screen::defaults() { return {make({0, 0, 1440, 900})}; }

}  // namespace platform::appkit
