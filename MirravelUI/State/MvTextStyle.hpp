#pragma once
// The six text styles of the library, applied through one modifier (mvFont) that scales with the type size.
#include <array>

#include "platform/ui/View.hpp"

namespace mv {

class MvTextStyle {
public:
    enum Value : unsigned char { page, title, anchor, row, body, note };
    constexpr MvTextStyle(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 6> allCases{page, title, anchor, row, body, note};

    // Size in points at the default type size.
    double base() const;
    platform::ui::Weight weight() const;
    // The system text style whose scaling the size follows.
    platform::ui::TextStyle relative() const;
    // The size at a type size, scaled like `relative`.
    double size(platform::ui::DynamicTypeSize typeSize) const;
    // The font at a type size: the system font, the style's weight, monospaced digits.
    platform::ui::Font font(platform::ui::DynamicTypeSize typeSize = platform::ui::DynamicTypeSize::large) const;
    const char* name() const;

private:
    Value m_value;
};

// The only way library and application views set a text style: view.modifier(mvFont(MvTextStyle::note)).
struct MvFontModifier {
    MvTextStyle style;
    explicit MvFontModifier(MvTextStyle s) : style(s) {}
    platform::ui::View operator()(const platform::ui::View& content) const;
};
inline MvFontModifier mvFont(MvTextStyle style) { return MvFontModifier(style); }

}  // namespace mv
