#pragma once
// A menu as the float's pickers show one, in the borderless-button style: its label with a chevron that says it
// opens, and a click on it opens the items in a list beside it. The chosen item carries a check; an item without
// an action is shown and cannot be chosen. Choosing one runs it and closes the list.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace mv {

struct VondPickerMenu {
    struct Item {
        std::string title;
        bool checked = false;
        std::function<void()> action;
    };
    platform::ui::View label;
    std::vector<Item> items;
    std::string identifier;   // the menu's; each item's is this with "-item" after it
    std::string help, accessibilityLabel, accessibilityValue;   // the menu's own, when not empty

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
