// Where a question panel goes: the screen of a rectangle, the corner, beside the agent's window, and clear of
// the panels of other sessions.
#include <algorithm>

#include "main/Questions/QuestionPanel.hpp"
#include "platform/appkit/Event.hpp"

namespace mv {

namespace ak = platform::appkit;

std::optional<ak::Screen> QuestionPanel::screen(const ak::Rect& r) {
    std::optional<ak::Screen> best;
    double bestArea = 0;
    for (const auto& s : ak::Screen::screens()) {
        ak::Rect i = ak::intersection(s.frame, r);
        double area = i.width * i.height;
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

ak::Rect QuestionPanel::corner(const ak::Size& size, const std::optional<ak::Rect>& of) {
    std::optional<ak::Screen> s;
    if (of) s = screen(*of);
    if (!s) {
        const ak::Point p = ak::Event::mouseLocation();
        for (const auto& each : ak::Screen::screens())
            if (ak::pointInRect(p, each.frame)) {
                s = each;
                break;
            }
    }
    if (!s) s = ak::Screen::main();
    if (!s) return {0, 0, size.width, size.height};
    const ak::Rect& v = s->visibleFrame;
    return {v.maxX() - size.width - kCornerInset, v.maxY() - size.height - kCornerInset, size.width, size.height};
}

ak::Rect QuestionPanel::beside(const ak::Rect& w, const ak::Size& size) {
    auto s = screen(w);
    if (!s) s = ak::Screen::main();
    if (!s) return corner(size, std::nullopt);
    const ak::Rect& v = s->visibleFrame;
    const double W = size.width, H = size.height;
    auto boundY = [&](double y) {
        y = std::max(y, v.minY() + kMargin);
        return std::min(y, v.maxY() - H - kMargin);
    };
    if (w.maxX() + kGap + W <= v.maxX() - kMargin) return {w.maxX() + kGap, boundY(w.maxY() - H - kTopDrop), W, H};
    if (v.minX() + kMargin <= w.minX() - kGap - W) return {w.minX() - kGap - W, boundY(w.maxY() - H - kTopDrop), W, H};
    ak::Rect i = ak::intersection(w, v);
    double x = i.maxX() - W - kInsideRight;
    x = std::max(x, v.minX() + kMargin);
    x = std::min(x, v.maxX() - W - kMargin);
    return {x, boundY(i.maxY() - H - kInsideTop), W, H};
}

ak::Rect QuestionPanel::clear(ak::Rect f, const std::vector<ak::Rect>& others) {
    auto s = screen(f);
    std::vector<ak::Rect> peers;
    for (const auto& o : others) {
        if (!s) {
            peers.push_back(o);
            continue;
        }
        auto os = screen(o);
        if (os && *os == *s) peers.push_back(o);
    }
    if (peers.empty()) return f;
    for (size_t attempt = 0; attempt <= peers.size(); ++attempt) {
        const ak::Rect* hit = nullptr;
        for (const auto& p : peers) {
            ak::Rect grown{p.x - kSlack, p.y - kSlack, p.width + 2 * kSlack, p.height + 2 * kSlack};
            bool overlaps = ak::intersects(grown, f);
            if (overlaps) {
                hit = &p;
                break;
            }
        }
        if (!hit) return f;
        const ak::Rect& p = *hit;
        std::optional<ak::Rect> v;
        if (s) v = s->visibleFrame;
        else
            for (const auto& each : ak::Screen::screens())
                if (ak::intersects(each.frame, p)) {
                    v = each.visibleFrame;
                    break;
                }
        if (v && !(p.minY() - kGap - f.height >= v->minY() + kMargin)) {
            double x = p.minX() - kGap - f.width;
            f.x = x >= v->minX() + kMargin ? x : p.maxX() + kGap;
            f.y = p.maxY() - f.height;
            continue;
        }
        f.y = p.minY() - kGap - f.height;
    }
    return f;
}

}  // namespace mv
