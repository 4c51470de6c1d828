#pragma once
// The person's input as the window server hands it to this application: a click at a screen point goes to the
// front-most window there that takes mouse events (activation, key status, first mouse, non-activating panels),
// a click on a status item to its button, a key to the key window through the application. Events the desktop
// routes here and the test driver's go through these same functions.
#include <string>

#include "platform/appkit/Event.hpp"
#include "platform/appkit/Geometry.hpp"

namespace platform::appkit {
class StatusItem;
class Window;
}  // namespace platform::appkit

namespace platform::appkit::route {

// Answers the window that got the click, or none (another application's, or the desktop).
Window* mouseDown(Point screenPoint, bool right = false);
// A move with the button held, and its release, go to the view that follows the pointer since the press (a drag
// gesture's), if any; they answer whether one took them. The release ends the following.
bool mouseDragged(Point screenPoint);
bool mouseUp(Point screenPoint);
// Whether the last click reached a view's content (or a toolbar item's action ran).
bool lastClickDelivered();
void forgetLastClick();
// A left or right mouse-up on the item's button (with modifiers such as control).
void statusItemClick(StatusItem& item, bool right = false, ModifierFlags modifiers = ModifierFlags::none);
// A key-down event for a key ("q", ",", "return", "escape", "tab", "space", "delete", "up" ...).
Event keyEvent(const std::string& key, ModifierFlags modifiers = ModifierFlags::none);
// A key-down through the application: monitors, key window, main menu, first responder. The event's window
// is the key window.
void keyDown(Event keyDown);
// A wheel's turn at a screen point (deltas positive toward the content's start, in points when precise, else in
// lines): the local monitors see it, then the front-most window there that takes the pointer, whether active or
// not, hands it to the view under the point and on up to the first that scrolls. Answers whether one did; a
// delta that is no finite number scrolls nothing.
bool scroll(Point screenPoint, double deltaY, double deltaX = 0, bool precise = true);

}  // namespace platform::appkit::route
