#include "main/Questions/QuestionWindow.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ak = platform::appkit;

QuestionWindow::QuestionWindow() : Panel({0, 0, 370, 200}, ak::styleMask::nonactivatingPanel, false) {
    setFloatingPanel(true);
    level = 4;   // one above the floating level the panel setting gives
    collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::ignoresCycle |
                         ak::collectionBehavior::fullScreenAuxiliary;
    hidesOnDeactivate = false;
    isMovableByWindowBackground = true;
    isReleasedWhenClosed = false;
    isOpaque = false;
    backgroundColor = platform::ui::Color::clear();
    hasShadow = true;
    title = UILanguage::pick("需要你", "Needs you");
}

bool QuestionWindow::performKeyEquivalent(const ak::Event& e) {
    // A keystroke meant for another window or application is never this panel's.
    if (!isKeyWindow()) return false;
    const auto flags = e.modifierFlags;
    if (!ak::hasFlag(flags, ak::ModifierFlags::command) || ak::hasFlag(flags, ak::ModifierFlags::control))
        return Panel::performKeyEquivalent(e);
    if (e.keyCode == ak::keyCode::returnKey || e.keyCode == ak::keyCode::enterKey) {
        if (!Panel::performKeyEquivalent(e)) onCommandReturn();
        return true;
    }
    const auto independent = flags & ak::ModifierFlags::deviceIndependentMask;
    if (independent == ak::ModifierFlags::command) {
        if (auto n = platform::base::Text::parseInt32(e.charactersIgnoringModifiers); n && *n >= 1 && *n <= 9) {
            onCommandDigit(*n);
            return true;
        }
    }
    const std::string keys = platform::base::Text::lowercase(e.charactersIgnoringModifiers);
    const bool shift = ak::hasFlag(flags, ak::ModifierFlags::shift);
    if (keys == "w" && !shift) {
        onHide();
        return true;
    }
    const char* action = nullptr;
    if (shift && keys == "z") action = "redo:";
    else if (!shift && keys == "x") action = "cut:";
    else if (!shift && keys == "c") action = "copy:";
    else if (!shift && keys == "v") action = "paste:";
    else if (!shift && keys == "a") action = "selectAll:";
    else if (!shift && keys == "z") action = "undo:";
    if (action && ak::Application::shared().sendAction(action, nullptr, this)) return true;
    return Panel::performKeyEquivalent(e);
}

}  // namespace mv
