#pragma once
// The Settings window: fixed width, free height, one tab per setup page; built on first show.
#include <functional>
#include <memory>
#include <string>

#include "main/Settings/SetupNavigator.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class SettingsWindowController final : public platform::appkit::WindowDelegate {
public:
    SettingsWindowController(SetupNavigator& nav, std::function<platform::ui::View()> makeView);
    SetupNavigator& nav;
    std::function<void()> onClose = [] {};
    platform::appkit::Window* window() const { return m_window.get(); }
    void build();
    void select(SetupPage page);
    void show(bool activate);
    void choose(const std::string& identifier);
    const std::string& selectedIdentifier() const { return m_selected; }
    static std::string identifier(SetupPage page);
    static std::string label(SetupPage page);
    void windowWillClose(platform::appkit::Window&) override { onClose(); }

private:
    std::function<platform::ui::View()> m_makeView;
    std::unique_ptr<platform::appkit::Window> m_window;
    std::string m_selected;
    platform::observe::CancellableBag m_bag;
};

}  // namespace mv
