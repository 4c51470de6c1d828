#pragma once
// The test driver of the application stand-in: clicks, keys, menus, applications, pointer, screens, alerts,
// hot keys. A Stage puts the whole stand-in back to its defaults on construction and destruction.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Event.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ui/Host.hpp"

namespace platform::ui {
struct Preview;
}

namespace platform::appkit::testing {

// A preview in a window of its own, changed as a person changes a window, one change after another: its own
// actions, each of its scroll views turned by two thirds of its height, the other language, a sheet shown over it,
// and taken away. After each change the squares the window draws again in part, laid over the picture it had, must
// make the picture a whole drawing makes, pixel for pixel. Answers the first difference ("" when there is none).
std::string partialRedrawDifference(const ui::Preview& preview);

class Stage {
public:
    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
};
// Puts every part of the stand-in back to its defaults, and forgets every window, menu and workspace
// observer, event monitor and hot key registered so far.
void resetAll();

// What an open menu showed, item by item.
struct MenuShot {
    struct Item {
        std::string title;
        bool separator = false, enabled = true, bold = false, hasSubmenu = false;
        std::string keyEquivalent;          // the display form ("⌘Q")
        std::string toolTip;
    };
    std::string title;
    std::vector<Item> items;
    std::vector<std::string> titles() const;
};
MenuShot shoot(const Menu& menu);

// Runs once, the next time a menu opens, while it is open (the run loop in event tracking). When it leaves
// the menu open the driver closes it afterwards. Without a handler an opened menu is recorded and closed.
void whenMenuOpens(std::function<void(Menu&)> handler);
// Every menu opened so far, as it looked when it opened.
const std::vector<MenuShot>& openedMenus();
// Chooses an item of the open menu by title (submenus searched too); false when absent or disabled.
bool choose(Menu& menu, const std::string& title);

// Status item clicks: a left or right mouse-up on the button (with modifiers such as control).
void clickStatusItem(StatusItem& item, bool right = false, ModifierFlags modifiers = ModifierFlags::none);
// Opens a top-level menu of the main menu by title and runs handler while it is open.
bool openMainMenu(const std::string& title, std::function<void(Menu&)> handler);

// Keys: a key-down through the application (monitors, key window, main menu, first responder).
// `character` is one character ("q", ",", "?") or a name: "return", "escape", "tab", "space", "delete".
void pressKey(const std::string& character, ModifierFlags modifiers = ModifierFlags::none);
// Keys into one window, as a person's keys reach it: refused (false, nothing sent) unless the window is the key
// window. `key` as above, or "up", "down", "left", "right"; `repeat` as when the key is held down.
bool pressKey(Window& window, const std::string& key, ModifierFlags modifiers = ModifierFlags::none, bool repeat = false);
// Types the text into the key window one character at a time (capitals with shift); false, with nothing typed,
// when the window is not key.
bool typeText(Window& window, const std::string& text);
// A key-down in another application: only the global monitors see it.
void pressKeyElsewhere(const std::string& character, ModifierFlags modifiers = ModifierFlags::none);
// A click at a screen point: the front-most window there that takes mouse events gets it, as the system
// would (activation, key status, first mouse). Answers the window, or none (another application's).
Window* click(Point screenPoint, bool right = false);
// Whether the last click (or drag) reached a view's content (or a toolbar item's action ran).
bool lastClickDelivered();
// A drag with the left button from one screen point to another in `steps` moves, as a person makes it: the
// window at `from` gets the mouse down as a click does, and the view that took it follows the moves and the
// release wherever the pointer goes (its window may move under it meanwhile). Answers the window.
Window* dragMouse(Point from, Point to, int steps = 4);
// A click in the middle of a toolbar item of the window, as a person would; none when it has no such item.
Window* clickToolbarItem(Window& window, const std::string& identifier);
// A wheel's turn at a screen point, as route::scroll has it (deltas toward the content's start; points when
// precise, else lines); whether a scroll view moved.
bool scroll(Point screenPoint, double deltaY, double deltaX = 0, bool precise = true);
// Drags from another application (files and text, as item providers), as the system's drag session brings
// them: dragTo moves the drag to a screen point, where the front-most window that takes mouse events gets it
// (no activation); true when a drop destination there takes the items. dropAt moves there and lets go,
// answering whether the drop was taken; dragAway carries the drag off our windows.
bool dragTo(Point screenPoint, const std::vector<ui::ItemProvider>& items);
bool dropAt(Point screenPoint, const std::vector<ui::ItemProvider>& items);
void dragAway();
// The screen point at the middle of a view of the window's declarative content; none when it is not shown.
std::optional<Point> screenPointOf(Window& window, const ui::By& view);

// Applications.
void addApplication(const std::string& bundleIdentifier, const std::string& name, int32_t pid);
void activateApplication(const std::string& bundleIdentifier);   // ours resigns
void activateOurApplication();
// Spaces: moves to another desktop space (1 is the first), or to another application's full-screen space.
void switchToSpace(int space, bool fullScreen = false);

// Pointer and screens.
void movePointer(Point screenPoint);
void setScreens(std::vector<Screen> screens);
void setStatusBarThickness(double thickness);
// Input idle time per event type (the session's), as seconds since the last such event.
void setSecondsSinceLastEvent(EventType type, double seconds);

// Another window covers this one wholly (or no longer does): its occlusion state loses (or regains) "visible"
// and the occlusion notification is posted. A hidden window stays occluded.
void setOccluded(Window& window, bool occluded);

// Alerts and hot keys.
void answerNextAlert(int buttonIndex);
int32_t pressHotKey(uint32_t keyCode, uint32_t carbonModifiers);

// Sounds played so far.
std::vector<std::string> soundsPlayed();

}  // namespace platform::appkit::testing
