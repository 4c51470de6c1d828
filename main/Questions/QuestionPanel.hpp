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

#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/Screen.hpp"

namespace mv {

class QuestionPanel {
public:
    // ---- Placement, in screen coordinates (bottom left, y up)
    static constexpr double kWidth = 370, kMinHeight = 80;
    static constexpr double kGap = 10, kMargin = 8, kTopDrop = 36, kInsideRight = 16, kInsideTop = 52;
    static constexpr double kCornerInset = 16, kSlack = 5;

    // The screen that overlaps the rectangle most (the earlier one on a tie); none without overlap.
    static std::optional<platform::appkit::Screen> screen(const platform::appkit::Rect& rect);
    // A frame of the size in the top-right corner of a screen: the rectangle's, else the pointer's, else the main.
    static platform::appkit::Rect corner(const platform::appkit::Size& size,
                                         const std::optional<platform::appkit::Rect>& of = std::nullopt);
    // Beside the agent window: to its right when it fits, else to its left, else over its top right.
    static platform::appkit::Rect beside(const platform::appkit::Rect& window, const platform::appkit::Size& size);
    // The frame moved off the frames of panels placed before it on the same screen.
    static platform::appkit::Rect clear(platform::appkit::Rect frame, const std::vector<platform::appkit::Rect>& others);
};

}  // namespace mv
