#pragma once
// The widget host Linux lacks: asks the provider for a timeline, draws its entry to a PNG at the family's
// size and another at twice that, sleeps until the timeline's reload date, and reloads at once when the
// application touches the reload mark in the group container. Main thread, on the run loop.
#include <functional>
#include <optional>
#include <string>

#include "glimpet/VondProvider.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/Timer.hpp"

namespace mv {

class WidgetHost {
public:
    struct Options {
        std::string out;                              // the picture; its double-size twin beside it
        std::optional<std::string> groupContainer;    // watched for the reload mark; none: no container
        std::function<void(const std::string&)> report;   // one line for every drawing
        // Requests closer together than this are answered by one drawing at the end of the gap.
        double minimumGap = 0.2;
    };

    explicit WidgetHost(Options options);
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    // Draws the first timeline and starts watching; false when the picture could not be written.
    bool start();
    // What the application's request does: a new timeline soon, requests in a burst folded into one.
    void requestReload();

    int drawings() const { return m_drawings; }
    bool watching() const { return m_watch.isActive(); }
    // Wall time the current timeline asks to be reloaded at; none before the first.
    std::optional<double> reloadDate() const { return m_reloadDate; }

    // The double-size picture's path: "a/vond.png" -> "a/vond@2x.png".
    static std::string doubleSizePath(const std::string& out);
    // Draws one entry to `out` and its double-size twin, each written whole; false when either failed.
    // `summary` receives what it shows: "you 4", "done 0", "wait —".
    static bool draw(const VondEntry& entry, const std::string& out, std::string* summary = nullptr);

private:
    bool reload();
    void watchContainer();

    Options m_options;
    VondProvider m_provider;
    platform::loop::FileWatch m_watch;
    platform::loop::Timer m_reloadTimer, m_requestTimer, m_rewatchTimer;
    std::optional<double> m_reloadDate, m_lastDrawing;   // wall; continuous
    int m_drawings = 0;
};

}  // namespace mv
