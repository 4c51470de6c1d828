#pragma once
// A keyboard-key glyph on paper or on ink.
#include <string>
#include <utility>

#include "platform/ui/View.hpp"

namespace mv {

struct Keycap {
    std::string key;
    bool onInk = false;
    Keycap(std::string key, bool onInk) : key(std::move(key)), onInk(onInk) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const Keycap&) const = default;
};

}  // namespace mv
