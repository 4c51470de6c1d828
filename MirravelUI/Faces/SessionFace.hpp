#pragma once
// A session's one avatar: its harness and its model, one filling the square and the other in the corner,
// with the session's state in the other corner.
#include <optional>
#include <string>

#include "MirravelUI/Faces/MvFaces.hpp"
#include "MirravelUI/State/StateKind.hpp"
#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct SessionFace {
    Who harness = Who::you();
    std::optional<std::string> model;
    std::optional<StateKind> badge;
    double size = 30;

    SessionFace(Who harness, std::optional<std::string> model = std::nullopt, std::optional<StateKind> badge = std::nullopt,
                double size = 30)
        : harness(std::move(harness)), model(std::move(model)), badge(badge), size(size) {}
    SessionFace(Who harness, std::optional<std::string> model, std::optional<StateKind> badge, MvAvatarSize size)
        : SessionFace(std::move(harness), std::move(model), badge, size.points()) {}

    // The corner mark's side (none below 18 points) and its shift left and down.
    static std::optional<double> cornerMarkSize(double s);
    static double cornerMarkShift(double s) { return 0.16 * s; }
    static std::string label(const Who& harness, const std::optional<std::string>& model, std::optional<StateKind> badge,
                             MvLanguage language);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const SessionFace&) const = default;
};

// The state mark of the model-first layout: the same mark a WhoAvatar wears for the badge.
struct SessionStateBadge {
    StateKind badge = StateKind::run;
    double size = 30;
    platform::ui::View body(platform::ui::Context& ctx) const;
    bool operator==(const SessionStateBadge&) const = default;
};

}  // namespace mv
