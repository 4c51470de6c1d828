#pragma once
// Menus and menu items: titles (plain or bold), key equivalents with modifier masks, target/action (or the
// responder chain), validation, submenus and a delegate. An open menu puts the main run loop in event tracking.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Event.hpp"
#include "platform/appkit/Responder.hpp"

namespace platform::appkit {

class Menu;

class MenuItem {
public:
    MenuItem() = default;
    MenuItem(std::string title, std::string action, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();

    std::string title;
    bool boldTitle = false;                 // an attributed title in the bold system font
    std::string toolTip;
    std::string keyEquivalent;              // one character ("q", ",", "?") or empty
    ModifierFlags keyEquivalentModifierMask = ModifierFlags::command;
    std::string action;                     // selector name, empty = none
    Responder* target = nullptr;            // none: the responder chain
    std::function<void(MenuItem&)> handler; // a closure in place of target/action
    bool enabled = true;                    // used as set when the menu does not enable automatically
    bool hidden = false;
    int state = 0;                          // 0 off, 1 on, -1 mixed
    int tag = 0;
    std::any representedObject;

    bool isSeparatorItem() const { return m_separator; }
    bool hasSubmenu() const { return m_submenu != nullptr; }
    const std::shared_ptr<Menu>& submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    Menu* menu() const { return m_menu; }

    // "⌥⌘H", "⇧⌘Z", "⌃⌥⌘F", "⌘," ... ; empty without a key equivalent.
    std::string keyEquivalentDisplay() const;
    bool matches(const Event& keyEvent) const;

private:
    friend class Menu;
    bool m_separator = false;
    std::shared_ptr<Menu> m_submenu;
    Menu* m_menu = nullptr;
};

class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu&) {}
    virtual void menuWillOpen(Menu&) {}
    virtual void menuDidClose(Menu&) {}
};

class Menu : public std::enable_shared_from_this<Menu> {
public:
    explicit Menu(std::string title = {});
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    std::string title;
    bool autoenablesItems = true;
    MenuDelegate* delegate = nullptr;

    MenuItem& addItem(std::shared_ptr<MenuItem> item);
    MenuItem& addItem(std::string title, std::string action, std::string keyEquivalent = {});
    void addSeparator();
    void insertItem(std::shared_ptr<MenuItem> item, size_t index);
    void removeItem(size_t index);
    void removeAllItems();
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return m_items; }
    size_t numberOfItems() const { return m_items.size(); }
    MenuItem* itemAt(size_t index) const;
    MenuItem* itemWithTitle(const std::string& title) const;
    Menu* supermenu() const { return m_supermenu; }

    // Automatic enabling (and the targets' validation) over every item; submenus too.
    void update();
    // Where an item's action would go now (its target, or the chain); nullptr when nobody handles it.
    Responder* resolvedTarget(const MenuItem& item) const;
    // Performs the item as a choice from the menu: validates it first; false when disabled or unhandled.
    bool performActionForItem(MenuItem& item);
    // Finds a matching, enabled key equivalent in this menu or a submenu and performs it.
    bool performKeyEquivalent(const Event& keyEvent);

    // Tracking. Opening asks the delegate to update, validates, switches the main run loop to event
    // tracking and returns when the menu has closed (a choice, cancelTracking, or the test driver).
    void popUp(Point screenLocation);
    void cancelTracking();
    // While open: picks an item (submenus searched); its action is sent once the menu has closed.
    bool choose(const std::string& title);
    bool isOpen() const { return m_open; }
    Point openLocation() const { return m_location; }   // top-left of the open menu, screen coordinates

private:
    friend class MenuItem;
    std::vector<std::shared_ptr<MenuItem>> m_items;
    Menu* m_supermenu = nullptr;
    bool m_open = false;
    bool m_closeRequested = false;
    Point m_location;
    std::shared_ptr<MenuItem> m_chosen;
};

}  // namespace platform::appkit
