#pragma once
// The companion's page of the Settings window: whether Zuli stands on the desktop and how large, whether she
// tells the agents' progress and plays her sound, and how session avatars look. Every control writes through to
// the user defaults (or to MvFaces) at once; nothing is kept here.
#include <array>
#include <string>

#include "platform/base/Defaults.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct ZuliTab {
    // The stored settings and their defaults while absent.
    static constexpr const char* residentKey = "zuliResident";
    static constexpr const char* chimeKey = "zuliChime";
    static constexpr const char* scaleKey = "petScale";
    static constexpr const char* progressKey = "zuliSaysProgress";

    // The figure's three sizes, shared with the figure's own size menu.
    struct Size {
        const char* zh;
        const char* en;
        double scale;
    };
    static constexpr std::array<Size, 3> sizes{{{"小", "Small", 0.75}, {"中", "Medium", 1.0}, {"大", "Large", 1.35}}};

    // Where the settings are stored: the standard user defaults unless a preview hands in its own.
    platform::base::Defaults* defaults = &platform::base::Defaults::standard();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
