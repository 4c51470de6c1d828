#pragma once
// The end of what a scroll box shows, counted as seen only once it was measured inside the box: a lazy stack
// makes rows beyond the box's bottom, so a row being made says nothing of its having been on screen. The part
// that ends the content reports where it lies; the box, once laid out, compares that with its own bounds.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

struct MvSeenEnd {
    // Marks the part that ends the content (the last row, or a mark of no height after the last paragraph).
    static platform::ui::View last(const platform::ui::View& part);
    // Over the scroll box: when the marked part has come to lie wholly inside it, `done` runs (again each time it
    // comes back inside). The mark made then carries the identifier `markId`.
    static platform::ui::View watch(const platform::ui::View& box, std::function<void()> done, const std::string& markId);
};

}  // namespace mv
