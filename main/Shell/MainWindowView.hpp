#pragma once
// The main window's content: the Sitreps or Made page chosen in the toolbar, or the search results while the
// toolbar's field holds text, with the mode strip beside the field and the open-result line at the bottom.
#include <memory>

#include "main/Shell/MainWindowController.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;
class VondCommandModel;
class VondFiles;

struct MainWindowView {
    MainWindowModel* nav = nullptr;
    VondAsksModel* asks = nullptr;
    VondCommandModel* bar = nullptr;
    // The Made page's files as handed in, shown without asking the sync service (previews and tests); none:
    // the page owns its list and loads it.
    std::shared_ptr<VondFiles> made;

    // The field holds more than white space.
    bool showsSearch() const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    platform::ui::View searchField(platform::ui::Context& ctx) const;
};

}  // namespace mv
