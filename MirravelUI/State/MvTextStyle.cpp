#include "MirravelUI/State/MvTextStyle.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

struct Row {
    double base;
    ui::Weight weight;
    ui::TextStyle relative;
    const char* name;
};

constexpr Row kRows[] = {
    {30, ui::Weight::bold, ui::TextStyle::largeTitle, "page"},
    {26, ui::Weight::bold, ui::TextStyle::title, "title"},
    {20, ui::Weight::bold, ui::TextStyle::title3, "anchor"},
    {15.5, ui::Weight::semibold, ui::TextStyle::body, "row"},
    {14, ui::Weight::regular, ui::TextStyle::callout, "body"},
    {12, ui::Weight::semibold, ui::TextStyle::caption, "note"},
};

// Reads the type size where the text is shown, so the size follows the person's text-size setting.
struct ScaledFont {
    ui::View content;
    MvTextStyle style;
    ui::View body(ui::Context& ctx) const { return content.font(style.font(ctx.env(ui::env::dynamicTypeSize))); }
};

}  // namespace

double MvTextStyle::base() const { return kRows[m_value].base; }
ui::Weight MvTextStyle::weight() const { return kRows[m_value].weight; }
ui::TextStyle MvTextStyle::relative() const { return kRows[m_value].relative; }
const char* MvTextStyle::name() const { return kRows[m_value].name; }

double MvTextStyle::size(ui::DynamicTypeSize typeSize) const {
    return ui::scaledMetric(base(), typeSize, relative());
}

ui::Font MvTextStyle::font(ui::DynamicTypeSize typeSize) const {
    return ui::Font::system(size(typeSize), weight()).monospacedDigit();
}

ui::View MvFontModifier::operator()(const ui::View& content) const { return ui::view(ScaledFont{content, style}); }

namespace {

// Each style with a sample in the preview's language; the digits show their equal widths.
struct TextStylesPreview {
    ui::View body(ui::Context& ctx) const {
        MvLanguage lang = ctx.env(mvLanguage);
        std::vector<ui::View> rows;
        for (auto v : MvTextStyle::allCases) {
            MvTextStyle style = v;
            rows.push_back(ui::Text(std::string(style.name()) + " · " +
                                    lang.pick("需要你确认 12:30 · 已进行 45 分钟", "Needs you at 12:30 · 45 min"))
                               .modifier(mvFont(style)));
        }
        return ui::VStack(ui::HAlign::leading, 8, rows).padding(16);
    }
};

[[maybe_unused]] const bool textStylesPreview =
    ui::registerPreview("MvTextStyle/all styles", ui::Size{620, 0}, [] { return ui::view(TextStylesPreview{}); }, __FILE__);

}  // namespace

}  // namespace mv
