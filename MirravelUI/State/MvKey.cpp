#include "MirravelUI/State/MvKey.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvKeyboardShortcut::operator()(const ui::View& content) const {
    switch (key) {
        case MvKey::return_: return content.keyboardShortcut(ui::KeyEquivalent::returnKey(), modifiers);
        case MvKey::escape: return content.keyboardShortcut(ui::KeyEquivalent::escape(), modifiers);
        case MvKey::cancel: return content.keyboardShortcut(ui::ShortcutRole::cancelAction);
    }
    return content;
}

}  // namespace mv
