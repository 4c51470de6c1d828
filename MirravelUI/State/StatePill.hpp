#pragma once
// A state as a tinted capsule with its glyph and word, and the bare inline alert tag.
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct StatePill {
    StateKind kind = StateKind::done;

    static std::string accessibilityLabel(StateKind kind, MvLanguage language) { return kind.word(language); }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const StatePill&) const = default;
};

struct AlertTag {
    StateKind kind = StateKind::lost;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const AlertTag&) const = default;
};

}  // namespace mv
