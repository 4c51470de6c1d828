#include "platform/ui/Style.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/ui/Environment.hpp"

namespace platform::ui {

Color Color::rgb(double r, double g, double b, double a) {
    Color c;
    c.m_light = {r, g, b, a};
    return c;
}
Color Color::hex(unsigned v, double a) {
    return rgb(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, a);
}
Color Color::white(double w, double a) { return rgb(w, w, w, a); }
Color Color::dynamic(Color light, Color dark) {
    Color c = light;
    c.m_dark = dark.m_light;
    return c;
}
Color Color::black() { return rgb(0, 0, 0).named("black"); }
Color Color::whiteColor() { return rgb(1, 1, 1).named("white"); }
Color Color::clear() { return rgb(0, 0, 0, 0).named("clear"); }
Color Color::red() { return dynamic(hex(0xFF3B30), hex(0xFF453A)).named("red"); }
Color Color::orange() { return dynamic(hex(0xFF9500), hex(0xFF9F0A)).named("orange"); }
Color Color::yellow() { return dynamic(hex(0xFFCC00), hex(0xFFD60A)).named("yellow"); }
Color Color::green() { return dynamic(hex(0x28CD41), hex(0x32D74B)).named("green"); }
Color Color::blue() { return dynamic(hex(0x007AFF), hex(0x0A84FF)).named("blue"); }
Color Color::gray() { return dynamic(hex(0x8E8E93), hex(0x98989D)).named("gray"); }
Color Color::accentColor() { return dynamic(hex(0x007AFF), hex(0x0A84FF)).named("accentColor"); }
Color Color::primary() { return dynamic(white(0, 0.85), white(1, 0.85)).named("primary"); }
Color Color::secondary() { return dynamic(white(0, 0.5), white(1, 0.55)).named("secondary"); }
Color Color::tertiary() { return dynamic(white(0, 0.26), white(1, 0.25)).named("tertiary"); }
Color Color::windowBackground() { return dynamic(hex(0xECECEC), hex(0x323232)).named("windowBackground"); }
Color Color::controlBackground() { return dynamic(hex(0xFFFFFF), hex(0x1E1E1E)).named("controlBackground"); }
Color Color::separator() { return dynamic(white(0, 0.1), white(1, 0.1)).named("separator"); }

Color Color::opacity(double f) const {
    Color c = *this;
    c.m_light.a *= f;
    if (c.m_dark) c.m_dark->a *= f;
    if (!m_name.empty() && f != 1) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", f);
        c.m_name = m_name + "@" + buf;
    }
    return c;
}
Color Color::named(std::string token) const {
    Color c = *this;
    c.m_name = std::move(token);
    return c;
}

// ---- ShapeStyle

namespace {
std::string colorToken(const Color& c) {
    if (!c.name().empty()) return c.name();
    char buf[64];
    auto l = c.light();
    std::snprintf(buf, sizeof buf, "rgba(%.3g,%.3g,%.3g,%.3g)", l.r, l.g, l.b, l.a);
    return buf;
}
Color hierarchical(const Environment& env, double alpha) {
    ShapeStyle fg = env.get(env::foreground);
    Color c = fg.token() == "foreground" ? Color::primary() : fg.resolve(Environment());
    return c.opacity(alpha);
}
}  // namespace

ShapeStyle::ShapeStyle() : ShapeStyle(foreground()) {}
ShapeStyle::ShapeStyle(Color c) {
    m_token = colorToken(c);
    m_fn = std::make_shared<const std::function<Color(const Environment&)>>([c](const Environment&) { return c; });
}
ShapeStyle ShapeStyle::foreground() {
    return custom("foreground", [](const Environment& env) { return hierarchical(env, 1); });
}
ShapeStyle ShapeStyle::primary() { return custom("primary", [](const Environment& env) { return hierarchical(env, 1); }); }
ShapeStyle ShapeStyle::secondary() { return custom("secondary", [](const Environment& env) { return hierarchical(env, 0.55); }); }
ShapeStyle ShapeStyle::tertiary() { return custom("tertiary", [](const Environment& env) { return hierarchical(env, 0.3); }); }
ShapeStyle ShapeStyle::quaternary() { return custom("quaternary", [](const Environment& env) { return hierarchical(env, 0.18); }); }
ShapeStyle ShapeStyle::tint() { return custom("tint", [](const Environment& env) { return env.get(env::tint); }); }
ShapeStyle ShapeStyle::material(Material m) {
    static const char* names[] = {"ultraThin", "thin", "regular", "thick", "bar", "windowBackground", "menu", "popover", "sidebar"};
    double alpha = m == Material::ultraThin ? 0.55 : m == Material::thin ? 0.7 : m == Material::thick ? 0.92 : 0.82;
    return custom(std::string("material.") + names[int(m)], [alpha](const Environment&) {
        return Color::dynamic(Color::white(0.97, alpha), Color::white(0.16, alpha));
    });
}
ShapeStyle ShapeStyle::custom(std::string token, std::function<Color(const Environment&)> resolve) {
    ShapeStyle s(Color::clear());
    s.m_token = std::move(token);
    s.m_fn = std::make_shared<const std::function<Color(const Environment&)>>(std::move(resolve));
    return s;
}
ShapeStyle ShapeStyle::opacity(double f) const {
    ShapeStyle s = *this;
    s.m_opacity *= f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", f);
    s.m_token = m_token + "@" + buf;
    return s;
}
Color ShapeStyle::resolve(const Environment& env) const {
    Color c = (*m_fn)(env);
    return m_opacity == 1 ? c : c.opacity(m_opacity);
}

// ---- Font

Font Font::system(double size, Weight w, Design d) {
    Font f;
    f.pointSize = size;
    f.fontWeight = w;
    f.fontDesign = d;
    return f;
}

Font Font::of(TextStyle style, Design d) {
    // The desktop sizes of the text styles.
    Font f;
    f.textStyle = style;
    f.fontDesign = d;
    switch (style) {
    case TextStyle::largeTitle: f.pointSize = 26; break;
    case TextStyle::title: f.pointSize = 22; break;
    case TextStyle::title2: f.pointSize = 17; break;
    case TextStyle::title3: f.pointSize = 15; break;
    case TextStyle::headline: f.pointSize = 13; f.fontWeight = Weight::bold; break;
    case TextStyle::subheadline: f.pointSize = 11; break;
    case TextStyle::body: f.pointSize = 13; break;
    case TextStyle::callout: f.pointSize = 12; break;
    case TextStyle::footnote: f.pointSize = 10; break;
    case TextStyle::caption: f.pointSize = 10; break;
    case TextStyle::caption2: f.pointSize = 10; break;
    case TextStyle::none: break;
    }
    return f;
}

std::string Font::describe() const {
    static const char* weights[] = {"ultraLight", "thin", "light", "regular", "medium", "semibold", "bold", "heavy", "black"};
    static const char* designs[] = {"default", "rounded", "monospaced", "serif"};
    static const char* styles[] = {"", "largeTitle", "title", "title2", "title3", "headline", "subheadline",
                                   "body", "callout", "footnote", "caption", "caption2"};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", pointSize);
    std::string s = buf;
    s += std::string(" ") + weights[int(fontWeight)];
    if (fontDesign != Design::standard) s += std::string(" ") + designs[int(fontDesign)];
    if (textStyle != TextStyle::none) s += std::string(" ") + styles[int(textStyle)];
    if (monoDigits) s += " tnum";
    if (isItalic) s += " italic";
    return s;
}

double typeScale(DynamicTypeSize s) {
    static const double table[] = {0.82, 0.88, 0.94, 1.0, 1.12, 1.24, 1.35, 1.64, 1.95, 2.35, 2.76, 3.12};
    return table[std::clamp(int(s), 0, 11)];
}

double scaledMetric(double base, DynamicTypeSize s, TextStyle) { return base * typeScale(s); }

}  // namespace platform::ui
