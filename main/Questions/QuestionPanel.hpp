#pragma once
// The question panels: one small floating panel for every agent session with an open question or an answer
// still being handed over, placed beside the window of the application the agent runs in, never taking focus
// from it. One instance, owned by the application delegate for the life of the process. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Questions/QuestionLane.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/QuestionWindow.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/View.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"

namespace mv {

// One lane with its window, whose content is the panel root; it sizes, places, moves and shows the window.
class LanePanel {
public:
    explicit LanePanel(std::unique_ptr<QuestionLane> lane);
    ~LanePanel();
    LanePanel(const LanePanel&) = delete;
    LanePanel& operator=(const LanePanel&) = delete;

    std::unique_ptr<QuestionLane> lane;
    std::unique_ptr<QuestionWindow> window;
    std::shared_ptr<platform::appkit::HostingView> host;
    platform::observe::CancellableBag bag;
    bool moving = false;
    std::optional<std::string> pinned;
    std::optional<std::string> lastQuestion;

    // Places and shows the panel clear of the frames of panels placed before it in this pass; the new frame,
    // or none when the lane has nothing to show.
    std::optional<platform::appkit::Rect> update(const std::vector<platform::appkit::Rect>& avoiding);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class QuestionPanel {
public:
    // The store must outlive the panel set.
    explicit QuestionPanel(QuestionModel& model);
    ~QuestionPanel();
    QuestionPanel(const QuestionPanel&) = delete;
    QuestionPanel& operator=(const QuestionPanel&) = delete;

    QuestionModel& model;
    std::map<std::string, std::unique_ptr<LanePanel>> panels;
    std::optional<platform::loop::Timer> timer;
    platform::observe::CancellableBag bag;
    // Every panel is closed while either holds (the screen covered or locked; Sleep and no input for a while).
    std::function<bool()> suppressed = [] { return false; };
    std::function<bool()> quiet = [] { return false; };
    // The overflow line's "Show all" (the delegate opens the float, which lists every question).
    std::function<void()> showAll;
    // Lanes with a panel on screen at once; past them one overflow line tells how many more sessions wait.
    static constexpr size_t kMaxPanels = 6;
    std::unique_ptr<QuestionWindow> overflow;   // the line's window while there is one to show
    int overflowCount() const { return m_overflowCount; }

    // Polls the store once, then every fourth tick of a 0.25 s timer; every tick, every store change and every
    // change of the desktop's window list re-places the panels.
    void start();
    // The lane keys in placing order: lanes of folds on show first, then those of the shown questions.
    std::vector<std::string> laneKeys() const;
    // One update pass (normally run by the timer and the store's changes).
    void update();

    static constexpr double kTick = 0.25;
    // ---- Placement, in screen coordinates (bottom left, y up)
    static constexpr double kWidth = 370, kMinHeight = 80;
    static constexpr double kGap = 10, kMargin = 8, kTopDrop = 36, kInsideRight = 16, kInsideTop = 52;
    static constexpr double kCornerInset = 16, kSlack = 5;

    // The tallest a panel may be: it fits every screen with a margin above and below; the panel root scrolls
    // what does not fit (a question with thousands of options, a long set).
    static double tallest();
    // A panel's height for its card: the card's fitting height, at least kMinHeight, at most tallest().
    static double heightFor(platform::appkit::HostingView& host);
    // The screen that overlaps the rectangle most (the earlier one on a tie); none without overlap.
    static std::optional<platform::appkit::Screen> screen(const platform::appkit::Rect& rect);
    // A frame of the size in the top-right corner of a screen: the rectangle's, else the pointer's, else the main.
    static platform::appkit::Rect corner(const platform::appkit::Size& size,
                                         const std::optional<platform::appkit::Rect>& of = std::nullopt);
    // Beside the agent window: to its right when it fits, else to its left, else over its top right.
    static platform::appkit::Rect beside(const platform::appkit::Rect& window, const platform::appkit::Size& size);
    // The frame moved off the frames of panels placed before it on the same screen.
    static platform::appkit::Rect clear(platform::appkit::Rect frame, const std::vector<platform::appkit::Rect>& others);

private:
    void placeOverflow(int more, const std::vector<platform::appkit::Rect>& avoiding);

    int m_ticks = 0;
    int m_overflowCount = 0;
    std::unique_ptr<platform::desktop::Desktop::Subscription> m_listWatch;
    std::shared_ptr<platform::appkit::HostingView> m_overflowHost;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
