#pragma once
// The float's window: a floating, non-activating panel under the menu-bar mark, on every space (and over
// full-screen applications), that takes the keyboard but never becomes the main window.
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"

namespace mv {

class FloatWindow final : public platform::appkit::Panel {
public:
    FloatWindow();
    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return false; }
    std::string className() const override { return "FloatWindow"; }
};

// The hosting view of the float's content: the first click into the inactive float acts, and the float panel
// hears of every change of the content's size to resize the window. Ordered out, it leaves its tree stale
// until it is shown again: nothing in the float acts while it is hidden, and the models change all the time.
class FloatHostingView final : public platform::appkit::FirstMouseHostingView {
public:
    explicit FloatHostingView(platform::ui::View root, platform::appkit::Rect frame = {})
        : FirstMouseHostingView(std::move(root), frame) {
        defersWhileOrderedOut = true;
    }
    std::string className() const override { return "FloatHostingView"; }
};

}  // namespace mv
