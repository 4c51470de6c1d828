#pragma once
// The main window: built on first show, hidden (not released) when closed; its page is the navigation model's.
#include <functional>
#include <memory>

#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/View.hpp"

namespace mv {

enum class VondPlace { brief, made };

class MainWindowModel final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<VondPlace> place{this, VondPlace::brief};
};

class MainWindowController final : public platform::appkit::WindowDelegate {
public:
    MainWindowController(std::function<platform::ui::View(MainWindowModel&)> makeView, std::function<void()> onClose);
    MainWindowModel nav;
    platform::appkit::Window* window() const { return m_window.get(); }
    void show(std::optional<VondPlace> place);
    void build();
    void windowDidResignKey(platform::appkit::Window&) override;
    void windowWillClose(platform::appkit::Window&) override;

private:
    std::function<platform::ui::View(MainWindowModel&)> m_makeView;
    std::function<void()> m_onClose;
    std::unique_ptr<platform::appkit::Window> m_window;
};

}  // namespace mv
