#pragma once
// The product's brand mark, drawn from its two outlines; mono takes the surrounding colour, duo its own.
#include <optional>

#include "platform/ui/View.hpp"

namespace mv {

struct MirravelMark {
    enum class Ink { mono, duo };

    double size = 24;
    Ink ink = Ink::duo;
    bool onLight = false;
    bool decorative = false;

    // Without an ink, small marks (below 24 points) are mono and larger ones duo.
    static MirravelMark make(double size, std::optional<Ink> ink = std::nullopt, bool onLight = false,
                             bool decorative = false);
    // The symbol as a template image (the resource "MirravelSymbol"), tinted by its surroundings.
    static platform::ui::Image image();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MirravelMark&) const = default;
};

}  // namespace mv
