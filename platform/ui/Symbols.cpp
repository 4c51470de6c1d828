// Our own simple glyphs under the system symbol names the views use.
#include <cairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <algorithm>
#include <array>
#include <set>

#include "platform/base/Log.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

namespace {

// Drawing helpers in a unit box (0..1 both ways), stroked with a weight-dependent width.
struct G {
    cairo_t* cr;
    Rect r;
    double w;   // stroke width in units
    double X(double x) const { return r.x + x * r.width; }
    double Y(double y) const { return r.y + y * r.height; }
    void stroke() {
        cairo_set_line_width(cr, w * r.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    void line(double x0, double y0, double x1, double y1) {
        cairo_move_to(cr, X(x0), Y(y0));
        cairo_line_to(cr, X(x1), Y(y1));
        stroke();
    }
    void poly(std::initializer_list<double> pts, bool closed = false, bool filled = false) {
        auto it = pts.begin();
        cairo_move_to(cr, X(it[0]), Y(it[1]));
        for (size_t i = 2; i + 1 < pts.size(); i += 2) cairo_line_to(cr, X(it[i]), Y(it[i + 1]));
        if (closed) cairo_close_path(cr);
        if (filled) cairo_fill(cr);
        else stroke();
    }
    void circle(double cx, double cy, double rad, bool filled = false) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, X(cx), Y(cy), rad * r.width, 0, 2 * M_PI);
        if (filled) cairo_fill(cr);
        else stroke();
    }
    void arc(double cx, double cy, double rad, double a0, double a1) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, X(cx), Y(cy), rad * r.width, a0, a1);
        stroke();
    }
    void rect(double x, double y, double ww, double hh, double rad, bool filled = false) {
        cairo_new_sub_path(cr);
        Path p;
        p.addRoundedRect({X(x), Y(y), ww * r.width, hh * r.height}, rad * r.width, false);
        addPath(cr, p);
        if (filled) cairo_fill(cr);
        else stroke();
    }
    // Later marks cut through what is drawn (marks inside filled shapes).
    void knock() { cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); }
    void unknock() { cairo_set_operator(cr, CAIRO_OPERATOR_OVER); }
    void text(const char* s, double size) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, size * r.height);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, s, &ext);
        cairo_move_to(cr, X(0.5) - ext.width / 2 - ext.x_bearing, Y(0.5) - ext.height / 2 - ext.y_bearing);
        cairo_show_text(cr, s);
    }
};

using Draw = void (*)(G&);

void checkmark(G& g) { g.poly({0.2, 0.52, 0.42, 0.74, 0.8, 0.28}); }
void filledCircleWith(G& g, void (*mark)(G&)) {
    g.circle(0.5, 0.5, 0.45, true);
    g.knock();
    mark(g);
    g.unknock();
}
void circled(G& g, void (*mark)(G&)) {
    g.circle(0.5, 0.5, 0.42);
    mark(g);
}
void smallCheck(G& g) { g.poly({0.3, 0.52, 0.45, 0.66, 0.72, 0.36}); }
void exclam(G& g) {
    g.line(0.5, 0.26, 0.5, 0.56);
    g.circle(0.5, 0.72, g.w * 0.6, true);
}
void question(G& g) {
    g.arc(0.5, 0.38, 0.13, M_PI, 2.4 * M_PI);
    g.line(0.5, 0.5, 0.5, 0.58);
    g.circle(0.5, 0.72, g.w * 0.6, true);
}
void minus(G& g) { g.line(0.3, 0.5, 0.7, 0.5); }
void cross(G& g) {
    g.line(0.32, 0.32, 0.68, 0.68);
    g.line(0.68, 0.32, 0.32, 0.68);
}
void arrowUp(G& g) {
    g.line(0.5, 0.82, 0.5, 0.2);
    g.poly({0.24, 0.45, 0.5, 0.18, 0.76, 0.45});
}
void clockHands(G& g) { g.poly({0.5, 0.26, 0.5, 0.5, 0.68, 0.6}); }
void hand(G& g) {
    g.rect(0.3, 0.38, 0.42, 0.44, 0.14, true);
    for (double x : {0.33, 0.43, 0.53, 0.63}) g.rect(x, 0.18, 0.08, 0.3, 0.04, true);
    g.rect(0.16, 0.46, 0.18, 0.08, 0.04, true);
}
void person(G& g) {
    g.circle(0.5, 0.32, 0.16, true);
    cairo_new_sub_path(g.cr);
    cairo_arc(g.cr, g.X(0.5), g.Y(0.92), 0.34 * g.r.width, M_PI, 2 * M_PI);
    cairo_fill(g.cr);
}
void screen(G& g, double y1) { g.rect(0.14, 0.2, 0.72, y1 - 0.2, 0.06); }

const std::map<std::string, Draw>& catalogue() {
    static const std::map<std::string, Draw> m = {
        {"1.circle", [](G& g) { g.circle(0.5, 0.5, 0.42); g.text("1", 0.5); }},
        {"2.circle", [](G& g) { g.circle(0.5, 0.5, 0.42); g.text("2", 0.5); }},
        {"3.circle", [](G& g) { g.circle(0.5, 0.5, 0.42); g.text("3", 0.5); }},
        {"arrow.triangle.2.circlepath", [](G& g) {
             g.arc(0.5, 0.5, 0.32, M_PI * 1.1, M_PI * 1.9);
             g.poly({0.7, 0.2, 0.8, 0.36, 0.62, 0.4}, true, true);
             g.arc(0.5, 0.5, 0.32, M_PI * 0.1, M_PI * 0.9);
             g.poly({0.3, 0.8, 0.2, 0.64, 0.38, 0.6}, true, true);
         }},
        {"arrow.triangle.merge", [](G& g) {
             g.line(0.25, 0.85, 0.25, 0.6); g.line(0.75, 0.85, 0.75, 0.6);
             g.poly({0.25, 0.6, 0.5, 0.4, 0.75, 0.6}); g.line(0.5, 0.4, 0.5, 0.2);
             g.poly({0.38, 0.28, 0.5, 0.12, 0.62, 0.28}, true, true);
         }},
        {"arrow.turn.down.right", [](G& g) {
             g.poly({0.25, 0.2, 0.25, 0.62, 0.78, 0.62}); g.poly({0.62, 0.46, 0.8, 0.62, 0.62, 0.78});
         }},
        {"arrow.up", arrowUp},
        {"arrow.up.circle", [](G& g) {
             g.circle(0.5, 0.5, 0.42); g.line(0.5, 0.72, 0.5, 0.3); g.poly({0.34, 0.45, 0.5, 0.29, 0.66, 0.45});
         }},
        {"arrow.up.forward.app", [](G& g) {
             g.rect(0.14, 0.22, 0.62, 0.62, 0.14); g.line(0.44, 0.56, 0.84, 0.16); g.poly({0.58, 0.16, 0.84, 0.16, 0.84, 0.42});
         }},
        {"arrow.uturn.backward.circle", [](G& g) {
             g.circle(0.5, 0.5, 0.42); g.arc(0.52, 0.52, 0.16, -M_PI / 2, M_PI / 2);
             g.poly({0.52, 0.36, 0.34, 0.36}); g.poly({0.42, 0.28, 0.34, 0.36, 0.42, 0.44});
         }},
        {"bed.double.fill", [](G& g) {
             g.rect(0.1, 0.5, 0.8, 0.2, 0.04, true); g.rect(0.1, 0.25, 0.08, 0.55, 0.03, true);
             g.rect(0.82, 0.4, 0.08, 0.4, 0.03, true); g.rect(0.22, 0.36, 0.22, 0.14, 0.05, true);
         }},
        {"bell", [](G& g) {
             g.poly({0.24, 0.72, 0.3, 0.62, 0.3, 0.42}); g.arc(0.5, 0.42, 0.2, M_PI, 2 * M_PI);
             g.poly({0.7, 0.42, 0.7, 0.62, 0.76, 0.72, 0.24, 0.72}); g.arc(0.5, 0.76, 0.08, 0, M_PI);
         }},
        {"checkmark", checkmark},
        {"checkmark.circle", [](G& g) { circled(g, smallCheck); }},
        {"checkmark.circle.fill", [](G& g) { filledCircleWith(g, smallCheck); }},
        {"checkmark.square.fill", [](G& g) { g.rect(0.1, 0.1, 0.8, 0.8, 0.16, true); g.knock(); smallCheck(g); g.unknock(); }},
        {"chevron.down", [](G& g) { g.poly({0.22, 0.38, 0.5, 0.66, 0.78, 0.38}); }},
        {"chevron.right", [](G& g) { g.poly({0.38, 0.22, 0.66, 0.5, 0.38, 0.78}); }},
        {"chevron.up", [](G& g) { g.poly({0.22, 0.62, 0.5, 0.34, 0.78, 0.62}); }},
        {"circle", [](G& g) { g.circle(0.5, 0.5, 0.42); }},
        {"circle.dashed", [](G& g) {
             for (int i = 0; i < 8; ++i) g.arc(0.5, 0.5, 0.42, i * M_PI / 4 + 0.12, i * M_PI / 4 + M_PI / 4 - 0.12);
         }},
        {"clock", [](G& g) { g.circle(0.5, 0.5, 0.42); clockHands(g); }},
        {"clock.badge.xmark", [](G& g) {
             g.arc(0.46, 0.54, 0.36, M_PI * 0.05, M_PI * 1.6); g.poly({0.46, 0.36, 0.46, 0.54, 0.6, 0.62});
             g.line(0.68, 0.1, 0.9, 0.32); g.line(0.9, 0.1, 0.68, 0.32);
         }},
        {"cpu", [](G& g) {
             g.rect(0.24, 0.24, 0.52, 0.52, 0.08); g.rect(0.38, 0.38, 0.24, 0.24, 0.03, true);
             for (double t : {0.38, 0.5, 0.62}) {
                 g.line(t, 0.1, t, 0.22); g.line(t, 0.78, t, 0.9); g.line(0.1, t, 0.22, t); g.line(0.78, t, 0.9, t);
             }
         }},
        {"desktopcomputer", [](G& g) { screen(g, 0.66); g.line(0.5, 0.66, 0.5, 0.8); g.line(0.34, 0.82, 0.66, 0.82); }},
        // Documents: a page with a folded corner, and what it holds.
        {"doc", [](G& g) { g.poly({0.22, 0.08, 0.6, 0.08, 0.78, 0.26, 0.78, 0.92, 0.22, 0.92}, true); g.poly({0.6, 0.08, 0.6, 0.26, 0.78, 0.26}); }},
        {"doc.text", [](G& g) {
             g.poly({0.22, 0.08, 0.6, 0.08, 0.78, 0.26, 0.78, 0.92, 0.22, 0.92}, true); g.poly({0.6, 0.08, 0.6, 0.26, 0.78, 0.26});
             g.line(0.34, 0.46, 0.66, 0.46); g.line(0.34, 0.6, 0.66, 0.6); g.line(0.34, 0.74, 0.56, 0.74);
         }},
        {"doc.zipper", [](G& g) {
             g.poly({0.22, 0.08, 0.6, 0.08, 0.78, 0.26, 0.78, 0.92, 0.22, 0.92}, true); g.poly({0.6, 0.08, 0.6, 0.26, 0.78, 0.26});
             g.line(0.46, 0.2, 0.46, 0.62); g.rect(0.4, 0.62, 0.12, 0.14, 0.03);
         }},
        {"ellipsis.bubble", [](G& g) {
             g.rect(0.1, 0.18, 0.8, 0.56, 0.24); g.poly({0.28, 0.74, 0.22, 0.9, 0.42, 0.74});
             for (double x : {0.32, 0.5, 0.68}) g.circle(x, 0.46, 0.05, true);
         }},
        {"exclamationmark.circle", [](G& g) { circled(g, exclam); }},
        {"exclamationmark.circle.fill", [](G& g) { filledCircleWith(g, exclam); }},
        {"exclamationmark.triangle", [](G& g) {
             g.poly({0.5, 0.12, 0.9, 0.84, 0.1, 0.84}, true); g.line(0.5, 0.38, 0.5, 0.6); g.circle(0.5, 0.72, g.w * 0.6, true);
         }},
        {"exclamationmark.triangle.fill", [](G& g) {
             g.poly({0.5, 0.1, 0.92, 0.86, 0.08, 0.86}, true, true); g.knock();
             g.line(0.5, 0.38, 0.5, 0.6); g.circle(0.5, 0.73, g.w * 0.6, true); g.unknock();
         }},
        {"face.smiling", [](G& g) {
             g.circle(0.5, 0.5, 0.42); g.circle(0.37, 0.42, 0.04, true); g.circle(0.63, 0.42, 0.04, true);
             g.arc(0.5, 0.52, 0.18, 0.2 * M_PI, 0.8 * M_PI);
         }},
        {"faceid", [](G& g) {
             for (auto [x, y, dx, dy] : {std::array<double, 4>{0.12, 0.12, 1, 1}, {0.88, 0.12, -1, 1}, {0.12, 0.88, 1, -1}, {0.88, 0.88, -1, -1}})
                 g.poly({x, y + dy * 0.2, x, y, x + dx * 0.2, y});
             g.line(0.36, 0.36, 0.36, 0.44); g.line(0.64, 0.36, 0.64, 0.44); g.poly({0.5, 0.36, 0.5, 0.56, 0.45, 0.56});
             g.arc(0.5, 0.54, 0.16, 0.25 * M_PI, 0.75 * M_PI);
         }},
        {"opticid", [](G& g) {
             g.circle(0.5, 0.5, 0.42); g.circle(0.5, 0.5, 0.2); g.circle(0.5, 0.5, 0.06, true);
         }},
        {"touchid", [](G& g) {
             for (double rad : {0.12, 0.22, 0.32, 0.42}) g.arc(0.5, 0.56, rad, M_PI * 1.05, M_PI * 1.95 + (rad > 0.3 ? 0 : 0.5));
         }},
        {"film", [](G& g) {
             g.rect(0.14, 0.12, 0.72, 0.76, 0.06); g.line(0.3, 0.12, 0.3, 0.88); g.line(0.7, 0.12, 0.7, 0.88);
             g.line(0.3, 0.5, 0.7, 0.5);
         }},
        {"flag.checkered.circle.fill", [](G& g) {
             g.circle(0.5, 0.5, 0.45, true); g.knock(); g.line(0.34, 0.26, 0.34, 0.76); g.rect(0.38, 0.26, 0.3, 0.22, 0.02, true); g.unknock();
         }},
        {"folder", [](G& g) { g.poly({0.08, 0.24, 0.38, 0.24, 0.46, 0.34, 0.92, 0.34, 0.92, 0.82, 0.08, 0.82}, true); g.line(0.08, 0.44, 0.92, 0.44); }},
        {"hand.raised.circle.fill", [](G& g) {
             g.circle(0.5, 0.5, 0.45, true); g.knock();
             G inner{g.cr, {g.X(0.2), g.Y(0.2), g.r.width * 0.6, g.r.height * 0.6}, g.w}; hand(inner); g.unknock();
         }},
        {"hand.raised.fill", hand},
        {"hourglass", [](G& g) { g.poly({0.26, 0.14, 0.74, 0.14, 0.26, 0.86, 0.74, 0.86}, true); }},
        {"hourglass.circle", [](G& g) { g.circle(0.5, 0.5, 0.42); g.poly({0.36, 0.28, 0.64, 0.28, 0.36, 0.72, 0.64, 0.72}, true); }},
        {"ipad", [](G& g) { g.rect(0.18, 0.1, 0.64, 0.8, 0.08); g.circle(0.5, 0.8, 0.03, true); }},
        {"iphone", [](G& g) { g.rect(0.28, 0.08, 0.44, 0.84, 0.1); g.line(0.44, 0.16, 0.56, 0.16); }},
        {"laptopcomputer", [](G& g) { g.rect(0.2, 0.22, 0.6, 0.44, 0.05); g.line(0.06, 0.76, 0.94, 0.76); }},
        {"lock.shield", [](G& g) {
             g.poly({0.5, 0.1, 0.84, 0.22, 0.8, 0.56, 0.5, 0.9, 0.2, 0.56, 0.16, 0.22}, true);
             g.rect(0.38, 0.46, 0.24, 0.18, 0.03, true); g.arc(0.5, 0.46, 0.08, M_PI, 2 * M_PI);
         }},
        {"macbook.and.iphone", [](G& g) {
             g.rect(0.1, 0.26, 0.5, 0.38, 0.04); g.line(0.02, 0.74, 0.64, 0.74); g.rect(0.7, 0.36, 0.22, 0.42, 0.05);
         }},
        {"magnifyingglass", [](G& g) { g.circle(0.42, 0.42, 0.26); g.line(0.62, 0.62, 0.86, 0.86); }},
        {"minus.circle", [](G& g) { circled(g, minus); }},
        {"moon", [](G& g) {
             cairo_new_sub_path(g.cr);
             cairo_arc(g.cr, g.X(0.5), g.Y(0.5), 0.38 * g.r.width, M_PI * 0.25, M_PI * 1.75);
             cairo_arc_negative(g.cr, g.X(0.68), g.Y(0.36), 0.3 * g.r.width, M_PI * 1.4, M_PI * 0.6);
             g.stroke();
         }},
        {"music.note", [](G& g) { g.circle(0.36, 0.76, 0.12, true); g.line(0.48, 0.76, 0.48, 0.14); g.line(0.48, 0.14, 0.74, 0.26); }},
        {"person.crop.circle.badge.questionmark", [](G& g) {
             g.circle(0.44, 0.52, 0.36);
             G inner{g.cr, {g.X(0.16), g.Y(0.26), g.r.width * 0.56, g.r.height * 0.56}, g.w * 1.5};
             person(inner);
             G q{g.cr, {g.X(0.6), g.Y(0.0), g.r.width * 0.4, g.r.height * 0.4}, g.w * 2.2};
             question(q);
         }},
        {"person.fill", person},
        {"photo", [](G& g) {
             g.rect(0.1, 0.18, 0.8, 0.64, 0.08); g.circle(0.34, 0.38, 0.07, true);
             g.poly({0.1, 0.74, 0.36, 0.5, 0.54, 0.66, 0.68, 0.54, 0.9, 0.74});
         }},
        {"puzzlepiece.extension", [](G& g) {
             g.rect(0.16, 0.3, 0.56, 0.56, 0.06); g.circle(0.44, 0.22, 0.09); g.circle(0.8, 0.58, 0.09);
         }},
        {"questionmark.circle", [](G& g) { circled(g, question); }},
        {"square", [](G& g) { g.rect(0.12, 0.12, 0.76, 0.76, 0.14); }},
        {"square.and.pencil", [](G& g) {
             g.poly({0.5, 0.18, 0.16, 0.18, 0.16, 0.84, 0.8, 0.84, 0.8, 0.5}); g.line(0.44, 0.56, 0.84, 0.16);
         }},
        {"terminal", [](G& g) {
             g.rect(0.1, 0.18, 0.8, 0.64, 0.1); g.poly({0.26, 0.38, 0.4, 0.5, 0.26, 0.62}); g.line(0.46, 0.64, 0.66, 0.64);
         }},
        {"text.quote", [](G& g) {
             g.line(0.14, 0.3, 0.86, 0.3); g.line(0.14, 0.5, 0.86, 0.5); g.line(0.14, 0.7, 0.6, 0.7);
         }},
        {"tray", [](G& g) { g.poly({0.1, 0.56, 0.24, 0.2, 0.76, 0.2, 0.9, 0.56, 0.9, 0.82, 0.1, 0.82}, true); g.poly({0.1, 0.56, 0.34, 0.56, 0.38, 0.66, 0.62, 0.66, 0.66, 0.56, 0.9, 0.56}); }},
        {"tray.and.arrow.down", [](G& g) {
             g.poly({0.1, 0.6, 0.1, 0.86, 0.9, 0.86, 0.9, 0.6}); g.line(0.5, 0.1, 0.5, 0.6); g.poly({0.32, 0.42, 0.5, 0.62, 0.68, 0.42});
         }},
        {"trash", [](G& g) {
             g.line(0.16, 0.24, 0.84, 0.24); g.poly({0.24, 0.24, 0.3, 0.88, 0.7, 0.88, 0.76, 0.24}); g.poly({0.38, 0.24, 0.4, 0.12, 0.6, 0.12, 0.62, 0.24});
         }},
        {"wand.and.stars", [](G& g) {
             g.line(0.14, 0.86, 0.62, 0.38); g.poly({0.72, 0.1, 0.76, 0.22, 0.88, 0.26, 0.76, 0.3, 0.72, 0.42, 0.68, 0.3, 0.56, 0.26, 0.68, 0.22}, true, true);
             g.circle(0.36, 0.22, 0.04, true); g.circle(0.84, 0.6, 0.04, true);
         }},
        {"xmark", [](G& g) { g.line(0.22, 0.22, 0.78, 0.78); g.line(0.78, 0.22, 0.22, 0.78); }},
        {"xmark.circle", [](G& g) { circled(g, cross); }},
        {"xmark.octagon.fill", [](G& g) {
             g.poly({0.33, 0.08, 0.67, 0.08, 0.92, 0.33, 0.92, 0.67, 0.67, 0.92, 0.33, 0.92, 0.08, 0.67, 0.08, 0.33}, true, true);
             g.knock(); cross(g); g.unknock();
         }},
        {"plus", [](G& g) { g.line(0.5, 0.2, 0.5, 0.8); g.line(0.2, 0.5, 0.8, 0.5); }},
        {"gearshape", [](G& g) {
             g.circle(0.5, 0.5, 0.28); g.circle(0.5, 0.5, 0.1);
             for (int i = 0; i < 8; ++i) {
                 double a = i * M_PI / 4;
                 g.line(0.5 + 0.28 * std::cos(a), 0.5 + 0.28 * std::sin(a), 0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a));
             }
         }},
    };
    return m;
}

double strokeFor(Weight w) {
    switch (w) {
    case Weight::ultraLight: case Weight::thin: return 0.05;
    case Weight::light: return 0.065;
    case Weight::regular: return 0.08;
    case Weight::medium: return 0.09;
    case Weight::semibold: return 0.1;
    case Weight::bold: return 0.115;
    default: return 0.13;
    }
}

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& unknownList() {
    static std::vector<std::string> v;
    return v;
}

}  // namespace

void noteUnknownSymbol(const std::string& name) {
    std::lock_guard lock(logMutex());
    auto& v = unknownList();
    if (std::find(v.begin(), v.end(), name) != v.end()) return;
    v.push_back(name);
    base::Log::line("ui", "no glyph for the system symbol \"" + name + "\"; drawing a placeholder");
}

bool drawSymbol(cairo_t* cr, const std::string& name, const Rect& r, const Rgba& color, Weight weight) {
    auto& cat = catalogue();
    auto it = cat.find(name);
    cairo_save(cr);
    // The group no larger than the symbol, with room for strokes and curves past its box.
    const double reach = std::max(r.width, r.height) / 2 + 4;
    clipToRect(cr, r.insetBy(-reach, -reach));
    cairo_push_group(cr);
    setSource(cr, color);
    G g{cr, r, strokeFor(weight)};
    if (it != cat.end()) {
        it->second(g);
    } else {
        // A neutral placeholder: a dashed rounded square.
        double dash[] = {r.width * 0.12, r.width * 0.08};
        cairo_set_dash(cr, dash, 2, 0);
        g.rect(0.14, 0.14, 0.72, 0.72, 0.16);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
    return it != cat.end();
}

}  // namespace platform::ui::detail

namespace platform::ui {

bool Image::hasSystemSymbol(const std::string& name) { return detail::catalogue().count(name) > 0; }

std::vector<std::string> Image::systemSymbolNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : detail::catalogue()) out.push_back(k);
    return out;
}

std::vector<std::string> Host::unknownSymbols() {
    std::lock_guard lock(detail::logMutex());
    return detail::unknownList();
}

// Every glyph of the catalogue on one sheet, to look at them side by side.
UI_PREVIEW("Symbols/catalogue", Size{560, 0}, [] {
    std::vector<View> cells;
    for (auto& name : Image::systemSymbolNames())
        cells.push_back(VStack(4, {Image::system(name).font(Font::system(20)), Text(name).font(Font::system(7)).lineLimit(1)})
                            .frame(Frame().width(68).height(52)));
    std::vector<View> rows;
    for (size_t i = 0; i < cells.size(); i += 8)
        rows.push_back(HStack(0, std::vector<View>(cells.begin() + long(i), cells.begin() + long(std::min(cells.size(), i + 8)))));
    return VStack(HAlign::leading, 2, rows).padding(8).background(Color::whiteColor());
});

}  // namespace platform::ui
