#pragma once
// The chevrons of lists and disclosures.
#include "platform/ui/View.hpp"

namespace mv {

struct Chevron {
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const Chevron&) const = default;
};

// Points right when closed and down when open; every change of `open` turns it with a short spring.
struct DisclosureChevron {
    bool open = false;

    double degrees() const { return open ? 90 : 0; }
    static platform::ui::Animation turn() { return platform::ui::Animation::spring(0.2, 0.85, 0); }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const DisclosureChevron&) const = default;
};

}  // namespace mv
