#include "MirravelUI/Faces/WhoAvatar.hpp"

#include <algorithm>

#include "MirravelUI/Faces/CharacterFace.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Faces/PlayingBadge.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<MvAvatarSize> MvAvatarSize::fromRawValue(double points) {
    for (MvAvatarSize size : allCases)
        if (size.points() == points) return size;
    return std::nullopt;
}

double MvAvatarSize::points() const {
    switch (m_value) {
    case Value::xs: return 14;
    case Value::s: return 18;
    case Value::m: return 22;
    case Value::l: return 28;
    case Value::xl: return 40;
    }
    return 30;
}

const char* MvAvatarSize::name() const {
    static const char* names[] = {"xs", "s", "m", "l", "xl"};
    return names[static_cast<int>(m_value)];
}

AvatarBadgeGeometry AvatarBadgeGeometry::of(double s, StateKind badge) {
    if (badge == StateKind::run) return {true, std::max(0.5 * s, 12.0), 0.13 * s};
    return {false, 0.5 * s, 0.18 * s};
}

ui::View avatarStateBadge(StateKind badge, double size) {
    auto g = AvatarBadgeGeometry::of(size, badge);
    if (g.playing) return ui::View(PlayingBadge{g.size, true}).offset(g.offset, g.offset);
    return ui::View(StateGlyph{badge, g.size})
        .padding(1.5)
        .background(ui::Circle().fill(MvColor::card()))
        .offset(g.offset, g.offset);
}

MvFaceSet currentFaceSet(ui::Context& ctx) {
    if (auto forced = ctx.env(mvFaceSet)) return *forced;
    return MvFaces::shared().set();
}

std::string WhoAvatar::label(const Who& who, std::optional<StateKind> badge, MvLanguage language) {
    std::string text = who.name(language);
    if (badge) text += " · " + badge->word(language);
    return text;
}

ui::View WhoAvatar::body(ui::Context& ctx) const {
    const double s = size;
    MvLanguage lang = ctx.env(mvLanguage);
    ui::View face;
    if (who.isYou()) {
        auto& faces = MvFaces::shared();
        face = PersonFace{s, photo ? photo : faces.personPhoto(), faces.personLetter()};
    } else {
        std::optional<std::string> art;
        if (currentFaceSet(ctx) == MvFaceSet::characters) art = CharacterArt::name(who, badge);
        if (art) {
            face = CharacterFace{*art, who, s, false, true};
        } else if (auto icon = who.icon()) {
            face = ui::Image::named(*icon)
                       .resizable()
                       .aspectRatio(ui::ContentMode::fit)
                       .padding(0.16 * s)
                       .frame(s, s)
                       .background(ui::RoundedRectangle(0.28 * s, true).fill(MvColor::card()))
                       .overlay(ui::RoundedRectangle(0.28 * s, true).strokeBorder(MvColor::hair(), 1));
        } else {
            face = ui::Text(who.monogram())
                       .font(ui::Font::system(0.36 * s, ui::Weight::heavy))
                       .foregroundColor(MvColor::ink2())
                       .lineLimit(1)
                       .frame(s, s)
                       .background(ui::RoundedRectangle(0.28 * s, true).fill(MvColor::fill()));
        }
    }
    face = face.frame(s, s);
    if (badge) face = face.overlay(avatarStateBadge(*badge, s), ui::Alignment::bottomTrailing());
    return face.accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(label(who, badge, lang));
}

ui::View MakerMark::body(ui::Context&) const {
    if (auto icon = who.icon()) {
        return ui::Image::named(*icon)
            .resizable()
            .aspectRatio(ui::ContentMode::fit)
            .padding(padding(size))
            .frame(size, size)
            .background(ui::RoundedRectangle(cornerRadius(size), true).fill(MvColor::card()))
            .overlay(ui::RoundedRectangle(cornerRadius(size), true).strokeBorder(MvColor::hair(), 1))
            .accessibilityHidden();
    }
    return ui::View(WhoAvatar(who, std::nullopt, size))
        .environment(mvFaceSet, std::optional<MvFaceSet>(MvFaceSet::marks))
        .accessibilityHidden();
}

namespace {
ui::View sizesRow(const Who& who, std::optional<StateKind> badge) {
    std::vector<ui::View> row;
    for (auto sz : MvAvatarSize::allCases) row.push_back(WhoAvatar(who, badge, MvAvatarSize(sz)));
    row.push_back(WhoAvatar(who, badge, 30.0));
    return ui::HStack(ui::VAlign::bottom, 14, row);
}
ui::View avatarSizes(MvFaceSet set) {
    return ui::VStack(ui::HAlign::leading, 16,
                      {sizesRow(Who::claude(), std::nullopt), sizesRow(Who::codex(), StateKind::run),
                       sizesRow(Who::agent("gemini"), StateKind::you), sizesRow(Who::agent("Hopper"), StateKind::done),
                       sizesRow(Who::you(), StateKind::fail)})
        .padding(16)
        .environment(mvFaceSet, std::optional<MvFaceSet>(set));
}
}  // namespace

UI_PREVIEW("WhoAvatar/sizes logos", [] { return avatarSizes(MvFaceSet::marks); });
UI_PREVIEW("WhoAvatar/sizes characters", [] { return avatarSizes(MvFaceSet::characters); });
UI_PREVIEW("WhoAvatar/every state", [] {
    std::vector<ui::View> row;
    for (StateKind k : StateKind::allCases()) row.push_back(WhoAvatar(Who::cursor(), k, 28.0));
    return ui::HStack(ui::VAlign::center, 12, row).padding(14).environment(mvFaceSet, std::optional<MvFaceSet>(MvFaceSet::marks));
});
UI_PREVIEW("MakerMark/makers", [] {
    return ui::HStack(ui::VAlign::center, 8,
                      {MakerMark{Who::claude(), 16}, MakerMark{Who::codex(), 16}, MakerMark{Who::agent("deepseek"), 16},
                       MakerMark{Who::agent("unknown-bot"), 16}, MakerMark{Who::you(), 16}})
        .padding(12);
});

}  // namespace mv
