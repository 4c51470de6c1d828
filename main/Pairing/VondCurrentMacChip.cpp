#include "main/Pairing/VondCurrentMacChip.hpp"

#include "MirravelUI/Controls/MacChip.hpp"
#include "main/Pairing/VondMacRoster.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondCurrentMacChip::body(ui::Context&) const {
    VondMacRoster& r = roster ? *roster : VondMacRoster::shared();
    auto index = r.currentIndex();
    if (!index) return ui::EmptyView();
    auto order = r.order.get();
    if (!order) return ui::EmptyView();
    auto name = r.name(*index);
    if (!name) return ui::EmptyView();
    return ui::view(MacChip(MacChipModel(*name, "laptopcomputer", *order, true, *order == 0), false))
        .accessibilityIdentifier("current-mac-chip");
}

}  // namespace mv
