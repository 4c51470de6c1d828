#pragma once
// One screen's overlay panel: as large as the screen, above ordinary windows and the window frame, left out
// of captures, on every space, and clicks go through it to the windows below.
#include <memory>

#include "main/Operations/PointerView.hpp"
#include "platform/appkit/Window.hpp"

namespace mv {

class PointerPanel final : public platform::appkit::Panel {
public:
    explicit PointerPanel(platform::appkit::Rect screenFrame);
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    std::shared_ptr<PointerView> pointer;
};

}  // namespace mv
