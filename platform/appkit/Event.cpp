#include "platform/appkit/Event.hpp"

#include <limits>
#include <map>

#include "platform/appkit/Window.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/desktop/KeyCodes.hpp"
#include "platform/loop/Clock.hpp"

namespace platform::appkit {

std::string Event::windowClassName() const { return window ? window->className() : std::string(); }

Point Event::mouseLocation() { return detail::world().pointer; }

double Event::secondsSinceLastEventType(EventType type) {
    auto& idle = detail::world().idle;
    auto it = idle.find(int(type));
    if (it != idle.end()) return it->second;
    return loop::Clock::current().secondsSinceLastInput();
}

uint16_t keyCodeFor(const std::string& c) { return desktop::keyCodeOf(c); }

}  // namespace platform::appkit
