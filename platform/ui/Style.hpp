#pragma once
// Colours (with light and dark forms), shape styles resolved from the environment, and fonts.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

class Environment;

enum class ColorScheme { light, dark };

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

// An sRGB colour with alpha; dynamic colours carry a dark form, chosen when drawn. A name (a token such as
// "artInk.2") travels with the colour so tests can read which token a view uses.
class Color {
public:
    Color() = default;
    static Color rgb(double r, double g, double b, double a = 1);
    static Color hex(unsigned rrggbb, double a = 1);
    static Color white(double w, double a = 1);
    static Color dynamic(Color light, Color dark);

    static Color black();
    static Color whiteColor();
    static Color clear();
    static Color red();
    static Color orange();
    static Color yellow();
    static Color green();
    static Color blue();
    static Color gray();
    static Color accentColor();
    static Color primary();      // the label colour
    static Color secondary();    // the secondary label colour
    static Color tertiary();
    static Color windowBackground();
    static Color controlBackground();
    static Color separator();

    Color opacity(double factor) const;   // multiplies alpha (both forms)
    Color named(std::string token) const;
    const std::string& name() const { return m_name; }
    Rgba resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark && m_dark ? *m_dark : m_light; }
    Rgba light() const { return m_light; }
    std::optional<Rgba> dark() const { return m_dark; }
    bool operator==(const Color& o) const { return m_light == o.m_light && m_dark == o.m_dark; }

private:
    Rgba m_light{0, 0, 0, 0};
    std::optional<Rgba> m_dark;
    std::string m_name;
};

enum class Material { ultraThin, thin, regular, thick, bar, windowBackground, menu, popover, sidebar };

// What fills or colours a view: a colour, the current foreground at a level (primary .. quaternary), a
// material, or a custom style resolved from the environment at draw time.
class ShapeStyle {
public:
    ShapeStyle();                       // the foreground style
    ShapeStyle(Color c);                // NOLINT: colours are styles
    static ShapeStyle foreground();
    static ShapeStyle primary();
    static ShapeStyle secondary();
    static ShapeStyle tertiary();
    static ShapeStyle quaternary();
    static ShapeStyle tint();
    static ShapeStyle material(Material m);
    static ShapeStyle custom(std::string token, std::function<Color(const Environment&)> resolve);
    ShapeStyle opacity(double factor) const;

    // The colour in an environment (the foreground of the environment for hierarchical styles).
    Color resolve(const Environment& env) const;
    const std::string& token() const { return m_token; }

private:
    std::shared_ptr<const std::function<Color(const Environment&)>> m_fn;
    std::string m_token;
    double m_opacity = 1;
};

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class Design { standard, rounded, monospaced, serif };
enum class TextStyle { none, largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };

// A font: size, weight, design, monospaced digits; text styles scale with the dynamic type size.
struct Font {
    double pointSize = 13;
    Weight fontWeight = Weight::regular;
    Design fontDesign = Design::standard;
    TextStyle textStyle = TextStyle::none;
    bool monoDigits = false;
    bool isItalic = false;

    static Font system(double size, Weight w = Weight::regular, Design d = Design::standard);
    static Font of(TextStyle style, Design d = Design::standard);
    static Font largeTitle() { return of(TextStyle::largeTitle); }
    static Font title() { return of(TextStyle::title); }
    static Font title2() { return of(TextStyle::title2); }
    static Font title3() { return of(TextStyle::title3); }
    static Font headline() { return of(TextStyle::headline); }
    static Font subheadline() { return of(TextStyle::subheadline); }
    static Font body() { return of(TextStyle::body); }
    static Font callout() { return of(TextStyle::callout); }
    static Font footnote() { return of(TextStyle::footnote); }
    static Font caption() { return of(TextStyle::caption); }
    static Font caption2() { return of(TextStyle::caption2); }

    Font weight(Weight w) const { Font f = *this; f.fontWeight = w; return f; }
    Font bold() const { return weight(Weight::bold); }
    Font design(Design d) const { Font f = *this; f.fontDesign = d; return f; }
    Font monospacedDigit() const { Font f = *this; f.monoDigits = true; return f; }
    Font italic() const { Font f = *this; f.isItalic = true; return f; }
    Font size(double s) const { Font f = *this; f.pointSize = s; return f; }
    bool operator==(const Font&) const = default;
    std::string describe() const;  // "13 semibold rounded tnum", for tests
};

// The dynamic type size (a platform setting: Linux has none, tests choose it).
enum class DynamicTypeSize { xSmall, small, medium, large, xLarge, xxLarge, xxxLarge,
                             accessibility1, accessibility2, accessibility3, accessibility4, accessibility5 };
inline bool isAccessibilitySize(DynamicTypeSize s) { return s >= DynamicTypeSize::accessibility1; }
// The factor a text style grows by at a type size (large = 1).
double typeScale(DynamicTypeSize s);
// A length scaled like a text style (scaled metrics).
double scaledMetric(double base, DynamicTypeSize s, TextStyle relativeTo = TextStyle::body);

}  // namespace platform::ui
