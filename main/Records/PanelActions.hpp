#pragma once
// What the companion figure's view can ask of the delegate: drag her, toggle the float, send her away,
// forget her place, and whether the person placed her. Each action holds the delegate weakly.
#include <functional>

namespace mv {

struct PanelActions {
    std::function<void(bool ended)> drag = [](bool) {};
    std::function<void()> frontier = [] {};
    std::function<void()> hide = [] {};
    std::function<void()> resetPlace = [] {};
    std::function<bool()> moved = [] { return false; };
};

}  // namespace mv
