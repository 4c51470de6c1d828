#include "platform/appkit/Menu.hpp"

#include <algorithm>
#include <cctype>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/loop/RunLoop.hpp"

namespace platform::appkit {

MenuItem::MenuItem(std::string t, std::string a, std::string k)
    : title(std::move(t)), keyEquivalent(std::move(k)), action(std::move(a)) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_shared<MenuItem>();
    item->m_separator = true;
    item->keyEquivalentModifierMask = ModifierFlags::none;
    return item;
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
    if (m_submenu) m_submenu->m_supermenu = nullptr;
    m_submenu = std::move(submenu);
    if (m_submenu) m_submenu->m_supermenu = m_menu;
}

std::string MenuItem::keyEquivalentDisplay() const {
    if (keyEquivalent.empty()) return {};
    std::string s;
    auto m = keyEquivalentModifierMask;
    bool upper = keyEquivalent.size() == 1 && std::isupper(static_cast<unsigned char>(keyEquivalent[0]));
    if (hasFlag(m, ModifierFlags::control)) s += "⌃";
    if (hasFlag(m, ModifierFlags::option)) s += "⌥";
    if (hasFlag(m, ModifierFlags::shift) || upper) s += "⇧";
    if (hasFlag(m, ModifierFlags::command)) s += "⌘";
    std::string k = keyEquivalent;
    if (k.size() == 1) k[0] = char(std::toupper(static_cast<unsigned char>(k[0])));
    return s + k;
}

bool MenuItem::matches(const Event& e) const {
    if (keyEquivalent.empty() || e.type != EventType::keyDown) return false;
    std::string key = keyEquivalent;
    auto mask = keyEquivalentFlags(keyEquivalentModifierMask);
    if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]))) {
        key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
        mask = mask | ModifierFlags::shift;
    }
    std::string chars = e.charactersIgnoringModifiers;
    for (auto& c : chars) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (chars != key) return false;
    auto flags = keyEquivalentFlags(e.modifierFlags);
    // A character that needs Shift on its own ("?") matches with or without the Shift flag.
    bool shiftedChar = key.size() == 1 && std::ispunct(static_cast<unsigned char>(key[0])) &&
                       !hasFlag(mask, ModifierFlags::shift);
    if (shiftedChar) flags = ModifierFlags(uint64_t(flags) & ~uint64_t(ModifierFlags::shift));
    return flags == mask;
}

Menu::Menu(std::string t) : title(std::move(t)) {}

Menu::~Menu() {
    for (auto& item : m_items) {
        item->m_menu = nullptr;
        if (item->m_submenu) item->m_submenu->m_supermenu = nullptr;
    }
}

MenuItem& Menu::addItem(std::shared_ptr<MenuItem> item) {
    insertItem(item, m_items.size());
    return *item;
}

MenuItem& Menu::addItem(std::string t, std::string a, std::string k) {
    return addItem(std::make_shared<MenuItem>(std::move(t), std::move(a), std::move(k)));
}

void Menu::addSeparator() { addItem(MenuItem::separator()); }

void Menu::insertItem(std::shared_ptr<MenuItem> item, size_t index) {
    item->m_menu = this;
    if (item->m_submenu) item->m_submenu->m_supermenu = this;
    m_items.insert(m_items.begin() + long(std::min(index, m_items.size())), std::move(item));
}

void Menu::removeItem(size_t index) {
    if (index >= m_items.size()) return;
    m_items[index]->m_menu = nullptr;
    m_items.erase(m_items.begin() + long(index));
}

void Menu::removeAllItems() {
    for (auto& i : m_items) i->m_menu = nullptr;
    m_items.clear();
}

MenuItem* Menu::itemAt(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

MenuItem* Menu::itemWithTitle(const std::string& t) const {
    for (auto& i : m_items)
        if (!i->isSeparatorItem() && i->title == t) return i.get();
    return nullptr;
}

Responder* Menu::resolvedTarget(const MenuItem& item) const {
    if (item.action.empty()) return nullptr;
    return Application::shared().targetForAction(item.action, item.target);
}

void Menu::update() {
    for (auto& item : m_items) {
        if (item->isSeparatorItem()) continue;
        if (item->m_submenu) {
            item->m_submenu->update();
            if (autoenablesItems && item->action.empty() && !item->handler) item->enabled = true;
            continue;
        }
        if (!autoenablesItems) continue;
        if (item->handler) {
            item->enabled = true;
            continue;
        }
        Responder* t = resolvedTarget(*item);
        item->enabled = t != nullptr && t->validateMenuItem(*item);
    }
}

bool Menu::performActionForItem(MenuItem& item) {
    if (item.isSeparatorItem() || item.hasSubmenu()) return false;
    if (autoenablesItems) {
        if (item.handler) {
            item.enabled = true;
        } else {
            Responder* t = resolvedTarget(item);
            item.enabled = t != nullptr && t->validateMenuItem(item);
        }
    }
    if (!item.enabled) return false;
    if (item.handler) {
        auto fn = item.handler;
        fn(item);
        return true;
    }
    return Application::shared().sendAction(item.action, item.target, &item);
}

bool Menu::performKeyEquivalent(const Event& e) {
    if (delegate) delegate->menuNeedsUpdate(*this);
    auto items = m_items;   // actions may rebuild the menu
    for (auto& item : items) {
        if (item->hidden || item->isSeparatorItem()) continue;
        if (item->m_submenu) {
            if (item->m_submenu->performKeyEquivalent(e)) return true;
            continue;
        }
        if (item->matches(e)) return performActionForItem(*item);
    }
    return false;
}

void Menu::popUp(Point location) {
    if (m_open) return;
    auto keep = weak_from_this().lock();   // the owner may drop the menu while it is open
    auto& app = Application::shared();
    if (delegate) delegate->menuNeedsUpdate(*this);
    update();
    m_open = true;
    m_closeRequested = false;
    m_location = location;
    app.m_openMenus.push_back(this);
    WindowServer::shared().setNeedsCommit();
    loop::RunLoop::main().pushMode(loop::Mode::eventTracking);
    if (delegate) delegate->menuWillOpen(*this);
    auto& in = app.internal();
    if (in.onMenuOpened) in.onMenuOpened(*this);
    if (!in.menuHandlers.empty()) {
        auto handler = std::move(in.menuHandlers.front());
        in.menuHandlers.pop_front();
        handler(*this);
    } else if (!in.onMenuOpened && WindowServer::shared().tracksMenus()) {
        // A person at the window server: the menu stays open until they choose an item, press elsewhere or
        // press Escape (or the application quits).
        loop::RunLoop::main().runUntil([this] { return m_closeRequested || m_chosen || !WindowServer::shared().tracksMenus(); },
                                       365.0 * 86400);
    }
    // Nobody is at the stand-in's pointer: a menu left open by the script closes now.
    m_open = false;
    loop::RunLoop::main().popMode();
    auto& open = app.m_openMenus;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    WindowServer::shared().setNeedsCommit();
    if (delegate) delegate->menuDidClose(*this);
    if (m_chosen) {
        auto chosen = std::move(m_chosen);
        auto* owner = chosen->menu() ? chosen->menu() : this;
        owner->performActionForItem(*chosen);
    }
}

void Menu::cancelTracking() { m_closeRequested = true; }

bool Menu::choose(const std::string& t) {
    std::function<std::shared_ptr<MenuItem>(const Menu&)> find = [&](const Menu& m) -> std::shared_ptr<MenuItem> {
        for (auto& i : m.m_items) {
            if (i->isSeparatorItem() || i->hidden) continue;
            if (i->title == t && !i->hasSubmenu()) return i;
            if (i->m_submenu)
                if (auto f = find(*i->m_submenu)) return f;
        }
        return nullptr;
    };
    auto item = find(*this);
    if (!item || !item->enabled) return false;
    m_chosen = item;
    m_closeRequested = true;
    return true;
}

}  // namespace platform::appkit
