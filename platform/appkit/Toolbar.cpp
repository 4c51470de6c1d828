#include "platform/appkit/Toolbar.hpp"

#include <algorithm>

#include "platform/appkit/Application.hpp"

namespace platform::appkit {

void Toolbar::setDelegate(ToolbarDelegate* d) {
    m_delegate = d;
    m_items.clear();
    m_selectable.clear();
    if (!d) return;
    auto allowed = d->toolbarAllowedItemIdentifiers(*this);
    for (auto& id : d->toolbarDefaultItemIdentifiers(*this)) {
        if (std::find(allowed.begin(), allowed.end(), id) == allowed.end()) continue;
        if (auto item = d->toolbarItemForItemIdentifier(*this, id, true)) m_items.push_back(std::move(item));
    }
    m_selectable = d->toolbarSelectableItemIdentifiers(*this);
    if (m_selected && !isSelectable(*m_selected)) m_selected.reset();
}

ToolbarItem* Toolbar::item(const std::string& id) const {
    for (auto& i : m_items)
        if (i->itemIdentifier() == id) return i.get();
    return nullptr;
}

bool Toolbar::isSelectable(const std::string& id) const {
    return std::find(m_selectable.begin(), m_selectable.end(), id) != m_selectable.end();
}

void Toolbar::setSelectedItemIdentifier(std::optional<std::string> id) {
    if (id && !isSelectable(*id)) return;
    m_selected = std::move(id);
}

bool Toolbar::clickItem(const std::string& id) {
    auto* i = item(id);
    if (!i || !i->isEnabled) return false;
    if (isSelectable(id)) m_selected = id;
    if (i->action.empty()) return true;
    return Application::shared().sendAction(i->action, i->target, i);
}

}  // namespace platform::appkit
