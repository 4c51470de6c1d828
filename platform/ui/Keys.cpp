#include "platform/ui/Keys.hpp"

namespace platform::ui {

bool KeyboardShortcut::matches(const KeyEquivalent& k, EventModifiers m) const {
    if (isCancel)
        return (k == KeyEquivalent::escape() && m == EventModifiers::none) ||
               (k.name == "." && m == EventModifiers::command);
    if (isDefault) return (k == KeyEquivalent::returnKey() || k == KeyEquivalent::keypadEnter()) && m == EventModifiers::none;
    return k == key && m == modifiers;
}

std::string KeyboardShortcut::describe() const {
    if (isCancel) return "cancel";
    if (isDefault) return "default";
    std::string s;
    if (contains(modifiers, EventModifiers::control)) s += "ctrl+";
    if (contains(modifiers, EventModifiers::option)) s += "opt+";
    if (contains(modifiers, EventModifiers::shift)) s += "shift+";
    if (contains(modifiers, EventModifiers::command)) s += "cmd+";
    return s + key.name;
}

}  // namespace platform::ui
