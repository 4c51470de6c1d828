#include "MirravelUI/State/MirravelMark.hpp"

#include "MirravelUI/State/MirravelSymbol.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

MirravelMark MirravelMark::make(double size, std::optional<Ink> ink, bool onLight, bool decorative) {
    return MirravelMark{size, ink.value_or(size < 24 ? Ink::mono : Ink::duo), onLight, decorative};
}

ui::Image MirravelMark::image() { return ui::Image::named("MirravelSymbol").resizable().renderingModeTemplate(); }

ui::View MirravelMark::body(ui::Context&) const {
    ui::Shape outer = MirravelSymbol{MirravelSymbol::Arc::outer}.shape();
    ui::Shape inner = MirravelSymbol{MirravelSymbol::Arc::inner}.shape();
    ui::View stack = ink == Ink::mono
                         ? ui::ZStack({outer.fill(), inner.fill().opacity(0.8)})
                         : ui::ZStack({outer.fill(MvColor::brandOuter()),
                                       inner.fill(onLight ? MvColor::brandInnerOnLight() : MvColor::brandInner())});
    ui::View v = stack.frame(size, size)
                     .accessibilityElement(ui::AccessibilityChildren::ignore)
                     .accessibilityLabel("Mirravel");
    return decorative ? v.accessibilityHidden() : v;
}

UI_PREVIEW("MirravelMark/sizes and inks", ui::Size{420, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 12, {
        ui::HStack(ui::VAlign::center, 12, {MirravelMark::make(16).operator ui::View().foregroundColor(MvColor::brandOuter()),
                                            MirravelMark::make(24), MirravelMark::make(48),
                                            MirravelMark::make(96)})
            .padding(12)
            .background(MvColor::brandGround()),
        ui::HStack(ui::VAlign::center, 12, {MirravelMark::make(16).operator ui::View().foregroundColor(MvColor::ink()),
                                            MirravelMark::make(48, MirravelMark::Ink::mono).operator ui::View()
                                                .foregroundColor(MvColor::run()),
                                            MirravelMark::make(96, MirravelMark::Ink::duo, true)})
            .padding(12)
            .background(MvColor::page()),
    }).padding(12);
});

}  // namespace mv
