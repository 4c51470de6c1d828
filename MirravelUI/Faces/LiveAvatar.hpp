#pragma once
// Agent pictures built on the avatar: the live avatar, the overlapping stack, and the round agent face.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/Controls/MacChipModel.hpp"
#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct LiveAvatar {
    Who who = Who::you();
    std::optional<StateKind> badge;
    double size = 30;
    std::optional<MvPhoto> photo;

    // A person waited on wins over whatever badge was passed.
    LiveAvatar(Who who, std::optional<StateKind> badge = std::nullopt, double size = 30, bool needsYou = false,
               std::optional<MvPhoto> photo = std::nullopt)
        : who(std::move(who)), badge(needsYou ? std::optional<StateKind>(StateKind::you) : badge), size(size),
          photo(std::move(photo)) {}
    LiveAvatar(Who who, std::optional<StateKind> badge, MvAvatarSize size, bool needsYou = false,
               std::optional<MvPhoto> photo = std::nullopt)
        : LiveAvatar(std::move(who), badge, size.points(), needsYou, std::move(photo)) {}

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const LiveAvatar&) const = default;
};

struct AvatarStack {
    std::vector<Who> who;
    static constexpr size_t maxShown = 4;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const AvatarStack&) const = default;
};

enum class AgentRing { needsYou, running, stopped, idle };

struct AgentFace {
    struct Mark {
        std::optional<Who> agent;   // none: the companion
        std::string zuliMode;
        bool operator==(const Mark&) const = default;
    };
    static constexpr double diameter = 50;
    static constexpr double markDiameter = 42;

    Mark mark;
    double size = diameter;
    std::optional<int> tint;
    int news = 0;
    bool isNew = false;
    bool dimmed = false;
    std::optional<MacChipModel> machine;

    AgentFace(Who who, std::optional<int> tint = std::nullopt, int news = 0, bool dimmed = false,
              std::optional<MacChipModel> machine = std::nullopt)
        : mark{std::move(who), {}}, tint(tint), news(news), isNew(news > 0), dimmed(dimmed), machine(std::move(machine)) {}
    static AgentFace zuli(std::string mode, bool isNew = false);

    AgentFace compact(double size = 28) const;
    // The ring's width and whether it is ink (something new) or hairline.
    double ringWidth() const { return isNew ? (size >= 50 ? 2.5 : 2) : 1; }
    std::string label(MvLanguage language) const;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const AgentFace&) const = default;

private:
    AgentFace() = default;
};

}  // namespace mv
