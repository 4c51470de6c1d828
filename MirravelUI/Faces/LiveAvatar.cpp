#include "MirravelUI/Faces/LiveAvatar.hpp"

#include "MirravelUI/Faces/CharacterFace.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View LiveAvatar::body(ui::Context&) const { return WhoAvatar(who, badge, size, photo); }

ui::View AvatarStack::body(ui::Context&) const {
    std::vector<ui::View> faces;
    for (size_t i = 0; i < who.size() && i < maxShown; ++i)
        faces.push_back(ui::View(WhoAvatar(who[i], std::nullopt, 30.0))
                            .padding(2)
                            .background(ui::RoundedRectangle(10.5, true).fill(MvColor::card()))
                            .id(static_cast<long long>(i)));
    return ui::HStack(ui::VAlign::center, -8, faces).accessibilityElement(ui::AccessibilityChildren::combine);
}

AgentFace AgentFace::zuli(std::string mode, bool isNew) {
    AgentFace f;
    f.mark = Mark{std::nullopt, std::move(mode)};
    f.isNew = isNew;
    return f;
}

AgentFace AgentFace::compact(double s) const {
    AgentFace f = *this;
    f.size = s;
    return f;
}

std::string AgentFace::label(MvLanguage language) const {
    std::vector<std::string> parts;
    if (!mark.agent) {
        parts.push_back("Zuli");
        if (isNew) parts.push_back(language.pick("有新简报", "New sitrep"));
    } else {
        parts.push_back(mark.agent->name(language));
        if (machine) parts.push_back(machine->accessibilityLabel(language));
        if (dimmed && (!machine || machine->online)) parts.push_back(language.pick("离线", "Offline"));
        if (news >= 1) {
            if (language == MvLanguage::zh)
                parts.push_back(std::to_string(news) + " 条新动态");
            else
                parts.push_back(news == 1 ? std::string("1 new post") : std::to_string(news) + " new posts");
        } else {
            parts.push_back(language.pick("没有新的", "Nothing new"));
        }
    }
    const std::string sep = language.pick("，", ", ");
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : std::string()) + parts[i];
    return out;
}

ui::View AgentFace::body(ui::Context& ctx) const {
    const double s = size;
    const double d = s * markDiameter / diameter;
    ui::View ring = isNew ? ui::Circle().strokeBorder(MvColor::ink(), ringWidth()) : ui::Circle().strokeBorder(MvColor::hair(), 1);
    ui::View inner;
    if (!mark.agent) {
        inner = ZuliCharacterFace(d, mark.zuliMode);
    } else {
        const Who& who = *mark.agent;
        std::optional<std::string> art;
        if (currentFaceSet(ctx) == MvFaceSet::characters) art = CharacterArt::name(who, std::nullopt);
        if (art) {
            inner = CharacterFace{*art, who, d, true, true};
        } else {
            ui::View glyph = who.icon() ? ui::View(ui::Image::named(*who.icon()).resizable().aspectRatio(ui::ContentMode::fit).padding(0.21 * d))
                                        : ui::View(ui::Text(who.monogram())
                                                       .font(ui::Font::caption())
                                                       .fontWeight(ui::Weight::heavy)
                                                       .foregroundColor(MvColor::ink2()));
            inner = glyph.frame(d, d).background(ui::Circle().fill(tint ? MvColor::mac(*tint) : MvColor::card()));
        }
    }
    return ui::ZStack({ring.frame(s, s), inner.opacity(dimmed ? 0.45 : 1)})
        .frame(s, s)
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(label(ctx.env(mvLanguage)));
}

UI_PREVIEW("LiveAvatar/needs you", [] {
    return ui::HStack(ui::VAlign::center, 14,
                      {LiveAvatar(Who::claude(), StateKind::run), LiveAvatar(Who::claude(), StateKind::run, 30, true),
                       LiveAvatar(Who::codex(), StateKind::done, MvAvatarSize::l), LiveAvatar(Who::you(), std::nullopt, MvAvatarSize::m)})
        .padding(14);
});

UI_PREVIEW("AvatarStack/six agents", [] {
    return ui::View(AvatarStack{{Who::claude(), Who::codex(), Who::cursor(), Who::agent("gemini"), Who::agent("kimi"), Who::you()}})
        .padding(12)
        .environment(mvFaceSet, std::optional<MvFaceSet>(MvFaceSet::marks));
});

UI_PREVIEW("AgentFace/faces", [] {
    return ui::HStack(ui::VAlign::center, 12,
                      {AgentFace(Who::claude(), std::nullopt, 2), AgentFace(Who::codex(), 1),
                       AgentFace(Who::agent("hopper"), 3, 0, true), AgentFace(Who::cursor(), std::nullopt, 1).compact(),
                       AgentFace::zuli("build", true), AgentFace::zuli("sleep")})
        .padding(ui::EdgeInsets{16, 12, 12, 12});
});

}  // namespace mv
