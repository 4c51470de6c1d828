#include "MirravelUI/Faces/ZuliFace.hpp"

#include "MirravelUI/Faces/CharacterFace.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::string zuliMode(std::string_view mode) {
    if (mode == "wild" || mode == "sleep") return std::string(mode);
    return "build";
}

std::string zuliLabel() { return "Zuli"; }

ui::View ZuliCharacterFace::body(ui::Context&) const {
    return ui::View(CharacterFace{"char-zuli-" + mode, Who::you(), size, true, false})
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(zuliLabel());
}

ui::View ZuliFace::body(ui::Context&) const {
    return ui::View(ZuliCharacterFace(size, mode)).frame(size, size);
}

std::optional<ZuliStill> ZuliStill::fromRawValue(std::string_view raw) {
    for (Value v : allCases)
        if (ZuliStill(v).rawValue() == raw) return ZuliStill(v);
    return std::nullopt;
}

std::string_view ZuliStill::rawValue() const {
    switch (m_value) {
    case rest: return "zuli-pose-rest-build";
    case restWild: return "zuli-pose-rest-wild";
    case onDuty: return "zuli-pose-work-sleep";
    case doze: return "zuli-pose-doze-sleep";
    }
    return "zuli-pose-rest-build";
}

ui::View ZuliStillFigure::body(ui::Context&) const {
    return ui::Image::named(std::string(still.rawValue()))
        .resizable()
        .aspectRatio(ui::ContentMode::fit)
        .frame(size, size, ui::Alignment::bottom())
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(zuliLabel());
}

UI_PREVIEW("ZuliFace/modes", [] {
    return ui::HStack(ui::VAlign::bottom, 14,
                      {ZuliFace(36, "build"), ZuliFace(36, "wild"), ZuliFace(36, "sleep"), ZuliFace(36, "away")})
        .padding(ui::EdgeInsets{20, 12, 12, 12});
});

UI_PREVIEW("ZuliStillFigure/poses", [] {
    std::vector<ui::View> poses;
    for (auto s : ZuliStill::allCases) poses.push_back(ZuliStillFigure{s, 80});
    return ui::HStack(ui::VAlign::bottom, 10, poses).padding(12);
});

}  // namespace mv
