#include "MirravelUI/Faces/MvModelFamily.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/Faces/Who.hpp"
#include "platform/base/Text.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::base::Text;

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// The code point starting at byte i (U+FFFD for a broken or cut sequence).
char32_t decodeAt(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return b;
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (n < 0 || i + size_t(n) >= s.size()) return 0xFFFD;
    char32_t c = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    return c;
}

// Characters with a numeric type: decimal digits of the common scripts, super- and subscripts, fractions,
// Roman numerals, circled and parenthesised numbers, CJK number signs.
bool isNumeric(char32_t c) {
    struct R { char32_t lo, hi; };
    static constexpr R ranges[] = {
        {0x30, 0x39},     {0xB2, 0xB3},     {0xB9, 0xB9},     {0xBC, 0xBE},     {0x660, 0x669},   {0x6F0, 0x6F9},
        {0x7C0, 0x7C9},   {0x966, 0x96F},   {0x9E6, 0x9EF},   {0xA66, 0xA6F},   {0xAE6, 0xAEF},   {0xB66, 0xB6F},
        {0xBE6, 0xBF2},   {0xC66, 0xC6F},   {0xCE6, 0xCEF},   {0xD66, 0xD78},   {0xE50, 0xE59},   {0xED0, 0xED9},
        {0xF20, 0xF33},   {0x1040, 0x1049}, {0x1369, 0x137C}, {0x17E0, 0x17E9}, {0x1810, 0x1819}, {0x2070, 0x2070},
        {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2150, 0x2189}, {0x2460, 0x249B}, {0x24EA, 0x24FF}, {0x2776, 0x2793},
        {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A}, {0x3192, 0x3195}, {0x3220, 0x3229}, {0x3248, 0x324F},
        {0x3251, 0x325F}, {0x3280, 0x3289}, {0x32B1, 0x32BF}, {0xFF10, 0xFF19}, {0x5341, 0x5341}, {0x4E00, 0x4E00},
    };
    for (const R& r : ranges)
        if (c >= r.lo && c <= r.hi) return true;
    // CJK numerals that carry a numeric value.
    switch (c) {
    case 0x4E8C: case 0x4E09: case 0x56DB: case 0x4E94: case 0x516D: case 0x4E03: case 0x516B: case 0x4E5D:
    case 0x767E: case 0x5343: case 0x4E07: case 0x96F6:
        return true;
    default:
        return false;
    }
}

bool isOSeries(std::string_view m) {
    if (m.empty() || m[0] != 'o' || m.size() < 2) return false;
    return isNumeric(decodeAt(m, 1));
}

}  // namespace

std::optional<MvModelFamily> MvModelFamily::fromModel(const std::optional<std::string>& model) {
    if (!model) return std::nullopt;
    std::string trimmed = Text::trim(*model);
    if (trimmed.empty()) return std::nullopt;
    const std::string m = Text::lowercase(trimmed);
    if (m == "default" || m == "auto" || startsWith(m, "auto-") || startsWith(m, "auto ")) return auto_;
    if (contains(m, "claude")) return claude;
    for (std::string_view p : {"opus", "sonnet", "haiku", "fable"})
        if (startsWith(m, p)) return claude;
    if (contains(m, "deepseek")) return deepseek;
    if (startsWith(m, "gpt") || contains(m, "/gpt") || startsWith(m, "chatgpt") || startsWith(m, "codex-")) return gpt;
    if (isOSeries(m)) return gpt;
    return other;
}

std::optional<MvModelFamily> MvModelFamily::fromRawValue(std::string_view raw) {
    for (Value v : allCases)
        if (MvModelFamily(v).rawValue() == raw) return MvModelFamily(v);
    return std::nullopt;
}

std::string_view MvModelFamily::rawValue() const {
    switch (m_value) {
    case claude: return "claude";
    case gpt: return "gpt";
    case deepseek: return "deepseek";
    case auto_: return "auto";
    case other: return "other";
    }
    return "other";
}

std::string MvModelFamily::name(MvLanguage language) const {
    switch (m_value) {
    case claude: return "Claude";
    case gpt: return "GPT";
    case deepseek: return "DeepSeek";
    case auto_: return language.pick("自动", "Auto");
    case other: return language.pick("其他模型", "Other model");
    }
    return {};
}

std::optional<std::string> MvModelFamily::asset() const {
    switch (m_value) {
    case claude: return "Model-claude";
    case gpt: return "Model-gpt";
    case deepseek: return "Model-deepseek";
    default: return std::nullopt;
    }
}

std::string MvModelFamily::symbol() const { return m_value == auto_ ? "wand.and.stars" : "cpu"; }

std::optional<std::string> MvModel::detail(const std::optional<std::string>& model, MvLanguage language) {
    auto family = MvModelFamily::fromModel(model);
    if (!family) return std::nullopt;
    if (*family == MvModelFamily::auto_) return language.pick("自动", "Auto");
    return Text::trim(*model);
}

ui::View ModelGlyph::body(ui::Context&) const {
    if (auto asset = family.asset())
        return ui::Image::named(*asset).resizable().aspectRatio(ui::ContentMode::fit);
    return ui::Image::system(family.symbol())
        .resizable()
        .aspectRatio(ui::ContentMode::fit)
        .fontWeight(ui::Weight::medium)
        .foregroundColor(MvColor::ink2());
}

namespace {
ui::View framedGlyph(MvModelFamily family, double s, double pad, double radius) {
    return ui::view(ModelGlyph{family})
        .padding(pad)
        .frame(s, s)
        .background(ui::RoundedRectangle(radius, true).fill(MvColor::card()))
        .overlay(ui::RoundedRectangle(radius, true).strokeBorder(MvColor::hair(), 1))
        .accessibilityHidden();
}
}  // namespace

ui::View ModelMark::body(ui::Context&) const {
    return framedGlyph(family, size, padding(size), cornerRadius(size));
}

ui::View ModelTile::body(ui::Context&) const {
    return framedGlyph(family, size, padding(size), cornerRadius(size));
}

UI_PREVIEW("ModelTile/families", [] {
    std::vector<ui::View> rows;
    for (auto f : MvModelFamily::allCases)
        rows.push_back(ui::HStack(ui::VAlign::center, 8, {ModelTile{f, 30}, ModelMark{f, 14}}));
    return ui::HStack(ui::VAlign::center, 14, rows).padding(12);
});

}  // namespace mv
