#include "main/Operations/PointerView.hpp"

#include <algorithm>
#include <cmath>

#include "main/Operations/ArrowLayer.hpp"
#include "main/Operations/OverlayInk.hpp"
#include "main/Records/BrandSymbol.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace ui = platform::ui;
namespace ak = platform::appkit;
using ui::LayerAnimation;

namespace {

const ui::TimingCurve kSettle{0.2, 0.9, 0.3, 1.0};

bool reduceMotion() { return ak::Workspace::shared().accessibilityDisplayShouldReduceMotion(); }

void quietly(const std::function<void()>& changes) { ui::Transaction::run(true, changes); }

// Delayed work on the main queue that does nothing once the view is gone.
void later(const std::shared_ptr<PointerView*>& self, double seconds, std::function<void(PointerView&)> work) {
    std::weak_ptr<PointerView*> weak = self;
    platform::loop::Queue::main().asyncAfter(seconds, [weak, work = std::move(work)] {
        if (auto s = weak.lock(); s && *s) work(**s);
    });
}

void removeLater(double seconds, std::vector<std::shared_ptr<ui::Layer>> layers) {
    platform::loop::Queue::main().asyncAfter(seconds, [layers = std::move(layers)] {
        for (auto& l : layers) l->removeFromSuperlayer();
    });
}

std::shared_ptr<ui::ShapeLayer> chevron(ui::Point a, ui::Point b, ui::Point c) {
    auto s = ui::ShapeLayer::make();
    s->path.move(a).line(b).line(c);
    s->fillColor.reset();
    s->lineWidth = 1.3;
    s->roundCaps = s->roundJoins = true;
    return s;
}

}  // namespace

ui::Font PointerView::captionFont() { return ui::Font::system(10.5, ui::Weight::medium); }
ui::Font PointerView::keyFont() { return ui::Font::system(11, ui::Weight::semibold); }

PointerView::PointerView(ak::Rect frame) : LayerView(frame), m_self(std::make_shared<PointerView*>(this)) {
    quietly([&] {
        m_group = ui::Layer::make();
        m_group->setOpacity(0);
        m_group->setAnchorPoint({0, 0});
        m_group->setBounds({0, 0, 1, 1});
        layer()->addSublayer(m_group);

        // The arrow, in a box grown by a point all round so its edge lines are not cut; the tip stays at the
        // group's origin.
        ui::Path outline = ArrowLayer::outline();
        ui::Rect box = ui::curveBounds(outline);
        box = {box.x - 1, box.y - 1, box.width + 2, box.height + 2};
        auto path = outline.transformed(ui::Transform::translation(-box.x, -box.y));
        auto arrow = ArrowLayer::make(path);
        arrow->setAnchorPoint({0.5, 0.5});
        arrow->setFrame(box);
        double scale = ak::Screen::screens().empty() ? 2 : ak::Screen::maximumBackingScale();
        arrow->contentsScale = scale;
        arrow->setNeedsDisplay();
        arrow->shadowPath = path;
        arrow->setShadow(OverlayInk::ink(), 0.32, 3.5, {0, -1.5});
        m_group->addSublayer(arrow);

        // The brand badge: the mark's paths in a small ink disc.
        auto badge = ui::Layer::make();
        badge->setFrame({8.6, -19.8, 8.5, 8.5});
        badge->setCornerRadius(4.25);
        badge->setBackgroundColor(OverlayInk::ink());
        badge->setBorderColor(OverlayInk::ivory(0.9));
        badge->setBorderWidth(0.75);
        badge->setShadow(OverlayInk::ink(), 0.3, 1.5, {0, -0.5});
        const double k = 1.45 / 256;
        bool first = true;
        for (const auto& p : BrandSymbol::paths()) {
            auto mark = ui::ShapeLayer::make();
            mark->path = p.transformed(ui::Transform{k, 0, 0, -k, 1.35, 7.15});
            mark->fillColor = first ? OverlayInk::ivory() : OverlayInk::sand();
            mark->setAnchorPoint({0, 0});
            mark->setFrame({0, 0, 8.5, 8.5});
            badge->addSublayer(mark);
            first = false;
        }
        m_group->addSublayer(badge);

        m_note = ui::Layer::make();
        m_note->setAnchorPoint({0, 1});
        m_note->setPosition({21, -5});
        m_note->setOpacity(0);
        m_group->addSublayer(m_note);
    });
}

PointerView::~PointerView() { *m_self = nullptr; }

void PointerView::show(const std::string& kind, ui::Point p, std::optional<ui::Point> dragTo,
                       std::optional<std::string> label, std::optional<Chords> keys,
                       std::optional<std::string> direction) {
    const bool still = reduceMotion();
    double now = ui::Layer::mediaTime();
    // A pointer already showing glides on from where it is seen; a hidden one appears at the point.
    ui::Point start = m_group->model().opacity > 0.01 ? m_group->presentation(now).position : p;
    if (still) {
        m_group->removeAnimation("move");
        quietly([&] { m_group->setPosition(p); });
    } else {
        m_group->add(LayerAnimation::basic("position", start, p, 0.3, kSettle), "move");
        quietly([&] { m_group->setPosition(p); });
    }
    if (m_group->model().opacity < 1) {
        quietly([&] { m_group->setOpacity(1); });
        m_group->add(LayerAnimation::basic("opacity", 0.0, 1.0, 0.15), "fade");
    }

    if (kind == "click" || kind == "right_click" || kind == "attach") {
        halo(p, 0.3, 14, 0.32);
    } else if (kind == "double_click") {
        halo(p, 0.3, 17, 0.48);
        halo(p, 0.46, 17, 0.48);
    } else if (kind == "drag") {
        halo(p, 0.3, 12, 0.3);
        if (dragTo) later(m_self, 0.35, [p, to = *dragTo](PointerView& v) { v.drag(p, to); });
    }

    if (keys && !keys->empty()) showNote(keycapRow(*keys), double(keys->size()) * 0.22 + 0.3 + 0.9);
    else if (kind == "type") showNote(typingBox(), 1.8);
    else if (kind == "scroll") showNote(scrollCapsule(direction.value_or("down")), 1.4);
    else if (label) showNote(caption(*label), 1.4);
    else hideNote();
}

void PointerView::hide() {
    hideNote();
    if (m_group->model().opacity > 0) {
        double from = m_group->presentation().opacity;
        m_group->add(LayerAnimation::basic("opacity", from, 0.0, 0.4), "fade");
        quietly([&] { m_group->setOpacity(0); });
    }
}

void PointerView::halo(ui::Point at, double delay, double radius, double duration) {
    const bool still = reduceMotion();
    double now = ui::Layer::mediaTime();
    std::vector<std::shared_ptr<ui::Layer>> rings;
    for (int i = 0; i < 2; ++i) {
        auto ring = ui::ShapeLayer::make();
        ring->path = ui::Path().addEllipse({-radius, -radius, 2 * radius, 2 * radius});
        ring->lineWidth = 1;
        ring->fillColor = OverlayInk::sand(i == 0 ? 0.28 : 0);
        ring->strokeColor = OverlayInk::sand(i == 0 ? 0 : 0.75);
        ring->setAnchorPoint({0, 0});
        ring->setPosition(at);
        ring->setOpacity(0);
        double from = still ? 1 : (i == 0 ? 0.25 : 0.4);
        auto g = LayerAnimation::group({LayerAnimation::basic("transform.scale", from, 1.0, duration),
                                        LayerAnimation::basic("opacity", 0.9, 0.0, duration)},
                                       duration, ui::TimingCurve::easeOut());
        g.beginTime = now + delay + i * 0.05;
        ring->add(g, "halo");
        layer()->insertSublayer(ring, m_group.get());
        rings.push_back(ring);
    }
    removeLater(delay + duration + 0.1, std::move(rings));
}

void PointerView::drag(ui::Point a, ui::Point b) {
    const bool still = reduceMotion();
    double now = ui::Layer::mediaTime();
    ui::Point d{b.x - a.x, b.y - a.y};
    ui::Point control{(a.x + b.x) / 2 - 0.18 * d.y, (a.y + b.y) / 2 + 0.18 * d.x};
    ui::Path path;
    path.move(a).quadCurve(b, control);

    auto trail = ui::ShapeLayer::make();
    trail->path = path;
    trail->fillColor.reset();
    trail->strokeColor = OverlayInk::sand();
    trail->lineWidth = 2;
    trail->roundCaps = true;
    trail->setShadow(OverlayInk::ink(), 0.2, 1.5, {0, 0});
    trail->add(LayerAnimation::basic("strokeEnd", 0.0, 1.0, 0.6, ui::TimingCurve::easeInEaseOut()), "draw");
    layer()->insertSublayer(trail, m_group.get());

    auto dot = ui::ShapeLayer::make();
    dot->path = ui::Path().addEllipse({a.x - 3.5, a.y - 3.5, 7, 7});
    dot->fillColor = OverlayInk::ivory();
    dot->strokeColor = OverlayInk::ink();
    dot->lineWidth = 1.2;
    layer()->insertSublayer(dot, m_group.get());

    quietly([&] { m_group->setPosition(b); });
    if (still) m_group->removeAnimation("move");
    else m_group->add(LayerAnimation::alongPath(path, 0.6, ui::TimingCurve::easeInEaseOut()), "move");

    for (auto& l : std::initializer_list<std::shared_ptr<ui::Layer>>{trail, dot}) {
        auto fade = LayerAnimation::basic("opacity", 1.0, 0.0, 0.4);
        fade.beginTime = now + 1.0;
        fade.fillForwards = true;
        fade.removedOnCompletion = false;
        l->add(fade, "fade");
    }
    removeLater(0.6 + 0.85, {trail, dot});
}

void PointerView::showNote(std::shared_ptr<ui::Layer> content, double seconds) {
    int token = ++m_noteToken;
    ui::Rect b = content->model().bounds;
    quietly([&] {
        m_note->removeAllSublayers();
        m_note->setBounds({0, 0, b.width, b.height});
        content->setAnchorPoint({0.5, 0.5});
        content->setFrame({0, 0, b.width, b.height});
        m_note->addSublayer(content);
    });
    if (m_note->model().opacity < 1) {
        quietly([&] { m_note->setOpacity(1); });
        std::vector<LayerAnimation> parts{LayerAnimation::basic("opacity", 0.0, 1.0, 0.2)};
        if (!reduceMotion()) parts.push_back(LayerAnimation::basic("transform.scale", 0.92, 1.0, 0.2));
        m_note->add(LayerAnimation::group(std::move(parts), 0.2, kSettle), "appear");
    }
    later(m_self, seconds, [token](PointerView& v) {
        if (v.m_noteToken == token) v.hideNote();
    });
}

void PointerView::hideNote() {
    ++m_noteToken;
    if (m_note->model().opacity > 0) {
        double from = m_note->presentation().opacity;
        m_note->add(LayerAnimation::basic("opacity", from, 0.0, 0.25), "appear");
        quietly([&] { m_note->setOpacity(0); });
    }
}

double PointerView::keyWidth(const std::string& glyph) {
    return std::max(20.0, std::ceil(ui::TextLayer::textWidth(glyph, keyFont())) + 11);
}

std::shared_ptr<ui::TextLayer> PointerView::text(const std::string& string, const ui::Font& font, ui::Rgba color) const {
    auto t = ui::TextLayer::make();
    t->string = string;
    t->font = font;
    t->foregroundColor = color;
    t->alignment = ui::TextLayer::Alignment::center;
    const ak::Window* w = window();
    auto main = ak::Screen::main();
    t->contentsScale = w && w->screen() ? w->screen()->backingScaleFactor : main ? main->backingScaleFactor : 2;
    return t;
}

std::shared_ptr<ui::GradientLayer> PointerView::glass(double width, double height, double radius) {
    auto g = ui::GradientLayer::make();
    g->setBounds({0, 0, width, height});
    g->colors = {{251 / 255.0, 248 / 255.0, 242 / 255.0, 0.96}, {238 / 255.0, 230 / 255.0, 217 / 255.0, 0.96}};
    g->startPoint = {0.5, 1};
    g->endPoint = {0.5, 0};
    g->setCornerRadius(radius);
    g->setBorderColor(OverlayInk::sand());
    g->setBorderWidth(0.75);
    g->setShadow(OverlayInk::ink(), 0.22, 3, {0, -1});
    return g;
}

std::shared_ptr<ui::Layer> PointerView::caption(const std::string& label) const {
    double w = std::ceil(ui::TextLayer::textWidth(label, captionFont())) + 16;
    auto box = glass(w, 18, 9);
    auto t = text(label, captionFont(), OverlayInk::ink());
    t->setAnchorPoint({0.5, 0.5});
    t->setFrame({0, 3, w, 13});
    box->addSublayer(t);
    return box;
}

std::shared_ptr<ui::Layer> PointerView::keycapRow(const Chords& keys) const {
    double rowWidth = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) rowWidth += 9;
        for (size_t k = 0; k < keys[i].size(); ++k) rowWidth += keyWidth(keys[i][k]) + (k ? 11 : 0);
    }
    auto row = ui::Layer::make();
    row->setBounds({0, 0, rowWidth, 23});
    const bool still = reduceMotion();
    double now = ui::Layer::mediaTime();
    double x = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        double t = now + 0.3;
        for (size_t k = 0; k < keys[i].size(); ++k) {
            if (k) {
                auto plus = text("+", ui::Font::system(10), {0.55, 0.55, 0.55, 1});
                plus->setFrame({x, 6, 11, 13});
                row->addSublayer(plus);
                x += 11;
            }
            double w = keyWidth(keys[i][k]);
            auto cap = glass(w, 20, 6);
            cap->setFrame({x, 3, w, 20});
            auto glyph = text(keys[i][k], keyFont(), OverlayInk::ink());
            glyph->setFrame({0, 3, w, 14});
            cap->addSublayer(glyph);
            double y = cap->model().position.y;
            std::vector<LayerAnimation> parts;
            if (!still) parts.push_back(LayerAnimation::basic("position.y", y, y - 2, 0.12));
            parts.push_back(LayerAnimation::basic("shadowOpacity", 0.22, 0.05, 0.12));
            parts.push_back(LayerAnimation::basic("borderColor", OverlayInk::sand(),
                                                  ui::Rgba{184 / 255.0, 159 / 255.0, 126 / 255.0, 1}, 0.12));
            auto press = LayerAnimation::group(std::move(parts), 0.12, ui::TimingCurve::easeOut());
            press.autoreverses = true;
            press.beginTime = t + double(i) * 0.22;
            cap->add(press, "press");
            row->addSublayer(cap);
            x += w;
        }
        x += 9;
    }
    return row;
}

std::shared_ptr<ui::Layer> PointerView::typingBox() const {
    auto box = glass(38, 18, 7);
    auto aa = text("Aa", ui::Font::system(10.5, ui::Weight::medium), OverlayInk::ink());
    aa->alignment = ui::TextLayer::Alignment::left;
    aa->setFrame({8, 3, 18, 13});
    box->addSublayer(aa);
    auto caret = ui::Layer::make();
    caret->setFrame({27.5, 4, 1.3, 10});
    caret->setCornerRadius(0.6);
    caret->setBackgroundColor(OverlayInk::ink());
    auto blink = LayerAnimation::keyframes("opacity", {1.0, 1.0, 0.0, 0.0}, {0, 0.5, 0.55, 1}, 0.9);
    blink.repeatCount = LayerAnimation::forever;
    caret->add(blink, "blink");
    box->addSublayer(caret);
    return box;
}

std::shared_ptr<ui::Layer> PointerView::scrollCapsule(const std::string& direction) {
    const bool still = reduceMotion();
    auto capsule = glass(13, 26, 6.5);
    auto upper = chevron({3.8, 17}, {6.5, 21}, {9.2, 17});
    auto lower = chevron({3.8, 9}, {6.5, 5}, {9.2, 9});
    bool upLit = direction == "up" || direction == "left";
    auto lit = upLit ? upper : lower, dim = upLit ? lower : upper;
    lit->strokeColor = OverlayInk::ink();
    dim->strokeColor = OverlayInk::ink(0.25);
    if (!still) {
        auto nudge = LayerAnimation::basic("transform.translation.y", 0.0, upLit ? 2.0 : -2.0, 0.3,
                                           ui::TimingCurve::easeInEaseOut());
        nudge.autoreverses = true;
        nudge.repeatCount = LayerAnimation::forever;
        lit->add(nudge, "nudge");
    }
    for (auto& c : {upper, lower}) {
        c->setAnchorPoint({0, 0});
        c->setFrame({0, 0, 13, 26});
        capsule->addSublayer(c);
    }
    if (direction != "left" && direction != "right") return capsule;
    auto turned = ui::Layer::make();
    turned->setBounds({0, 0, 26, 13});
    capsule->setPosition({13, 6.5});
    capsule->setTransform({1, 1, M_PI / 2, 0, 0});
    turned->addSublayer(capsule);
    return turned;
}

}  // namespace mv
