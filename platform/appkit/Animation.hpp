#pragma once
// Animation groups and a window's animator. The stand-in records each group (its duration, timing and the
// changes made through an animator inside it) and shows the end state at once; the completion runs on the
// main queue once the group's duration has passed on the run loop's clock.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"

namespace platform::appkit {

class Window;

enum class TimingFunction { linear, easeIn, easeOut, easeInEaseOut, defaultTiming };

class AnimationContext {
public:
    double duration = 0.25;
    TimingFunction timingFunction = TimingFunction::defaultTiming;

    // Runs `changes` with the group's context; `completion` follows after the duration.
    static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion = {});
    // The group being built, if any.
    static AnimationContext* current();

    // What was animated (tests): the latest kLogLimit groups, so a process that animates for days keeps no
    // more than these.
    struct Record {
        double duration = 0;
        TimingFunction timing = TimingFunction::defaultTiming;
        std::vector<std::string> changes;   // "frame", "alpha", with the window number: "frame#12"
    };
    static constexpr size_t kLogLimit = 256;
    static std::deque<Record>& log();

private:
    Record m_record;
    friend class WindowAnimator;
};

// The animated form of a window's setters: inside a group the change is recorded with it.
class WindowAnimator {
public:
    explicit WindowAnimator(Window& w) : m_window(w) {}
    void setFrame(Rect frame, bool display = true);
    void setAlphaValue(double alpha);

private:
    Window& m_window;
};
inline WindowAnimator animator(Window& w) { return WindowAnimator(w); }

}  // namespace platform::appkit
