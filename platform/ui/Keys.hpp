#pragma once
// Keys, modifier sets and key presses for shortcuts and key handlers.
#include <string>

namespace platform::ui {

enum class EventModifiers : unsigned { none = 0, command = 1, shift = 2, option = 4, control = 8, function = 16 };
constexpr EventModifiers operator|(EventModifiers a, EventModifiers b) { return EventModifiers(unsigned(a) | unsigned(b)); }
constexpr bool contains(EventModifiers set, EventModifiers m) { return (unsigned(set) & unsigned(m)) == unsigned(m); }

// A key by name: a character ("k", "1", ".") or one of the named keys below.
struct KeyEquivalent {
    std::string name;
    static KeyEquivalent character(char c) { return {std::string(1, c)}; }
    static KeyEquivalent returnKey() { return {"return"}; }
    static KeyEquivalent keypadEnter() { return {"enter"}; }
    static KeyEquivalent escape() { return {"escape"}; }
    static KeyEquivalent tab() { return {"tab"}; }
    static KeyEquivalent space() { return {"space"}; }
    static KeyEquivalent deleteKey() { return {"delete"}; }
    static KeyEquivalent upArrow() { return {"up"}; }
    static KeyEquivalent downArrow() { return {"down"}; }
    static KeyEquivalent leftArrow() { return {"left"}; }
    static KeyEquivalent rightArrow() { return {"right"}; }
    static KeyEquivalent pageUp() { return {"pageup"}; }
    static KeyEquivalent pageDown() { return {"pagedown"}; }
    static KeyEquivalent home() { return {"home"}; }
    static KeyEquivalent end() { return {"end"}; }
    bool operator==(const KeyEquivalent&) const = default;
};

// The system shortcuts: cancel = Escape or Command-period; default = Return.
enum class ShortcutRole { cancelAction, defaultAction };

struct KeyboardShortcut {
    KeyEquivalent key;
    EventModifiers modifiers = EventModifiers::command;
    bool isCancel = false, isDefault = false;
    bool matches(const KeyEquivalent& k, EventModifiers m) const;
    std::string describe() const;   // "cmd+return", "cancel"
};

enum class KeyPhase : unsigned { down = 1, repeat = 2, up = 4, all = 7 };
constexpr KeyPhase operator|(KeyPhase a, KeyPhase b) { return KeyPhase(unsigned(a) | unsigned(b)); }
constexpr bool contains(KeyPhase set, KeyPhase p) { return (unsigned(set) & unsigned(p)) != 0; }

struct KeyPress {
    KeyEquivalent key;
    EventModifiers modifiers = EventModifiers::none;
    KeyPhase phase = KeyPhase::down;
    std::string characters;
};

enum class KeyResult { handled, ignored };

}  // namespace platform::ui
