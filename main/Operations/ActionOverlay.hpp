#pragma once
// The on-screen overlay of the opened operation's steps: follows run/pointer.json while an operation runs,
// takes up each new step of the opened run's kernel once, and draws it with the pointer of the step's screen
// and the frame around the target window. Step coordinates are the kernel's: points from the top left of the
// primary screen, y downward.
// The file is looked at when inotify says it was written (at once, and at most once each 50 ms), and
// otherwise only when the target window's visibility test is due (every 0.55 s, as the 20 Hz tick had it) or
// every 0.5 s as a backstop for a writer inotify does not see; a still overlay wakes about twice a second.
// Where the run folder cannot be watched it polls 20 times a second, one stat a tick.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/Operations/WindowFrame.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/ui/Geometry.hpp"

namespace mv {

class PointerPanel;

class ActionOverlay {
public:
    struct TargetWindow {
        uint32_t id = 0;
        platform::ui::Rect frame;   // kernel coordinates
        bool operator==(const TargetWindow&) const = default;
    };
    struct Step {
        std::string key;   // "pid:seq"
        int64_t pid = 0;
        int64_t seq = 0;
        std::string kind;
        std::optional<platform::ui::Point> point;
        std::optional<platform::ui::Point> to;
        std::optional<std::string> label;
        std::optional<std::vector<std::vector<std::string>>> keys;
        std::optional<std::string> direction;
        std::optional<TargetWindow> window;
        bool operator==(const Step&) const = default;
    };

    // The pointer file holds one small object; anything larger is not read.
    static constexpr int64_t kMaxFileBytes = 64 * 1024;
    // A note shows at most this many chords, of at most this many keys, each name cut to this many bytes.
    static constexpr size_t kMaxChords = 8, kMaxKeysPerChord = 8, kMaxKeyNameBytes = 24;
    // Coordinates beyond this (or not finite) are no place on any screen: the step is refused.
    static constexpr double kMaxCoordinate = 1e6;
    // The tick: 20 times a second without inotify; with it, at the visibility test or the backstop.
    static constexpr double kPollInterval = 0.05, kBackstopInterval = 0.5;

    ActionOverlay();
    ~ActionOverlay();
    ActionOverlay(const ActionOverlay&) = delete;
    ActionOverlay& operator=(const ActionOverlay&) = delete;

    // Asked when it draws the frame's caption: who works for which task, and what it is doing.
    std::function<std::optional<std::pair<std::string, std::string>>()> purpose = [] {
        return std::optional<std::pair<std::string, std::string>>();
    };
    std::function<std::optional<std::string>()> sentence = [] { return std::optional<std::string>(); };

    // The user default actionOverlay, when it is a boolean; false otherwise.
    static bool enabled();
    // Starts or stops polling (stopping clears the drawing and closes the opened operation).
    void setActive(bool on);
    // The screens changed: the panels go, and the next step makes them for the new screens.
    void screensChanged();

    static std::string path();   // supportDir/run/pointer.json
    static std::optional<Step> read();
    static std::optional<Step> parse(std::string_view bytes);
    static std::vector<std::string> keyGlyphs(const std::string& chord);
    static std::optional<std::string> label(const std::string& kind);
    // The system window list says the window is on screen.
    static bool onScreen(uint32_t id);

    // What it holds (tests and the benchmark).
    bool active() const { return m_active; }
    bool polling() const { return m_polling; }
    bool watching() const { return m_watch.isActive(); }   // inotify on the run folder
    int polls() const { return m_polls; }                   // turns of the tick, whatever woke it
    const std::vector<std::unique_ptr<PointerPanel>>& panels() const { return m_panels; }
    WindowFrame& frame() { return *m_frame; }
    const std::optional<std::string>& seen() const { return m_seen; }
    const std::optional<platform::ui::Point>& last() const { return m_last; }
    const std::optional<TargetWindow>& window() const { return m_window; }
    int fileReads() const { return m_reads; }   // readings of the file (each stamp once)
    int screenChanges() const { return m_screenChanges; }
    int captions() const { return m_captions; }   // times the frame's caption was asked for

private:
    void poll();
    void wake();          // the timer, or the file's folder, or the opened operation changed
    void rearm();         // the next time the tick is needed when nothing is written
    void watchFolder();
    bool show(const Step& step);   // false: refused, nothing changed
    void drawFrame();
    void clear();
    const std::optional<Step>& current();
    void refuse(const std::string& why);
    // The window's rectangle (kernel coordinates) meets some screen.
    bool onSomeScreen(const TargetWindow& window);
    // The screen list as it was at the last change of the screens (read again only then).
    const std::vector<platform::appkit::Screen>& screens();
    double primaryTop();   // H: the primary screen's top, 0 with no screen
    const std::string& caption(bool fresh);

    std::unique_ptr<WindowFrame> m_frame;
    std::vector<std::unique_ptr<PointerPanel>> m_panels;
    platform::loop::Timer m_timer;   // one-shot, set again after every turn
    platform::loop::FileWatch m_watch;
    platform::observe::Cancellable m_openedObserver;
    bool m_polling = false;
    double m_watchTriedAt = -1e18;
    double m_polledAt = -1e18;    // the last turn
    bool m_readPending = false;   // the file was written since
    int m_polls = 0;
    std::optional<std::string> m_seen;
    bool m_seenRefused = false;   // the step of m_seen was refused: its window is not framed either
    std::optional<std::pair<int64_t, int64_t>> m_seqFloor;   // pid and seq of the last step taken up
    std::optional<platform::ui::Point> m_last;
    std::optional<TargetWindow> m_window;
    bool m_visible = false;
    double m_checkedAt = -1e18;
    std::optional<int64_t> m_drawnFor;
    bool m_active = false;
    platform::base::WatchedFile m_file{kMaxFileBytes, false};   // a file too large is told by refuse()
    std::optional<Step> m_step;   // the file's step at its last reading
    int m_reads = 0;
    int m_screenChanges = 0;
    std::optional<std::vector<platform::appkit::Screen>> m_screens;
    platform::observe::Cancellable m_screensObserver;
    // What the frame says, asked for again with each visibility test (the run it words is polled at that
    // pace), each step taken up and each new window or run; not at every tick.
    std::optional<std::string> m_caption;
    int m_captions = 0;
    double m_loggedAt = -1e18;
    std::shared_ptr<ActionOverlay*> m_self;
};

}  // namespace mv
