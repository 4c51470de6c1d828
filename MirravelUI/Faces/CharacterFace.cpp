#include "MirravelUI/Faces/CharacterFace.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::string CharacterArt::stateWord(std::optional<StateKind> badge) {
    if (!badge) return "idle";
    switch (*badge) {
    case StateKind::you: return "waiting";
    case StateKind::run: return "working";
    case StateKind::fail:
    case StateKind::risk:
    case StateKind::lost: return "stopped";
    default: return "idle";
    }
}

bool CharacterArt::exists(const std::string& art) {
    if (art.empty()) return false;
    auto bundle = Who::iconBundle();
    for (const char* suffix : {"@2x", ""})
        for (const char* ext : {"png", "jpg", "jpeg"})
            if (bundle.pathForResource(art + suffix, ext)) return true;
    return false;
}

std::optional<std::string> CharacterArt::name(const Who& who, std::optional<StateKind> badge) {
    auto id = who.characterID();
    if (!id) return std::nullopt;
    std::string first = "char-" + *id + "-" + stateWord(badge);
    if (exists(first)) return first;
    std::string second = "char-" + *id + "-idle";
    if (exists(second)) return second;
    return std::nullopt;
}

std::optional<MakerBadgeGeometry> CharacterFace::makerBadge(double size) {
    if (size < 24) return std::nullopt;
    return MakerBadgeGeometry{std::max(size * 0.4, 13.0), size * -0.2, size * 0.18};
}

ui::View CharacterFace::body(ui::Context& ctx) const {
    const double r = cornerRadius();
    ui::View tile = ui::RoundedRectangle(r, true)
                        .fill(ui::Color::whiteColor())
                        .overlay(ui::RoundedRectangle(r, true).strokeBorder(MvColor::hair(), 1))
                        .frame(size, size);
    const double topW = round ? size * 0.62 : size;
    const double topH = round ? size * 0.6 : size * 0.75;
    // Opaque: a mask passes its alpha on, and the default fill (the primary ink) would leave the art at 85 %.
    const ui::Color solid = ui::Color::black();
    ui::View maskShape = ui::ZStack({ui::RoundedRectangle(r, true).fill(solid).frame(size, size).frame(size, size + headRoom(size), ui::Alignment::bottom()),
                                     ui::Rectangle().fill(solid).frame(topW, topH).frame(size, size + headRoom(size), ui::Alignment::top())});
    ui::View picture = ui::Image::named(art)
                           .resizable()
                           .aspectRatio(ui::ContentMode::fill)
                           .frame(size, size + headRoom(size))
                           .mask(maskShape, ui::Alignment::bottom())
                           .accessibilityHidden();
    ui::View face = ui::ZStack({tile, picture}, ui::Alignment::bottom()).frame(size, size, ui::Alignment::bottom());
    if (mark && ctx.env(makerMark)) {
        if (auto g = makerBadge(size))
            face = face.overlay(ui::View(MakerMark{who, g->size}).offset(g->dx, g->dy), ui::Alignment::bottomLeading());
    }
    return face;
}

ui::View PersonFace::body(ui::Context&) const {
    ui::View inner;
    if (photo) {
        inner = ui::Image::fromBytes(photo->bytes, "person photo").resizable().aspectRatio(ui::ContentMode::fill);
    } else {
        ui::View glyph = letter && !letter->empty() ? ui::View(ui::Text::verbatim(*letter)) : ui::View(ui::Image::system("person.fill"));
        inner = glyph.font(ui::Font::system(size * 0.42, ui::Weight::semibold))
                    .foregroundColor(MvColor::ink())
                    .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity))
                    .background(MvColor::you().opacity(0.18));
    }
    return inner.frame(size, size).clipShape(ui::Circle());
}

UI_PREVIEW("CharacterFace/round and square", [] {
    return ui::HStack(ui::VAlign::bottom, 18,
                      {CharacterFace{"char-claude-code-idle", Who::claude(), 40, true, true},
                       CharacterFace{"char-codex-working", Who::codex(), 40, false, true},
                       CharacterFace{"char-gemini-waiting", Who::agent("gemini"), 30, true, true},
                       CharacterFace{"char-cursor-stopped", Who::cursor(), 20, false, true}})
        .padding(ui::EdgeInsets{18, 16, 16, 16});
});

UI_PREVIEW("PersonFace/fallbacks", [] {
    return ui::HStack(ui::VAlign::center, 12,
                      {PersonFace{30, std::nullopt, std::string("M")}, PersonFace{30, std::nullopt, std::string()},
                       PersonFace{40, std::nullopt, std::nullopt}})
        .padding(12);
});

}  // namespace mv
