#include "main/Shell/FloatWindow.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/base/OsVersion.hpp"

namespace mv {

namespace ak = platform::appkit;

FloatWindow::FloatWindow()
    : Panel({0, 0, 340, 320}, ak::styleMask::titled | ak::styleMask::nonactivatingPanel | ak::styleMask::fullSizeContentView) {
    title = UILanguage::isChinese() ? "现在" : "Now";
    titleVisibility = ak::TitleVisibility::hidden;
    titlebarAppearsTransparent = true;
    setFloatingPanel(true);
    hidesOnDeactivate = false;
    level = ak::windowLevel::floating;
    isMovableByWindowBackground = true;
    collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::ignoresCycle |
                         ak::collectionBehavior::fullScreenAuxiliary;
    isReleasedWhenClosed = false;
    standardButtonsHidden = true;
    if (platform::base::OsVersion::current().atLeast(26)) {
        isOpaque = false;
        backgroundColor = platform::ui::Color::clear();
    }
}

}  // namespace mv
