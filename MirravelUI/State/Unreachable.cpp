#include "MirravelUI/State/Unreachable.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::string Unreachable::words(const std::optional<std::string>& mac, MvLanguage language) {
    std::string name = mac && !mac->empty() ? *mac : "Mac";
    return name + " · " + language.pick("离线", "Offline");
}

std::string Unreachable::accessibilityLabel(const std::optional<std::string>& mac, MvLanguage language) {
    return words(mac, language) + language.pick("，状态待更新", ", status unavailable");
}

ui::View UnreachableLine::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    return ui::HStack(ui::VAlign::center, 5,
                      {ui::View(StateGlyph{Unreachable::badge, 13}).accessibilityHidden(),
                       ui::Text(Unreachable::words(mac, lang)).font(ui::Font::subheadline()).lineLimit(1)})
        .foregroundColor(MvColor::risk())
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(Unreachable::accessibilityLabel(mac, lang));
}

UI_PREVIEW("UnreachableLine/named and unnamed", [] {
    return ui::VStack(ui::HAlign::leading, 8,
                      {UnreachableLine{std::string("Studio")}, UnreachableLine{std::nullopt}})
        .padding(12);
});

}  // namespace mv
