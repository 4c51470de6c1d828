#pragma once
// The quiet line a list shows when it has nothing: calm, empty, loading or unavailable, with an optional action.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

enum class MvEmptyKind { calm, empty, loading, unavailable };
inline constexpr MvEmptyKind mvEmptyKinds[] = {MvEmptyKind::calm, MvEmptyKind::empty, MvEmptyKind::loading,
                                               MvEmptyKind::unavailable};

struct MvEmptyAction {
    std::string title;
    std::function<void()> run;
};

struct MvEmpty {
    MvEmptyKind kind = MvEmptyKind::empty;
    std::string text;
    double inset = 0;
    std::optional<MvEmptyAction> action;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
