#pragma once
// The avatar of an agent or the person in every row and card, its standard sizes, and the maker badge.
#include <array>
#include <optional>
#include <type_traits>

#include "MirravelUI/Faces/MvFaces.hpp"
#include "MirravelUI/State/StateKind.hpp"
#include "MirravelUI/Faces/Who.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// The five standard avatar sides. A class of its own, so that no number is taken for a size nor a
// size for a number: `LiveAvatar(who, badge, MvAvatarSize::l)` is 28 points, `LiveAvatar(who, badge, 28)` too.
class MvAvatarSize {
public:
    enum class Value : unsigned char { xs, s, m, l, xl };
    constexpr explicit MvAvatarSize(Value v) : m_value(v) {}
    static const MvAvatarSize xs, s, m, l, xl;
    static const std::array<MvAvatarSize, 5> allCases;
    constexpr Value value() const { return m_value; }
    bool operator==(const MvAvatarSize&) const = default;
    // Only the five sizes themselves.
    static std::optional<MvAvatarSize> fromRawValue(double points);
    double points() const;
    const char* name() const;

private:
    Value m_value;
};
inline constexpr MvAvatarSize MvAvatarSize::xs{MvAvatarSize::Value::xs};
inline constexpr MvAvatarSize MvAvatarSize::s{MvAvatarSize::Value::s};
inline constexpr MvAvatarSize MvAvatarSize::m{MvAvatarSize::Value::m};
inline constexpr MvAvatarSize MvAvatarSize::l{MvAvatarSize::Value::l};
inline constexpr MvAvatarSize MvAvatarSize::xl{MvAvatarSize::Value::xl};
inline constexpr std::array<MvAvatarSize, 5> MvAvatarSize::allCases{MvAvatarSize::xs, MvAvatarSize::s, MvAvatarSize::m,
                                                                    MvAvatarSize::l, MvAvatarSize::xl};
static_assert(!std::is_convertible_v<MvAvatarSize, double> && !std::is_convertible_v<double, MvAvatarSize>);

// Where a state badge sits on a face of side s: its side and its shift right and down from the corner.
struct AvatarBadgeGeometry {
    bool playing = false;   // the running state wears the playing badge, every other state its glyph
    double size = 0;        // playing badge side, or glyph size (the card circle adds 1.5 on each side)
    double offset = 0;
    static AvatarBadgeGeometry of(double s, StateKind badge);
};

struct WhoAvatar {
    Who who = Who::you();
    std::optional<StateKind> badge;
    double size = 30;
    std::optional<MvPhoto> photo;

    WhoAvatar(Who who, std::optional<StateKind> badge = std::nullopt, double size = 30,
              std::optional<MvPhoto> photo = std::nullopt)
        : who(std::move(who)), badge(badge), size(size), photo(std::move(photo)) {}
    WhoAvatar(Who who, std::optional<StateKind> badge, MvAvatarSize size, std::optional<MvPhoto> photo = std::nullopt)
        : WhoAvatar(std::move(who), badge, size.points(), std::move(photo)) {}

    // "Name · state word" (just the name without a badge).
    static std::string label(const Who& who, std::optional<StateKind> badge, MvLanguage language);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const WhoAvatar&) const = default;
};

// The state mark worn in the bottom-trailing corner of a face of side `size`.
platform::ui::View avatarStateBadge(StateKind badge, double size);

// A small tile with the logo of the company behind an agent.
struct MakerMark {
    Who who = Who::you();
    double size = 13;
    static double padding(double s) { return s * 0.09; }
    static double cornerRadius(double s) { return s * 0.26; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MakerMark&) const = default;
};

// The face set a view draws agents with: a parent's override, else the stored choice (observed).
MvFaceSet currentFaceSet(platform::ui::Context& ctx);

}  // namespace mv
