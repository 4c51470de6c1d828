#include "main/Modes/ModeStrip.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

ui::View modeStripSegment(const std::string& title, const std::string& value, bool selected) {
    return ui::Text(title)
        .font(ui::Font::system(11.5, ui::Weight::semibold))
        .foregroundColor(selected ? MvColor::onInk() : MvColor::ink2())
        .padding(ui::Edge::horizontal, 11)
        .padding(ui::Edge::vertical, 3.5)
        .background(ui::Capsule().fill(selected ? MvColor::ink() : ui::Color::clear()))
        .accessibilityAddTraits(selected ? ui::AccessibilityTrait::isSelected : ui::AccessibilityTrait::none)
        .accessibilityIdentifier("mode." + value);
}

}  // namespace

ui::View ModeStrip::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    if (mode.mode == "sleep") {
        return ui::HStack(ui::VAlign::center, 5,
                          {ui::Image::system("bed.double.fill").accessibilityHidden(),
                           ui::Text("Sleep").lineLimit(1)})
            .font(ui::Font::system(11.5, ui::Weight::semibold))
            .foregroundColor(MvColor::ink())
            .padding(ui::Edge::horizontal, 10)
            .frame(ui::Frame().height(26))
            .background(ui::Capsule().fill(MvColor::fill()))
            .accessibilityIdentifier("mode.sleep");
    }
    auto moon = ui::Image::system("moon")
                    .font(ui::Font::system(11, ui::Weight::semibold))
                    .foregroundColor(MvColor::ink2())
                    .padding(ui::Edge::horizontal, 9)
                    .padding(ui::Edge::vertical, 3.5)
                    .accessibilityLabel(zh ? "睡前一问" : "Bedtime round")
                    .accessibilityIdentifier("mode.sleep");
    return ui::HStack(ui::VAlign::center, 2,
                      {modeStripSegment("Build", "build", mode.mode == "build"),
                       modeStripSegment("Wild", "wild", mode.mode == "wild"), moon})
        .padding(3)
        .background(ui::Capsule().fill(MvColor::fill()));
}

UI_PREVIEW("ModeStrip/each mode", ui::Size{200, 0}, [] {
    std::vector<ui::View> rows;
    for (const char* m : {"build", "wild", "sleep"}) rows.push_back(ModeStrip{VondMode{m}, {}, {}});
    return ui::VStack(ui::HAlign::leading, 8, rows).padding(12);
});

}  // namespace mv
