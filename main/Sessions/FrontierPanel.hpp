#pragma once
// The float controller: the float window under the menu-bar mark, its sessions model and its command bar.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "platform/appkit/Window.hpp"

namespace mv {

class FrontierPanel {
public:
    FrontierPanel();
    ~FrontierPanel();

    std::unique_ptr<platform::appkit::Panel> window;
    LocalSessionsModel model;
    VondCommandModel& bar();   // created on first use

    // Where the float shows when no anchor is given; the delegate fills it.
    std::function<std::optional<platform::appkit::Rect>()> anchor = [] { return std::optional<platform::appkit::Rect>(); };

    // Builds the window and its content, hot keys and monitors; once.
    void start(std::function<void(const std::string& questionId)> openQuestion);
    bool started() const { return m_started; }
    bool isVisible() const;
    void show(std::optional<platform::appkit::Rect> anchor);
    void hide(bool restoreFocus);
    void focusLine(bool hand);
    void stop();
    bool stopped = false;
    std::function<void(const std::string&)> openQuestion;

private:
    std::unique_ptr<VondCaptureModel> m_capture;
    std::unique_ptr<VondCommandModel> m_bar;
    bool m_started = false;
};

}  // namespace mv
