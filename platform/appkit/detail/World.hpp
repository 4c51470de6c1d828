#pragma once
// The stand-in's shared state, for the appkit sources only.
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"

namespace platform::appkit {

namespace testing { struct MenuShot; }

struct Application::Internal {
    std::vector<Window*> windows;            // back to front
    Window* key = nullptr;                   // the window made key (effective while active, or a non-activating panel)
    Window* effectiveKey = nullptr;          // the last announced key window
    Window* main = nullptr;
    int nextNumber = 1;
    bool lastClickDelivered = false;
    std::deque<std::function<void(Menu&)>> menuHandlers;
    std::vector<testing::MenuShot>* openedMenus = nullptr;   // owned by Testing.cpp
    std::function<void(Menu&)> onMenuOpened;                  // set by Testing.cpp
    int activeSpace = 1;                     // the desktop space on screen
    bool fullScreenSpace = false;            // it belongs to another application's full-screen window
};

namespace detail {
struct World {
    std::vector<Screen> screens = Screen::defaults();
    Point pointer{720, 450};
    std::map<int, double> idle;              // event type -> seconds since the last one
};
World& world();
void reorderFront(Window* w);                // moves a window (and its children) to the front of the list
void reorderBack(Window* w);
}  // namespace detail

}  // namespace platform::appkit
