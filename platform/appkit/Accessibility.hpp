#pragma once
// Accessibility announcements the application posts for a screen reader, and whether VoiceOver runs. There is
// no screen reader here: announcements are recorded, in order, for the tests to read, and VoiceOver is the
// workspace's flag (Workspace::setAccessibility).
#include <string>
#include <vector>

namespace platform::appkit {

enum class AnnouncementPriority { low = 10, medium = 50, high = 90 };

struct Announcement {
    std::string text;
    AnnouncementPriority priority = AnnouncementPriority::medium;
    double at = 0;   // the clock's wall time when posted
    bool operator==(const Announcement&) const = default;
};

class Accessibility {
public:
    // Posts an announcement for the application (main thread).
    static void announce(const std::string& text, AnnouncementPriority priority);
    static bool isVoiceOverRunning();

    // What was announced so far, oldest first; the test driver's reset clears it.
    static const std::vector<Announcement>& announcements();
    static void clearAnnouncements();
};

}  // namespace platform::appkit
