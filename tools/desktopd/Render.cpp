#include "tools/desktopd/Render.hpp"

#include "platform/base/Json.hpp"
#include "tools/desktopd/CoverRender.hpp"
#include "tools/desktopd/Pictures.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <cmath>

namespace desktopd {

namespace {

namespace b = platform::base;
using platform::base::Json;

void setColour(cairo_t* cr, const std::optional<std::string>& hex, double r, double g, double bl, double a = 1) {
    if (hex && (hex->size() == 7 || hex->size() == 9) && (*hex)[0] == '#') {
        auto part = [&](size_t i) { return std::stoi(hex->substr(1 + 2 * i, 2), nullptr, 16) / 255.0; };
        r = part(0);
        g = part(1);
        bl = part(2);
        a = hex->size() == 9 ? part(3) : 1.0;
    }
    cairo_set_source_rgba(cr, r, g, bl, a);
}

std::string draw(const Json& content, int width, int height, const platform::desktop::World::Surroundings& around) {
    if (const Json* cover = b::object(content, "cover")) return drawCover(*cover, width, height, around);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    setColour(cr, b::str(content, "fill"), 0.925, 0.925, 0.925);
    cairo_paint(cr);
    if (auto path = b::str(content, "image")) {
        if (cairo_surface_t* image = loadPicture(*path)) {
            double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
            double scale = std::min(width / iw, height / ih) * 0.5;
            cairo_save(cr);
            cairo_translate(cr, (width - iw * scale) / 2, height * 0.1);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(image);
        }
    }
    std::vector<std::string> lines;
    if (auto t = b::str(content, "text")) lines.push_back(*t);
    if (const Json* more = b::array(content, "lines")) {
        for (const auto& l : *more) {
            if (l.is_string()) lines.push_back(l.get<std::string>());
        }
    }
    if (!lines.empty()) {
        double size = b::number(content, "textSize").value_or(std::max(8.0, height / 24.0));
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
        pango_layout_set_text(layout, joined.c_str(), -1);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        setColour(cr, b::str(content, "textColor"), 0.1, 0.1, 0.1);
        cairo_move_to(cr, 0, std::max(0.0, (height - lh) / 2.0));
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
    }
    cairo_destroy(cr);
    std::string out = straightRgba(surface);
    cairo_surface_destroy(surface);
    return out;
}

// Told from the picture's header: decoding it here would hold every client while a window is made.
platform::desktop::World::ImageCheck imageLoads(const std::string& path) {
    auto check = checkPicture(path);
    return {check.loads, check.refusal};
}

}  // namespace

platform::desktop::World::Renderer cairoRenderer() { return {draw, imageLoads}; }

}  // namespace desktopd
