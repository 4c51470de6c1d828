#include "platform/appkit/Accessibility.hpp"

#include "platform/appkit/Workspace.hpp"
#include "platform/loop/Clock.hpp"

namespace platform::appkit {

namespace {
std::vector<Announcement>& recorded() {
    static auto* list = new std::vector<Announcement>();   // main thread only
    return *list;
}
}  // namespace

void Accessibility::announce(const std::string& text, AnnouncementPriority priority) {
    recorded().push_back({text, priority, platform::loop::Clock::current().now()});
}

bool Accessibility::isVoiceOverRunning() { return Workspace::shared().isVoiceOverEnabled(); }

const std::vector<Announcement>& Accessibility::announcements() { return recorded(); }

void Accessibility::clearAnnouncements() { recorded().clear(); }

}  // namespace platform::appkit
