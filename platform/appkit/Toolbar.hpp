#pragma once
// Window toolbars: items made by a delegate from its identifiers, each with a label, a system symbol and an
// action; selectable items keep one selection (the tabs of a settings window). The window draws the toolbar
// in its title area and a click there reaches the item under it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Responder.hpp"

namespace platform::appkit {

class Toolbar;

class ToolbarItem {
public:
    explicit ToolbarItem(std::string identifier) : m_identifier(std::move(identifier)) {}
    const std::string& itemIdentifier() const { return m_identifier; }
    std::string label;
    std::string symbolName;                 // a system symbol of the view layer's catalogue
    std::string accessibilityDescription;   // of the image
    Responder* target = nullptr;            // none: the responder chain
    std::string action;
    bool isEnabled = true;

private:
    std::string m_identifier;
};

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) = 0;
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) = 0;
    virtual std::vector<std::string> toolbarSelectableItemIdentifiers(Toolbar&) { return {}; }
    // None for an identifier the delegate does not make.
    virtual std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& identifier,
                                                                      bool willBeInserted) = 0;
};

enum class ToolbarDisplayMode { defaultMode, iconAndLabel, iconOnly, labelOnly };

class Toolbar {
public:
    explicit Toolbar(std::string identifier) : m_identifier(std::move(identifier)) {}
    const std::string& identifier() const { return m_identifier; }

    // Setting the delegate (again) builds the items from its default identifiers that it also allows.
    void setDelegate(ToolbarDelegate* delegate);
    ToolbarDelegate* delegate() const { return m_delegate; }
    ToolbarDisplayMode displayMode = ToolbarDisplayMode::defaultMode;
    bool allowsUserCustomization = false;
    bool isVisible = true;

    const std::vector<std::shared_ptr<ToolbarItem>>& items() const { return m_items; }
    ToolbarItem* item(const std::string& identifier) const;

    // Only a selectable identifier can be selected; another leaves the selection as it was.
    const std::optional<std::string>& selectedItemIdentifier() const { return m_selected; }
    void setSelectedItemIdentifier(std::optional<std::string> identifier);
    bool isSelectable(const std::string& identifier) const;

    // A click on an enabled item: a selectable one becomes the selection, then its action is sent.
    bool clickItem(const std::string& identifier);

private:
    std::string m_identifier;
    ToolbarDelegate* m_delegate = nullptr;
    std::vector<std::shared_ptr<ToolbarItem>> m_items;
    std::vector<std::string> m_selectable;
    std::optional<std::string> m_selected;
};

}  // namespace platform::appkit
