#pragma once
// Input events as the application sees them: type, time stamp (seconds since boot), key code, characters,
// modifier flags, the pointer position and the window the event belongs to.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/appkit/Geometry.hpp"

namespace platform::appkit {

class Window;

enum class EventType : int {
    leftMouseDown = 1, leftMouseUp = 2, rightMouseDown = 3, rightMouseUp = 4, mouseMoved = 5,
    leftMouseDragged = 6, rightMouseDragged = 7, mouseEntered = 8, mouseExited = 9,
    keyDown = 10, keyUp = 11, flagsChanged = 12, scrollWheel = 22,
    otherMouseDown = 25, otherMouseUp = 26, otherMouseDragged = 27
};

// Masks are 1 << type, as the system's.
using EventMask = uint64_t;
constexpr EventMask maskOf(EventType t) { return EventMask(1) << int(t); }
namespace eventMask {
inline constexpr EventMask leftMouseDown = maskOf(EventType::leftMouseDown);
inline constexpr EventMask leftMouseUp = maskOf(EventType::leftMouseUp);
inline constexpr EventMask rightMouseDown = maskOf(EventType::rightMouseDown);
inline constexpr EventMask rightMouseUp = maskOf(EventType::rightMouseUp);
inline constexpr EventMask otherMouseDown = maskOf(EventType::otherMouseDown);
inline constexpr EventMask keyDown = maskOf(EventType::keyDown);
inline constexpr EventMask keyUp = maskOf(EventType::keyUp);
inline constexpr EventMask scrollWheel = maskOf(EventType::scrollWheel);
inline constexpr EventMask mouseMoved = maskOf(EventType::mouseMoved);
inline constexpr EventMask any = ~EventMask(0);
}  // namespace eventMask

// Modifier flags with the system's bit values.
enum class ModifierFlags : uint64_t {
    none = 0,
    capsLock = 1u << 16,
    shift = 1u << 17,
    control = 1u << 18,
    option = 1u << 19,
    command = 1u << 20,
    numericPad = 1u << 21,
    help = 1u << 22,
    function = 1u << 23,
    deviceIndependentMask = 0xffff0000u,
};
constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b) { return ModifierFlags(uint64_t(a) | uint64_t(b)); }
constexpr ModifierFlags operator&(ModifierFlags a, ModifierFlags b) { return ModifierFlags(uint64_t(a) & uint64_t(b)); }
constexpr bool hasFlag(ModifierFlags set, ModifierFlags f) { return (uint64_t(set) & uint64_t(f)) == uint64_t(f) && f != ModifierFlags::none; }
// The four that key equivalents compare.
constexpr ModifierFlags keyEquivalentFlags(ModifierFlags f) {
    return f & (ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command);
}

struct Event {
    EventType type = EventType::leftMouseDown;
    double timestamp = 0;                    // seconds since boot (Clock uptime)
    ModifierFlags modifierFlags = ModifierFlags::none;
    uint16_t keyCode = 0;
    bool isARepeat = false;                  // a key held down
    std::string characters;
    std::string charactersIgnoringModifiers;
    Point locationInWindow;                  // window coordinates (bottom left), or screen ones without a window
    Point locationOnScreen;
    int clickCount = 1;
    // A wheel's or trackpad's turn, positive toward the content's start (up, left), as the system gives it:
    // in points when precise (a trackpad, a person's wheel through the desktop), else in lines.
    double scrollDeltaY = 0;
    double scrollDeltaX = 0;
    bool hasPreciseScrollingDeltas = false;
    Window* window = nullptr;                // none for events outside the application
    std::string windowClassName() const;     // "NSStatusBarWindow" for the status bar ...

    // The pointer's screen position now.
    static Point mouseLocation();
    // Seconds since the last event of a type in the whole session (any application).
    static double secondsSinceLastEventType(EventType type);
};

// Key codes the application compares.
namespace keyCode {
inline constexpr uint16_t returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53, enterKey = 76;
inline constexpr uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, z = 6, x = 7, c = 8, v = 9, q = 12, w = 13;
inline constexpr uint16_t digit1 = 18, digit2 = 19, digit3 = 20, digit4 = 21, digit6 = 22, digit5 = 23;
inline constexpr uint16_t digit9 = 25, digit7 = 26, digit8 = 28, digit0 = 29, l = 37, comma = 43, m = 46, n = 45;
inline constexpr uint16_t slash = 44;
inline constexpr uint16_t leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
inline constexpr uint16_t home = 115, pageUp = 116, end = 119, pageDown = 121;
}  // namespace keyCode

// The key code of a single lower-case character on a US layout, or of a named key ("return", "up"...);
// 0xffff when unknown.
uint16_t keyCodeFor(const std::string& character);

}  // namespace platform::appkit
