#pragma once
// How a Mac that cannot be reached is worded and shown.
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

namespace Unreachable {

inline constexpr StateKind::Value badge = StateKind::risk;
// A running task on a Mac that cannot be reached is shown at risk; every other state is kept.
inline StateKind shown(StateKind kind, bool reachable) {
    return kind == StateKind::run && !reachable ? StateKind(StateKind::risk) : kind;
}
// "Studio · Offline"; without a name (or with an empty one) "Mac · Offline".
std::string words(const std::optional<std::string>& mac, MvLanguage language);
std::string accessibilityLabel(const std::optional<std::string>& mac, MvLanguage language);

}  // namespace Unreachable

struct UnreachableLine {
    std::optional<std::string> mac;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const UnreachableLine&) const = default;
};

}  // namespace mv
