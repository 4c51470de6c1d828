#pragma once
// The widget centre: the application asks the system to reload its widgets' timelines. Linux has no widget
// system, so the stand-in tells the widget host by one line appended to its reload log, which the host follows
// (the folder of MIRRAVEL_WIDGET_HOST_DIR, else $XDG_DATA_HOME/mirravel/widget-host; the file "reloads").
// Tests count the requests.
#include <string>

namespace platform::services {

class WidgetCenter {
public:
    static WidgetCenter& shared();

    // Every widget kind of this application; never fails where the caller can see it.
    void reloadAllTimelines();
    // Requests since the process started (or the last reset).
    int reloadRequests() const { return m_requests; }
    void resetForTesting() { m_requests = 0; }

    // The file the widget host reads: one line "reload <seconds since 1970>" per request.
    static std::string reloadLogPath();

private:
    int m_requests = 0;
};

}  // namespace platform::services
