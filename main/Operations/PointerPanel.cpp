#include "main/Operations/PointerPanel.hpp"

namespace mv {

namespace ak = platform::appkit;

PointerPanel::PointerPanel(ak::Rect screenFrame) : ak::Panel(screenFrame, ak::styleMask::nonactivatingPanel, false) {
    isOpaque = false;
    backgroundColor = platform::ui::Color::clear();
    hasShadow = false;
    setIgnoresMouseEvents(true);
    level = ak::windowLevel::screenSaver;
    sharingType = ak::SharingType::none;
    collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::stationary |
                         ak::collectionBehavior::ignoresCycle | ak::collectionBehavior::fullScreenAuxiliary;
    pointer = std::make_shared<PointerView>(ak::Rect{0, 0, 0, 0});
    pointer->setFrame({0, 0, screenFrame.width, screenFrame.height});
    setContentView(pointer);
}

}  // namespace mv
