#pragma once
// The Settings window: fixed width, free height, one toolbar tab per setup page; built on first show and
// hidden, not released, when closed. The navigator's page and the selected tab follow each other.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Pairing/SetupNavigator.hpp"
#include "platform/appkit/Responder.hpp"
#include "platform/appkit/Toolbar.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class SettingsWindowController final : public platform::appkit::WindowDelegate,
                                       public platform::appkit::ToolbarDelegate,
                                       public platform::appkit::Responder {
public:
    SettingsWindowController(SetupNavigator& nav, std::function<platform::ui::View()> makeView);
    SetupNavigator& nav;
    std::function<void()> onClose = [] {};
    platform::appkit::Window* window() const { return m_window.get(); }
    void build();
    // Selects the page's tab and titles the window after it (when the window exists).
    void select(SetupPage page);
    void show(bool activate);
    // The toolbar's action: a tab that names a page makes it the navigator's page.
    void choose(const std::string& identifier);
    std::string selectedIdentifier() const;

    static std::optional<SetupPage> page(const std::string& identifier);
    static std::string identifier(SetupPage page);
    static std::string label(SetupPage page);
    static std::string symbol(SetupPage page);

    void windowWillClose(platform::appkit::Window&) override { onClose(); }
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::appkit::Toolbar&) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::appkit::Toolbar&) override;
    std::vector<std::string> toolbarSelectableItemIdentifiers(platform::appkit::Toolbar&) override;
    std::shared_ptr<platform::appkit::ToolbarItem> toolbarItemForItemIdentifier(platform::appkit::Toolbar&,
                                                                                const std::string& identifier,
                                                                                bool willBeInserted) override;

private:
    std::function<platform::ui::View()> m_makeView;
    std::unique_ptr<platform::appkit::Window> m_window;
    std::shared_ptr<platform::appkit::Toolbar> m_toolbar;
    platform::observe::CancellableBag m_bag;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
