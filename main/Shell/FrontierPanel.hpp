#pragma once
// The float controller: the float window under the menu-bar mark, its sessions model and its command bar. It
// places and shows the float, hands the keyboard to the command line and back to the application in front
// before, closes the float on Escape, outside clicks and Space changes, answers the two global hot keys
// (control-option-command-F toggles, -Space takes or gives back the keyboard), and lets the person pin the
// float by dragging it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Shell/FloatWindow.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/observe/Cancellable.hpp"

namespace mv {

class FrontierPanel final : public platform::appkit::WindowDelegate {
public:
    static constexpr double kWidth = 340;
    static constexpr double kAnchorGap = 6;

    FrontierPanel();
    ~FrontierPanel() override;

    std::unique_ptr<platform::appkit::Panel> window;   // the float window
    // The float's content, hosted from start on; it resizes the window whenever its size changes.
    std::shared_ptr<FloatHostingView> host;
    LocalSessionsModel model;
    VondCommandModel& bar();   // created on first use

    // Where the float drops from; the delegate fills it with the menu-bar mark's rectangle.
    std::function<std::optional<platform::appkit::Rect>()> anchor = [] { return std::optional<platform::appkit::Rect>(); };
    // The room kept free for the companion panel at the default place.
    std::function<double()> companionScale = [] { return 1.0; };

    // Hooks up placement, the hot keys and a pinned float; once.
    void start(std::function<void(const std::string& questionId)> openQuestion);
    bool started() const { return m_started; }
    bool isVisible() const;
    void show(std::optional<platform::appkit::Rect> anchor);
    void hide(bool restoreFocus);
    void focusLine(bool hand);
    void unpin();
    void stop();
    bool stopped = false;
    std::function<void(const std::string&)> openQuestion;

    // The body height limit for a screen's visible height: minus 260, between 140 and 560.
    static double bodyLimit(std::optional<double> visibleHeight);
    double maxBodyHeight = 560;
    // Places the window: the saved pinned corner when it lies on a screen, else the default.
    void place(bool reset);
    // Sizes the window to its content (340 wide), keeping its top-left corner and keeping it on its screen.
    void fit();

    // Window delegate.
    void windowDidMove(platform::appkit::Window&) override;
    void windowWillClose(platform::appkit::Window&) override;

private:
    bool pinned() const;
    platform::ui::View content() const;
    void watch();
    void unwatch();
    void hideUnlessPinned();
    bool dialogUp() const;
    void giveBackFocus(bool restoreFocus, bool wasKey);
    std::optional<platform::appkit::Event> local(const platform::appkit::Event& e);

    std::unique_ptr<VondCaptureModel> m_capture;
    std::unique_ptr<VondCommandModel> m_bar;
    bool m_started = false;
    std::optional<platform::appkit::RunningApplication> m_previous;
    std::vector<platform::appkit::HotKey> m_hotKeys;
    platform::appkit::EventMonitor m_outsideClick, m_insideKeys;
    platform::observe::Cancellable m_spaceChange, m_screenObserver;
    double m_screensChangedAt = -1e300;
    platform::loop::Task m_replace;
};

}  // namespace mv
