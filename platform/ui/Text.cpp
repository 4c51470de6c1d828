// Text through pango: one configuration for measuring and drawing, so a laid-out width never re-wraps.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

namespace {

// Noto Sans CJK carries Latin and Chinese, so neither ever falls back to missing-glyph boxes. Its Chinese
// faces draw the punctuation Latin and Chinese share (the middle dot, dashes, curly quotes) full-width, so
// Latin stretches of a text take the Japanese face first, whose Latin is the same and whose punctuation is
// proportional.
const char* familyFor(Design d, bool latin) {
    switch (d) {
    case Design::monospaced:
        return latin ? "Noto Sans Mono CJK JP, Noto Sans Mono CJK SC, DejaVu Sans Mono, monospace"
                     : "Noto Sans Mono CJK SC, DejaVu Sans Mono, monospace";
    case Design::serif:
        return latin ? "Noto Serif CJK JP, Noto Serif CJK SC, DejaVu Serif, serif" : "Noto Serif CJK SC, DejaVu Serif, serif";
    default: return latin ? "Noto Sans CJK JP, Noto Sans CJK SC, DejaVu Sans, sans-serif" : "Noto Sans CJK SC, DejaVu Sans, sans-serif";
    }
}

enum class Script { neutral, latin, eastAsian };

// East Asian: ideographs, kana, hangul, their punctuation and full-width forms. Neutral: spaces, digits,
// punctuation and symbols, which belong to the letters around them.
Script scriptOf(char32_t cp) {
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF))
        return Script::eastAsian;
    if (cp < 0x80) return ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') ? Script::latin : Script::neutral;
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp <= 0x2BFF) || cp >= 0x1F000) return Script::neutral;
    return Script::latin;
}

// The script each byte of `text` is set in: a neutral character takes the letters before it, or after it at
// the start; a text of neutral characters only is Latin.
std::vector<bool> latinBytes(const std::string& text) {
    std::vector<Script> scripts(text.size(), Script::neutral);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) cp = c & 0x07, n = 4;
        else if (c >= 0xE0) cp = c & 0x0F, n = 3;
        else if (c >= 0xC0) cp = c & 0x1F, n = 2;
        n = std::min(n, text.size() - i);
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        for (size_t k = 0; k < n; ++k) scripts[i + k] = scriptOf(cp);
        i += n;
    }
    Script first = Script::latin;
    for (Script s : scripts)
        if (s != Script::neutral) {
            first = s;
            break;
        }
    std::vector<bool> latin(text.size());
    Script current = first;
    for (size_t i = 0; i < text.size(); ++i) {
        if (scripts[i] != Script::neutral) current = scripts[i];
        latin[i] = current == Script::latin;
    }
    return latin;
}

PangoWeight pangoWeight(Weight w) {
    switch (w) {
    case Weight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case Weight::thin: return PANGO_WEIGHT_THIN;
    case Weight::light: return PANGO_WEIGHT_LIGHT;
    case Weight::regular: return PANGO_WEIGHT_NORMAL;
    case Weight::medium: return PANGO_WEIGHT_MEDIUM;
    case Weight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case Weight::bold: return PANGO_WEIGHT_BOLD;
    case Weight::heavy: return PANGO_WEIGHT_HEAVY;
    case Weight::black: return PANGO_WEIGHT_ULTRAHEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

void configure(PangoContext* ctx) {
    pango_cairo_context_set_resolution(ctx, 72);   // one point = one unit
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, o);
    cairo_font_options_destroy(o);
}

PangoContext* measuringContext() {
    static PangoContext* ctx = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configure(c);
        return c;
    }();
    return ctx;
}

PangoFontDescription* describe(const Font& f, DynamicTypeSize ts, bool latin) {
    PangoFontDescription* d = pango_font_description_from_string(familyFor(f.fontDesign, latin));
    pango_font_description_set_absolute_size(d, pointSizeOf(f, ts) * PANGO_SCALE);
    pango_font_description_set_weight(d, pangoWeight(f.fontWeight));
    if (f.isItalic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    return d;
}

void configureLayout(PangoLayout* layout, const TextRecipe& desc, std::optional<double> width, bool withColors,
                     ColorScheme scheme) {
    std::string all;
    for (const auto& run : desc.runs) all += run.text;
    const std::vector<bool> latinAt = latinBytes(all);
    const bool latin = std::find(latinAt.begin(), latinAt.end(), false) == latinAt.end();
    std::vector<PangoAttribute*> families;
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    if (desc.font.monoDigits) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
    for (const auto& run : desc.runs) {
        guint start = guint(text.size());
        text += run.text;
        guint end = guint(text.size());
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        };
        if (run.font) {
            PangoFontDescription* d = describe(*run.font, desc.typeSize, latin);
            if (run.weight) pango_font_description_set_weight(d, pangoWeight(*run.weight));
            add(pango_attr_font_desc_new(d));
            pango_font_description_free(d);
            if (run.font->monoDigits) add(pango_attr_font_features_new("tnum"));
        } else if (run.weight) {
            add(pango_attr_weight_new(pangoWeight(*run.weight)));
        }
        if (run.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
        if (run.strike) add(pango_attr_strikethrough_new(TRUE));
        if (run.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (run.monoDigits) add(pango_attr_font_features_new("tnum"));
        if (withColors && run.color) {
            Rgba c = run.color->resolve(scheme);
            add(pango_attr_foreground_new(guint16(c.r * 65535), guint16(c.g * 65535), guint16(c.b * 65535)));
            add(pango_attr_foreground_alpha_new(guint16(std::clamp(c.a, 0.0, 1.0) * 65535)));
        }
        // The face is chosen per stretch of one script within the run, over the run's own font.
        const Design design = run.font ? run.font->fontDesign : desc.font.fontDesign;
        for (guint from = start; from < end;) {
            guint to = from;
            while (to < end && latinAt[to] == latinAt[from]) ++to;
            PangoAttribute* a = pango_attr_family_new(familyFor(design, latinAt[from]));
            a->start_index = from;
            a->end_index = to;
            families.push_back(a);
            from = to;
        }
    }
    for (PangoAttribute* a : families) pango_attr_list_insert(attrs, a);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    PangoFontDescription* d = describe(desc.font, desc.typeSize, latin);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_alignment(layout, desc.alignment == TextAlignment::center     ? PANGO_ALIGN_CENTER
                                       : desc.alignment == TextAlignment::trailing ? PANGO_ALIGN_RIGHT
                                                                                   : PANGO_ALIGN_LEFT);
    if (width && !std::isinf(*width)) {
        pango_layout_set_width(layout, int(std::ceil(std::max(*width, 1.0) * PANGO_SCALE)) + 2);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (desc.lineLimit) {
        const int limit = std::max(1, *desc.lineLimit);
        pango_layout_set_height(layout, -limit);
        pango_layout_set_ellipsize(layout, desc.truncation == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                                           : desc.truncation == TruncationMode::head ? PANGO_ELLIPSIZE_START
                                                                                     : PANGO_ELLIPSIZE_END);
        // pango counts that limit per paragraph; the limit is of the whole text. Past it, the layout is held to
        // the height of its first lines instead, and pango ellipsizes the last line that fits.
        if (width && !std::isinf(*width) && pango_layout_get_line_count(layout) > limit) {
            PangoLayoutIter* it = pango_layout_get_iter(layout);
            PangoRectangle line {};
            for (int i = 0; i < limit; ++i) {
                pango_layout_iter_get_line_extents(it, nullptr, &line);
                if (i + 1 < limit) pango_layout_iter_next_line(it);
            }
            pango_layout_iter_free(it);
            pango_layout_set_height(layout, line.y + line.height + line.height / 2);
        }
    }
}

}  // namespace

double pointSizeOf(const Font& f, DynamicTypeSize s) {
    return f.textStyle == TextStyle::none ? f.pointSize : f.pointSize * typeScale(s);
}

namespace {

// The runs up to the shaped head: at most Text::kShapedBytes, and no more paragraphs than the line limit (or
// Text::kShapedLines) allows, cut before a UTF-8 continuation byte. Anything cut off ends the head with "…".
std::vector<Text::Run> shapedHead(const std::vector<Text::Run>& runs, std::optional<int> lineLimit, bool& cut) {
    cut = false;
    const int lines = std::clamp(lineLimit.value_or(Text::kShapedLines), 1, Text::kShapedLines);
    size_t bytes = 0;
    int breaks = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& t = runs[r].text;
        for (size_t i = 0; i < t.size(); ++i) {
            const bool lastBreak = t[i] == '\n' && breaks + 1 >= lines;
            if (bytes + i < Text::kShapedBytes && !lastBreak) {
                if (t[i] == '\n') ++breaks;
                continue;
            }
            size_t at = i;
            while (at > 0 && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
            std::vector<Text::Run> head(runs.begin(), runs.begin() + static_cast<ptrdiff_t>(r));
            head.push_back(runs[r]);
            // A line break that ends the text hides nothing.
            cut = !(lastBreak && r + 1 == runs.size() && i + 1 == t.size());
            head.back().text = t.substr(0, at) + (cut ? "…" : "");
            return head;
        }
        bytes += t.size();
    }
    return runs;
}

}  // namespace

TextRecipe textRecipeFor(const std::vector<Text::Run>& runs, const Environment& env) {
    TextRecipe s;
    s.lineLimit = env.get(env::lineLimit);
    s.runs = shapedHead(runs, s.lineLimit, s.cut);
    if (env.get(strikeKey))
        for (auto& r : s.runs) r.strike = true;
    s.font = fontIn(env);
    s.truncation = env.get(truncationKey);
    s.alignment = env.get(textAlignmentKey);
    s.typeSize = env.get(env::dynamicTypeSize);
    return s;
}

namespace {

void keyBytes(std::string& k, const void* p, size_t n) { k.append(static_cast<const char*>(p), n); }
template <class T>
void keyValue(std::string& k, const T& v) {
    keyBytes(k, &v, sizeof v);
}
void keyFont(std::string& k, const Font& f) {
    keyValue(k, f.pointSize);
    keyValue(k, f.fontWeight), keyValue(k, f.fontDesign), keyValue(k, f.textStyle);
    keyValue(k, char(f.monoDigits)), keyValue(k, char(f.isItalic));
}

// Everything a measurement depends on (colours draw, they never measure), as bytes.
std::string measureKey(const TextRecipe& desc, std::optional<double> width) {
    std::string k;
    size_t len = 64;
    for (const auto& run : desc.runs) len += run.text.size() + 48;
    k.reserve(len);
    keyValue(k, desc.runs.size());
    for (const auto& run : desc.runs) {
        keyValue(k, run.text.size());
        k += run.text;
        keyValue(k, char(run.font.has_value()));
        if (run.font) keyFont(k, *run.font);
        keyValue(k, char(run.weight.has_value()));
        if (run.weight) keyValue(k, *run.weight);
        keyValue(k, char(run.strike | run.underline << 1 | run.italic << 2 | run.monoDigits << 3));
    }
    keyFont(k, desc.font);
    keyValue(k, desc.lineLimit.value_or(-1));
    keyValue(k, char(desc.cut));
    keyValue(k, desc.truncation), keyValue(k, desc.alignment), keyValue(k, desc.typeSize);
    const bool wraps = width && !std::isinf(*width);
    keyValue(k, char(wraps));
    if (wraps) keyValue(k, *width);
    return k;
}

}  // namespace

// Everything drawing a text reads: what measuring it reads, and the runs' colours.
std::string textDrawKey(const TextRecipe& desc, double width, ColorScheme scheme) {
    std::string k = measureKey(desc, width);
    for (const auto& run : desc.runs) {
        keyValue(k, char(run.color.has_value()));
        if (run.color) {
            const Rgba c = run.color->resolve(scheme);
            keyValue(k, c.r), keyValue(k, c.g), keyValue(k, c.b), keyValue(k, c.a);
        }
    }
    return k;
}

namespace {

// Layout passes measure the same texts at the same widths again and again (every proposal of every stack
// pass, every redraw of an unchanged panel), and shaping through pango is the costliest step of a pass. A
// measurement depends on nothing but its key, so earlier ones are kept: the newest generation and the one
// before it, which a lookup promotes from, so texts still shown stay while the rest age out.
class MeasureCache {
public:
    static constexpr size_t kGeneration = 4096;
    const TextMetrics* find(const std::string& key) {
        if (auto it = m_now.find(key); it != m_now.end()) return &it->second;
        if (auto it = m_before.find(key); it != m_before.end()) {
            TextMetrics m = it->second;   // keep() may drop the generation it is in
            return &keep(key, m);
        }
        return nullptr;
    }
    const TextMetrics& keep(const std::string& key, const TextMetrics& m) {
        if (m_now.size() >= kGeneration) {
            m_before = std::move(m_now);
            m_now = {};
            m_now.reserve(kGeneration);
        }
        return m_now.insert_or_assign(key, m).first->second;
    }

private:
    std::unordered_map<std::string, TextMetrics> m_now, m_before;
};

TextMetrics shapeAndMeasure(const TextRecipe& desc, std::optional<double> width) {
    PangoLayout* layout = pango_layout_new(measuringContext());
    configureLayout(layout, desc, width, false, ColorScheme::light);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics m;
    m.size.width = std::ceil(double(logical.width) / PANGO_SCALE * 64) / 64;
    m.size.height = std::ceil(double(logical.height) / PANGO_SCALE * 64) / 64;
    if (width && !std::isinf(*width)) m.size.width = std::min(m.size.width, std::max(*width, 0.0));
    m.baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    m.lastBaseline = m.baseline;
    if (PangoLayoutIter* it = pango_layout_get_iter(layout)) {
        while (pango_layout_iter_next_line(it)) m.lastBaseline = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        pango_layout_iter_free(it);
    }
    m.lines = pango_layout_get_line_count(layout);
    m.truncated = pango_layout_is_ellipsized(layout) || desc.cut;
    g_object_unref(layout);
    return m;
}

}  // namespace

TextMetrics measureText(const TextRecipe& desc, std::optional<double> width) {
    static thread_local MeasureCache cache;
    std::string key = measureKey(desc, width);
    if (const TextMetrics* known = cache.find(key)) return *known;
    // Not kept by reference: keep() may move the generation that holds it.
    TextMetrics m;
    // A stack measures a text unbounded, then offers it that width or more: a width the text's lines already
    // fit in breaks no line and cuts nothing short (within its line limit), so it is set as it is unbounded.
    const TextMetrics* unbounded = width && !std::isinf(*width) ? cache.find(measureKey(desc, std::nullopt)) : nullptr;
    if (unbounded && unbounded->size.width <= *width && !unbounded->truncated &&
        (!desc.lineLimit || unbounded->lines <= std::max(1, *desc.lineLimit)))
        m = *unbounded;
    else
        m = shapeAndMeasure(desc, width);
    cache.keep(key, m);
    return m;
}

TextMetrics measureTextAfresh(const TextRecipe& desc, std::optional<double> width) { return shapeAndMeasure(desc, width); }

int unknownGlyphs(const TextRecipe& desc) {
    PangoLayout* layout = pango_layout_new(measuringContext());
    configureLayout(layout, desc, std::nullopt, false, ColorScheme::light);
    int n = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return n;
}

void drawText(cairo_t* cr, const TextRecipe& desc, const Rect& frame, const Rgba& color, ColorScheme scheme) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    configure(pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    configureLayout(layout, desc, frame.width, true, scheme);
    cairo_save(cr);
    setSource(cr, color);
    cairo_move_to(cr, frame.x, frame.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

// ---- The Text node

std::string TextNode::string() const {
    std::string s;
    for (auto& r : runs) s += r.text;
    return s;
}

Size TextNode::size(Element& e, const Proposal& p, Layouter&) const {
    return measureText(textRecipeFor(runs, e.env), p.width).size;
}

void TextNode::place(Element& e, const Rect& r, Layouter&) const { e.frame = r; }

std::optional<double> TextNode::baseline(const Element& e) const {
    return e.frame.y + measureText(textRecipeFor(runs, e.env), e.frame.width).baseline;
}

std::optional<double> TextNode::lastBaseline(const Element& e) const {
    return e.frame.y + measureText(textRecipeFor(runs, e.env), e.frame.width).lastBaseline;
}

void TextNode::describe(PropList& out) const { out.push_back({"text", string()}); }

}  // namespace platform::ui::detail

