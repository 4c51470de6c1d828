#include "main/Operations/ConsolePanel.hpp"

namespace mv {

namespace ak = platform::appkit;

ConsolePanel::ConsolePanel()
    : ak::Panel({0, 0, 60, 50}, ak::styleMask::nonactivatingPanel | ak::styleMask::fullSizeContentView, false) {
    setFloatingPanel(true);
    becomesKeyOnlyIfNeeded = true;
    level = ak::windowLevel::status;
    collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::stationary |
                         ak::collectionBehavior::ignoresCycle | ak::collectionBehavior::fullScreenAuxiliary;
    isOpaque = false;
    backgroundColor = platform::ui::Color::clear();
    hasShadow = false;
    hidesOnDeactivate = false;
    isMovableByWindowBackground = false;
    animationsEnabled = false;
}

}  // namespace mv
