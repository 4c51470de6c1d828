#pragma once
// The widget centre: the application asks the system to reload its widgets' timelines. Linux has no widget
// system, so the stand-in tells the widget host through the app group container both share: it opens and
// closes ".reload" there for writing, which the host hears (inotify's close-after-write) and reloads at once.
// Tests count the requests.
#include <string>

namespace platform::services {

class WidgetCenter {
public:
    static WidgetCenter& shared();

    // Every widget kind whose host watches the group container; never fails where the caller can see it.
    void reloadAllTimelines(const std::string& groupContainer);
    // Requests since the process started (or the last reset).
    int reloadRequests() const { return m_requests; }
    void resetForTesting() { m_requests = 0; }

    // The mark the host watches: ".reload" in the container.
    static constexpr const char* reloadMarkName = ".reload";
    static std::string reloadMarkPath(const std::string& groupContainer);

private:
    int m_requests = 0;
};

}  // namespace platform::services
