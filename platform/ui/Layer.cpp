#include "platform/ui/Layer.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/detail/Impl.hpp"

namespace platform::ui {

namespace {

int g_transactionDepth = 0;
bool g_disableActions = false;
double g_transactionDuration = 0.25;

double lerp(double a, double b, double f) { return a + (b - a) * f; }

LayerValue mix(const LayerValue& a, const LayerValue& b, double f) {
    if (a.index() != b.index()) return f < 1 ? a : b;
    if (auto* x = std::get_if<double>(&a)) return lerp(*x, std::get<double>(b), f);
    if (auto* p = std::get_if<Point>(&a)) {
        auto q = std::get<Point>(b);
        return Point{lerp(p->x, q.x, f), lerp(p->y, q.y, f)};
    }
    auto c = std::get<Rgba>(a), d = std::get<Rgba>(b);
    return Rgba{lerp(c.r, d.r, f), lerp(c.g, d.g, f), lerp(c.b, d.b, f), lerp(c.a, d.a, f)};
}

std::optional<LayerValue> read(const LayerState& s, const std::string& k) {
    if (k == "position") return s.position;
    if (k == "position.x") return s.position.x;
    if (k == "position.y") return s.position.y;
    if (k == "opacity") return s.opacity;
    if (k == "transform.scale") return s.transform.scaleX;
    if (k == "transform.translation.x") return s.transform.translationX;
    if (k == "transform.translation.y") return s.transform.translationY;
    if (k == "transform.rotation") return s.transform.rotation;
    if (k == "shadowOpacity") return s.shadowOpacity;
    if (k == "borderColor") return s.borderColor;
    if (k == "backgroundColor") return s.backgroundColor;
    if (k == "strokeEnd") return s.strokeEnd;
    return std::nullopt;
}

void write(LayerState& s, const std::string& k, const LayerValue& v) {
    auto d = std::get_if<double>(&v);
    auto p = std::get_if<Point>(&v);
    auto c = std::get_if<Rgba>(&v);
    if (k == "position" && p) s.position = *p;
    else if (k == "position.x" && d) s.position.x = *d;
    else if (k == "position.y" && d) s.position.y = *d;
    else if (k == "opacity" && d) s.opacity = *d;
    else if (k == "transform.scale" && d) s.transform.scaleX = s.transform.scaleY = *d;
    else if (k == "transform.translation.x" && d) s.transform.translationX = *d;
    else if (k == "transform.translation.y" && d) s.transform.translationY = *d;
    else if (k == "transform.rotation" && d) s.transform.rotation = *d;
    else if (k == "shadowOpacity" && d) s.shadowOpacity = *d;
    else if (k == "borderColor" && c) s.borderColor = *c;
    else if (k == "backgroundColor" && c) s.backgroundColor = *c;
    else if (k == "strokeEnd" && d) s.strokeEnd = *d;
}

// Enough points on a curve for positions along it and for its bounds.
constexpr int kCurveSteps = 32;

// The fraction of one cycle an animation stands at, local seconds after its start; none before the start
// or after the end (unless it holds its end).
std::optional<double> cycleFraction(const LayerAnimation& a, double local, bool holdEnd) {
    if (local < 0) return std::nullopt;
    double d = std::max(a.duration, 1e-9);
    double total = a.activeDuration();
    double cycle = a.autoreverses ? 2 * d : d;
    if (local >= total) {
        if (!holdEnd && !(a.fillForwards && !a.removedOnCompletion)) return std::nullopt;
        if (!std::isfinite(total)) return std::nullopt;
        return a.autoreverses ? 0.0 : 1.0;
    }
    double c = std::fmod(local, cycle);
    double f = c / d;
    if (f > 1) f = 2 - f;
    return std::clamp(f, 0.0, 1.0);
}

// In a group the parts hold their ends while the group runs.
void apply(const LayerAnimation& a, double local, const LayerState& model, LayerState& out, bool inGroup = false) {
    auto f = cycleFraction(a, local, inGroup);
    if (!f) return;
    double e = a.timing.at(*f);
    switch (a.kind) {
    case LayerAnimation::Kind::basic: {
        auto m = read(model, a.keyPath);
        if (!m) return;
        LayerValue from = a.from.value_or(*m), to = a.to.value_or(*m);
        write(out, a.keyPath, mix(from, to, e));
        return;
    }
    case LayerAnimation::Kind::keyframe: {
        if (a.path) {
            if (a.keyPath == "position") out.position = pointAlong(*a.path, e);
            return;
        }
        if (a.values.empty()) return;
        size_t n = a.values.size();
        std::vector<double> times = a.keyTimes;
        if (times.size() != n) {
            times.clear();
            for (size_t i = 0; i < n; ++i) times.push_back(n == 1 ? 0 : double(i) / double(n - 1));
        }
        if (n == 1 || e <= times.front()) return write(out, a.keyPath, a.values.front());
        for (size_t i = 1; i < n; ++i)
            if (e <= times[i]) {
                double span = times[i] - times[i - 1];
                double g = span > 0 ? (e - times[i - 1]) / span : 1;
                return write(out, a.keyPath, mix(a.values[i - 1], a.values[i], g));
            }
        write(out, a.keyPath, a.values.back());
        return;
    }
    case LayerAnimation::Kind::group: {
        double inner = e * std::max(a.duration, 1e-9);
        for (const auto& child : a.animations)
            apply(child, inner - child.beginTime, model, out, true);
        return;
    }
    }
}

// One ring of copies of a silhouette, offset around it: a soft edge without a blur.
void paintShadow(cairo_t* cr, const Path& shape, const LayerState& s, double strokeWidth) {
    Rgba c = s.shadowColor;
    c.a *= s.shadowOpacity;
    if (c.a <= 0) return;
    int copies = s.shadowRadius > 0 ? 9 : 1;
    for (int k = 0; k < copies; ++k) {
        double ang = k * M_PI / 4, r = k == 0 ? 0 : s.shadowRadius * 0.5;
        cairo_save(cr);
        cairo_translate(cr, s.shadowOffset.x + r * std::cos(ang), s.shadowOffset.y + r * std::sin(ang));
        cairo_new_path(cr);
        detail::addPath(cr, shape);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a / copies * (copies > 1 ? 1.6 : 1));
        if (strokeWidth > 0) {
            cairo_set_line_width(cr, strokeWidth);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

}  // namespace

// ---- Timing, animations, state

double TimingCurve::at(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x1 == 0 && y1 == 0 && x2 == 1 && y2 == 1) return x;
    // Solve bx(t) = x for t, then answer by(t).
    auto bx = [&](double t) { double u = 1 - t; return 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t; };
    auto by = [&](double t) { double u = 1 - t; return 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t; };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bx(t) < x) lo = t;
        else hi = t;
    }
    return by(t);
}

LayerAnimation LayerAnimation::basic(std::string keyPath, std::optional<LayerValue> from, std::optional<LayerValue> to,
                                     double duration, TimingCurve timing) {
    LayerAnimation a;
    a.kind = Kind::basic;
    a.keyPath = std::move(keyPath);
    a.from = std::move(from);
    a.to = std::move(to);
    a.duration = duration;
    a.timing = timing;
    return a;
}

LayerAnimation LayerAnimation::keyframes(std::string keyPath, std::vector<LayerValue> values,
                                         std::vector<double> keyTimes, double duration) {
    LayerAnimation a;
    a.kind = Kind::keyframe;
    a.keyPath = std::move(keyPath);
    a.values = std::move(values);
    a.keyTimes = std::move(keyTimes);
    a.duration = duration;
    return a;
}

LayerAnimation LayerAnimation::alongPath(Path path, double duration, TimingCurve timing) {
    LayerAnimation a;
    a.kind = Kind::keyframe;
    a.keyPath = "position";
    a.path = std::move(path);
    a.duration = duration;
    a.timing = timing;
    return a;
}

LayerAnimation LayerAnimation::group(std::vector<LayerAnimation> animations, double duration, TimingCurve timing) {
    LayerAnimation a;
    a.kind = Kind::group;
    a.animations = std::move(animations);
    a.duration = duration;
    a.timing = timing;
    return a;
}

double LayerAnimation::activeDuration() const {
    double cycles = repeatCount <= 0 ? 1 : repeatCount;
    if (!std::isfinite(cycles)) return forever;
    return std::max(duration, 1e-9) * (autoreverses ? 2 : 1) * cycles;
}

Rect LayerState::frame() const {
    return {position.x - anchorPoint.x * bounds.width, position.y - anchorPoint.y * bounds.height, bounds.width,
            bounds.height};
}

// ---- Drawing in a layer

void LayerGraphics::save() { cairo_save(static_cast<cairo_t*>(m_cr)); }
void LayerGraphics::restore() { cairo_restore(static_cast<cairo_t*>(m_cr)); }

void LayerGraphics::clip(const Path& path) {
    auto* cr = static_cast<cairo_t*>(m_cr);
    cairo_new_path(cr);
    detail::addPath(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

void LayerGraphics::linearGradient(const std::vector<std::pair<double, Rgba>>& stops, Point start, Point end) {
    auto* cr = static_cast<cairo_t*>(m_cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (auto& [at, c] : stops) cairo_pattern_add_color_stop_rgba(g, at, c.r, c.g, c.b, c.a);
    cairo_pattern_set_extend(g, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

void LayerGraphics::stroke(const Path& path, Rgba color, double width, bool roundJoins, bool roundCaps) {
    auto* cr = static_cast<cairo_t*>(m_cr);
    cairo_new_path(cr);
    detail::addPath(cr, path);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    detail::setSource(cr, color);
    cairo_stroke(cr);
}

void LayerGraphics::fill(const Path& path, Rgba color) {
    auto* cr = static_cast<cairo_t*>(m_cr);
    cairo_new_path(cr);
    detail::addPath(cr, path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    detail::setSource(cr, color);
    cairo_fill(cr);
}

// ---- Layer

Layer::~Layer() {
    for (auto& s : m_sublayers) s->m_superlayer = nullptr;
}

double Layer::mediaTime() { return loop::Clock::current().uptime(); }

std::optional<LayerState> Layer::implicitBase() const {
    if (!m_superlayer || Transaction::disablesActions()) return std::nullopt;
    return presentation(mediaTime());
}

void Layer::setAnimated(const char* keyPath, const LayerValue& oldValue, const LayerValue& newValue,
                        const std::optional<LayerState>& shown) {
    if (oldValue == newValue || !shown) return;
    double now = mediaTime();
    prune(now);
    for (auto& e : m_animations)
        if (!e.implicit && (e.animation.keyPath == keyPath || e.animation.kind == LayerAnimation::Kind::group))
            return;   // the explicit animation already says how it moves
    // From where it was seen: an implicit animation under way is taken up where it stands.
    auto from = read(*shown, keyPath);
    auto a = LayerAnimation::basic(keyPath, from ? *from : oldValue, newValue, g_transactionDuration,
                                   TimingCurve::defaultTiming());
    a.beginTime = now;
    std::erase_if(m_animations, [&](const Entry& e) { return e.key == keyPath; });
    m_animations.push_back({keyPath, std::move(a), true});
}

template <class T>
void Layer::change(T LayerState::*field, const char* keyPath, T value) {
    auto shown = implicitBase();
    T old = std::exchange(m_model.*field, value);
    setAnimated(keyPath, old, value, shown);
}

void Layer::setBounds(Rect r) { m_model.bounds = r; }
void Layer::setPosition(Point p) { change(&LayerState::position, "position", p); }

void Layer::setFrame(Rect r) {
    m_model.bounds = {0, 0, r.width, r.height};
    setPosition({r.x + m_model.anchorPoint.x * r.width, r.y + m_model.anchorPoint.y * r.height});
}

void Layer::setOpacity(double o) { change(&LayerState::opacity, "opacity", o); }
void Layer::setBackgroundColor(Rgba c) { change(&LayerState::backgroundColor, "backgroundColor", c); }
void Layer::setBorderColor(Rgba c) { change(&LayerState::borderColor, "borderColor", c); }
void Layer::setShadowOpacity(double o) { change(&LayerState::shadowOpacity, "shadowOpacity", o); }
void Layer::setStrokeEnd(double e) { change(&LayerState::strokeEnd, "strokeEnd", e); }

void Layer::setTransform(LayerTransform t) {
    auto shown = implicitBase();
    auto old = std::exchange(m_model.transform, t);
    const std::pair<const char*, double LayerTransform::*> parts[] = {
        {"transform.scale", &LayerTransform::scaleX},
        {"transform.rotation", &LayerTransform::rotation},
        {"transform.translation.x", &LayerTransform::translationX},
        {"transform.translation.y", &LayerTransform::translationY},
    };
    for (auto& [key, part] : parts) setAnimated(key, old.*part, t.*part, shown);
}

void Layer::setShadow(Rgba color, double opacity, double radius, Point offset) {
    m_model.shadowColor = color;
    m_model.shadowRadius = radius;
    m_model.shadowOffset = offset;
    setShadowOpacity(opacity);
}

void Layer::prune(double t) const {
    std::vector<std::function<void(bool)>> done;
    std::erase_if(m_animations, [&](const Entry& e) {
        const auto& a = e.animation;
        bool over = t - a.beginTime >= a.activeDuration() && a.removedOnCompletion;
        if (over && a.completion) done.push_back(a.completion);
        return over;
    });
    for (auto& c : done) loop::Queue::main().async([c] { c(true); });
}

LayerState Layer::presentation(double t) const {
    LayerState out = m_model;
    for (const auto& e : m_animations) apply(e.animation, t - e.animation.beginTime, m_model, out);
    return out;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), nullptr); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, const Layer* below) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;
    layer->removeFromSuperlayer();
    auto at = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& s) { return s.get() == below; });
    m_sublayers.insert(at, keep);
    keep->m_superlayer = this;
}

void Layer::removeFromSuperlayer() {
    if (!m_superlayer) return;
    auto& list = m_superlayer->m_sublayers;
    auto keep = shared_from_this();
    std::erase_if(list, [&](auto& s) { return s.get() == this; });
    m_superlayer = nullptr;
}

void Layer::removeAllSublayers() {
    auto list = std::move(m_sublayers);
    m_sublayers.clear();
    for (auto& s : list) s->m_superlayer = nullptr;
}

void Layer::add(LayerAnimation animation, const std::string& key) {
    double now = mediaTime();
    animation.beginTime = animation.beginTime > 0 ? animation.beginTime : now;
    for (auto it = m_animations.begin(); it != m_animations.end(); ++it)
        if (it->key == key) {
            if (it->animation.completion) loop::Queue::main().async([c = it->animation.completion] { c(false); });
            m_animations.erase(it);
            break;
        }
    // An implicit animation of the same key path gives way to the explicit one.
    std::erase_if(m_animations, [&](const Entry& e) { return e.implicit && e.animation.keyPath == animation.keyPath; });
    // A completion is heard when the animation ends, whether or not anything looks at the layer then.
    double end = animation.beginTime + animation.activeDuration();
    if (animation.completion && animation.removedOnCompletion && std::isfinite(end)) {
        std::weak_ptr<Layer> weak = weak_from_this();
        loop::Queue::main().asyncAfter(std::max(0.0, end - now) + 1e-3, [weak] {
            if (auto l = weak.lock()) l->prune(mediaTime());
        });
    }
    m_animations.push_back({key, std::move(animation), false});
}

void Layer::removeAnimation(const std::string& key) {
    for (auto it = m_animations.begin(); it != m_animations.end(); ++it)
        if (it->key == key) {
            if (it->animation.completion) loop::Queue::main().async([c = it->animation.completion] { c(false); });
            m_animations.erase(it);
            return;
        }
}

void Layer::removeAllAnimations() {
    auto list = std::move(m_animations);
    m_animations.clear();
    for (auto& e : list)
        if (e.animation.completion) loop::Queue::main().async([c = e.animation.completion] { c(false); });
}

const LayerAnimation* Layer::animation(const std::string& key) const {
    prune(mediaTime());
    for (auto& e : m_animations)
        if (e.key == key) return &e.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    prune(mediaTime());
    std::vector<std::string> out;
    for (auto& e : m_animations) out.push_back(e.key);
    return out;
}

std::optional<Path> Layer::shadowShape(const LayerState& s) const {
    if (s.backgroundColor.a <= 0 && s.borderWidth <= 0) return std::nullopt;
    return Path().addRoundedRect(s.bounds, s.cornerRadius, false);
}

void Layer::render(void* cairoContext, double t) const {
    auto* cr = static_cast<cairo_t*>(cairoContext);
    if (isHidden) return;
    LayerState s = presentation(t);
    if (s.opacity <= 0.001) return;
    cairo_save(cr);
    cairo_translate(cr, s.position.x, s.position.y);
    cairo_translate(cr, s.transform.translationX, s.transform.translationY);
    if (s.transform.rotation != 0) cairo_rotate(cr, s.transform.rotation);
    if (s.transform.scaleX != 1 || s.transform.scaleY != 1) {
        if (std::fabs(s.transform.scaleX) < 1e-6 || std::fabs(s.transform.scaleY) < 1e-6) {
            cairo_restore(cr);
            return;
        }
        cairo_scale(cr, s.transform.scaleX, s.transform.scaleY);
    }
    cairo_translate(cr, -(s.bounds.x + s.anchorPoint.x * s.bounds.width),
                    -(s.bounds.y + s.anchorPoint.y * s.bounds.height));
    bool grouped = s.opacity < 0.999;
    if (grouped) cairo_push_group(cr);
    if (s.shadowOpacity > 0) {
        auto shape = shadowPath ? shadowPath : shadowShape(s);
        if (shape) paintShadow(cr, *shape, s, shadowPath ? 0 : shadowStroke(s));
    }
    LayerGraphics g(cr);
    if (s.backgroundColor.a > 0) g.fill(Path().addRoundedRect(s.bounds, s.cornerRadius, false), s.backgroundColor);
    cairo_save(cr);
    drawContents(g, s);
    cairo_restore(cr);
    if (s.borderWidth > 0 && s.borderColor.a > 0) {
        Rect inner{s.bounds.x + s.borderWidth / 2, s.bounds.y + s.borderWidth / 2, s.bounds.width - s.borderWidth,
                   s.bounds.height - s.borderWidth};
        g.stroke(Path().addRoundedRect(inner, std::max(0.0, s.cornerRadius - s.borderWidth / 2), false),
                 s.borderColor, s.borderWidth, false);
    }
    for (auto& sub : m_sublayers) sub->render(cr, t);
    if (grouped) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, s.opacity);
    }
    cairo_restore(cr);
}

void Layer::renderFlipped(const Layer& root, void* cairoContext, double viewHeight, double t) {
    auto* cr = static_cast<cairo_t*>(cairoContext);
    cairo_save(cr);
    cairo_translate(cr, 0, viewHeight);
    cairo_scale(cr, 1, -1);
    root.render(cr, t);
    cairo_restore(cr);
}

// ---- Shapes, text, gradients

void ShapeLayer::drawContents(LayerGraphics& g, const LayerState& s) const {
    if (path.isEmpty()) return;
    if (fillColor && fillColor->a > 0) g.fill(path, *fillColor);
    if (strokeColor && strokeColor->a > 0 && lineWidth > 0 && s.strokeEnd > 0)
        g.stroke(s.strokeEnd >= 1 ? path : path.trimmed(0, s.strokeEnd), *strokeColor, lineWidth, roundJoins,
                 roundCaps);
}

double ShapeLayer::shadowStroke(const LayerState& s) const {
    bool filled = fillColor && fillColor->a > 0;
    return filled ? 0 : lineWidth * std::clamp(s.strokeEnd, 0.0, 1.0) > 0 ? lineWidth : 0;
}

std::optional<Path> ShapeLayer::shadowShape(const LayerState& s) const {
    if (path.isEmpty()) return std::nullopt;
    return s.strokeEnd >= 1 || shadowStroke(s) == 0 ? path : path.trimmed(0, std::max(0.0, s.strokeEnd));
}

double TextLayer::textWidth(const std::string& text, const Font& font) {
    detail::TextRecipe recipe;
    recipe.runs = {Text::Run{text}};
    recipe.font = font;
    recipe.lineLimit = 1;
    return detail::measureText(recipe, std::nullopt).size.width;
}

void TextLayer::drawContents(LayerGraphics& g, const LayerState& s) const {
    if (string.empty()) return;
    // Pango draws y downward from the top: turn the layer's space over inside its bounds.
    auto* cr = static_cast<cairo_t*>(g.context());
    detail::TextRecipe recipe;
    recipe.runs = {Text::Run{string}};
    recipe.font = font;
    recipe.lineLimit = 1;
    recipe.alignment = alignment == Alignment::center ? TextAlignment::center
                     : alignment == Alignment::right ? TextAlignment::trailing
                                                     : TextAlignment::leading;
    cairo_translate(cr, 0, s.bounds.maxY() + s.bounds.y);
    cairo_scale(cr, 1, -1);
    double width = std::max(s.bounds.width, 1.0);
    detail::drawText(cr, recipe, {s.bounds.x, s.bounds.y, width, s.bounds.height}, foregroundColor, ColorScheme::light);
}

void GradientLayer::drawContents(LayerGraphics& g, const LayerState& s) const {
    if (colors.empty()) return;
    std::vector<std::pair<double, Rgba>> stops;
    for (size_t i = 0; i < colors.size(); ++i)
        stops.push_back({colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1), colors[i]});
    Rect b = s.bounds;
    g.save();
    g.clip(Path().addRoundedRect(b, s.cornerRadius, false));
    g.linearGradient(stops, {b.x + startPoint.x * b.width, b.y + startPoint.y * b.height},
                     {b.x + endPoint.x * b.width, b.y + endPoint.y * b.height});
    g.restore();
}

// ---- Transactions and paths

void Transaction::run(bool disableActions, const std::function<void()>& changes) {
    bool before = g_disableActions;
    ++g_transactionDepth;
    g_disableActions = disableActions || before;
    changes();
    g_disableActions = before;
    --g_transactionDepth;
}

void Transaction::run(double duration, bool disableActions, const std::function<void()>& changes,
                      std::function<void()> completion) {
    double before = g_transactionDuration;
    g_transactionDuration = std::max(0.0, duration);
    run(disableActions, changes);
    g_transactionDuration = before;
    if (!completion) return;
    if (duration > 0)
        loop::Queue::main().asyncAfter(duration, std::move(completion));
    else
        loop::Queue::main().async(std::move(completion));
}

bool Transaction::disablesActions() { return g_disableActions; }
double Transaction::animationDuration() { return g_transactionDuration; }

Point pointAlong(const Path& path, double fraction) {
    auto lines = detail::polylines(path, kCurveSteps);
    std::erase_if(lines, [](const std::vector<Point>& l) { return l.empty(); });
    if (lines.empty()) return {};
    if (fraction <= 0) return lines.front().front();
    // The subpaths one after another; the jump from one to the next is no length.
    double total = 0;
    for (auto& l : lines)
        for (size_t i = 1; i < l.size(); ++i) total += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
    if (total <= 0 || fraction >= 1) return lines.back().back();
    double want = fraction * total, walked = 0;
    for (auto& l : lines)
        for (size_t i = 1; i < l.size(); ++i) {
            double d = std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
            if (walked + d >= want && d > 0) {
                double f = (want - walked) / d;
                return {lerp(l[i - 1].x, l[i].x, f), lerp(l[i - 1].y, l[i].y, f)};
            }
            walked += d;
        }
    return lines.back().back();
}

Rect curveBounds(const Path& path) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (auto& l : detail::polylines(path, kCurveSteps))
        for (auto& p : l) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    if (x0 > x1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Point addTangentArc(Path& path, Point p0, Point p1, Point p2, double radius) {
    // The circle of the radius that touches both lines p0-p1 and p1-p2.
    double ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la < 1e-9 || lb < 1e-9 || radius <= 0) {
        path.line(p1);
        return p1;
    }
    ax /= la, ay /= la, bx /= lb, by /= lb;
    double cosT = std::clamp(ax * bx + ay * by, -1.0, 1.0);
    double theta = std::acos(cosT);   // the angle at the corner
    if (theta < 1e-6 || M_PI - theta < 1e-6) {
        path.line(p1);
        return p1;
    }
    double tangent = radius / std::tan(theta / 2);
    Point t0{p1.x + ax * tangent, p1.y + ay * tangent}, t1{p1.x + bx * tangent, p1.y + by * tangent};
    double bisx = ax + bx, bisy = ay + by, lbis = std::hypot(bisx, bisy);
    double dist = radius / std::sin(theta / 2);
    Point c{p1.x + bisx / lbis * dist, p1.y + bisy / lbis * dist};
    double a0 = std::atan2(t0.y - c.y, t0.x - c.x), a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    // Turn the short way round.
    double cross = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    path.line(t0);
    path.arc(c, radius, a0, a1, cross < 0);
    return t1;
}

namespace {
class LayerCanvasView final : public PlatformView {
public:
    LayerCanvasView(std::shared_ptr<const Layer> r, Size s, std::optional<double> t) : root(std::move(r)), size(s), at(t) {}
    std::string kind() const override { return "LayerCanvas"; }
    std::optional<Size> sizeThatFits(const Proposal&) override { return size; }
    void draw(void* cairoContext, const Rect& f) override {
        auto* cr = static_cast<cairo_t*>(cairoContext);
        cairo_save(cr);
        cairo_translate(cr, f.x, f.y);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
        if (root) Layer::renderFlipped(*root, cr, f.height, at.value_or(Layer::mediaTime()));
        cairo_restore(cr);
    }
    std::shared_ptr<const Layer> root;
    Size size;
    std::optional<double> at;
};
}  // namespace

View LayerCanvas(std::shared_ptr<const Layer> root, Size size, std::optional<double> atTime) {
    struct Rep {
        std::shared_ptr<const Layer> root;
        Size size;
        std::optional<double> at;
        std::shared_ptr<PlatformView> makeView(Context&) const { return std::make_shared<LayerCanvasView>(root, size, at); }
        void updateView(PlatformView& v, Context&) const {
            auto& c = static_cast<LayerCanvasView&>(v);
            c.root = root, c.size = size, c.at = at;
        }
    };
    return representable(Rep{std::move(root), size, atTime}).frame(size.width, size.height);
}

}  // namespace platform::ui
