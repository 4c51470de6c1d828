#pragma once
// The keys that library views bind.
#include "platform/ui/View.hpp"

namespace mv {

enum class MvKey { return_, escape, cancel };

// view.modifier(mvKeyboardShortcut(MvKey::return_)): command-Return by default; cancel is the system's cancel
// action (Escape and command-period), whatever the modifiers.
struct MvKeyboardShortcut {
    MvKey key;
    platform::ui::EventModifiers modifiers = platform::ui::EventModifiers::command;
    platform::ui::View operator()(const platform::ui::View& content) const;
};
inline MvKeyboardShortcut mvKeyboardShortcut(MvKey key,
                                             platform::ui::EventModifiers modifiers = platform::ui::EventModifiers::command) {
    return {key, modifiers};
}

}  // namespace mv
