#pragma once
// Character artwork: picking an agent's picture by state, the character tile, and the person's round face.
#include <optional>
#include <string>

#include "MirravelUI/Faces/MvFaces.hpp"
#include "MirravelUI/State/StateKind.hpp"
#include "MirravelUI/Faces/Who.hpp"
#include "platform/ui/View.hpp"

namespace mv {

namespace CharacterArt {
// "char-<id>-<state word>", else "char-<id>-idle", whichever the main bundle has; none for the person, an
// agent without a character, or missing artwork.
std::optional<std::string> name(const Who& who, std::optional<StateKind> badge);
// The state word a badge asks for: waiting, working, stopped or idle.
std::string stateWord(std::optional<StateKind> badge);
// True when the main bundle has an image resource of that name.
bool exists(const std::string& art);
}  // namespace CharacterArt

struct MakerBadgeGeometry {
    double size = 0, dx = 0, dy = 0;
};

struct CharacterFace {
    std::string art;
    Who who = Who::you();
    double size = 30;
    bool round = false;
    bool mark = true;

    double cornerRadius() const { return round ? size * 0.5 : size * 0.28; }
    // How far the head rises above the tile: the picture is a quarter taller than the face's frame.
    static double headRoom(double size) { return size * 0.25; }
    // The maker badge, when the face is large enough to wear one.
    static std::optional<MakerBadgeGeometry> makerBadge(double size);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const CharacterFace&) const = default;
};

struct PersonFace {
    double size = 30;
    std::optional<MvPhoto> photo;
    std::optional<std::string> letter;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const PersonFace&) const = default;
};

}  // namespace mv
