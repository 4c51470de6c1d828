#pragma once
// Retained layers with explicit animations, played on the platform clock: a layer keeps its model values, and
// its presentation at any time t is the model with the animations added to it applied at t. Nothing runs by
// itself; whoever draws asks for the presentation at the time of the picture (the manual clock in tests).
//
//   auto dot = ui::ShapeLayer::make();
//   dot->path = ui::Path().addEllipse({-4, -4, 8, 8});
//   root->addSublayer(dot);
//   dot->add(ui::LayerAnimation::basic("opacity", 0.0, 1.0, 0.2), "fade");
//   dot->presentation(ui::Layer::mediaTime() + 0.1).opacity   // 0.5
//
// Layer space: points, origin at the bottom left, y upward. A change of an animatable property of a layer in a
// tree animates implicitly (0.25 s) unless the transaction disables actions, or an explicit animation of the
// same key path is on the layer.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.hpp"
#include "platform/ui/Path.hpp"
#include "platform/ui/Style.hpp"
#include "platform/ui/View.hpp"

namespace platform::ui {

// The parts of a layer's transform that animations address on their own.
struct LayerTransform {
    double scaleX = 1, scaleY = 1;
    double rotation = 0;   // radians, counter-clockwise in layer space
    double translationX = 0, translationY = 0;
    bool operator==(const LayerTransform&) const = default;
};

// A cubic timing curve from (0, 0) to (1, 1).
struct TimingCurve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    static TimingCurve linear() { return {0, 0, 1, 1}; }
    static TimingCurve easeIn() { return {0.42, 0, 1, 1}; }
    static TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static TimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    static TimingCurve defaultTiming() { return {0.25, 0.1, 0.25, 1}; }
    // Progress of the animation at a fraction of its duration (both 0...1).
    double at(double fraction) const;
    bool operator==(const TimingCurve&) const = default;
};

using LayerValue = std::variant<double, Point, Rgba>;

struct LayerAnimation {
    enum class Kind { basic, keyframe, group };
    Kind kind = Kind::basic;
    // "position", "position.x", "position.y", "opacity", "transform.scale", "transform.translation.x",
    // "transform.translation.y", "transform.rotation", "shadowOpacity", "borderColor", "backgroundColor",
    // "strokeEnd"; a group has none.
    std::string keyPath;
    std::optional<LayerValue> from, to;      // basic: an absent end is the model value
    std::vector<LayerValue> values;          // keyframe
    std::vector<double> keyTimes;            // keyframe: one per value, 0...1 (even spacing when empty)
    std::optional<Path> path;                // keyframe on "position": along the path instead of values
    std::vector<LayerAnimation> animations;  // group: times relative to the group's start
    double beginTime = 0;                    // layer time; 0 = when added (in a group: its offset)
    double duration = 0.25;
    TimingCurve timing = TimingCurve::linear();
    double repeatCount = 0;                  // 0 and 1: once; infinity: for ever
    bool autoreverses = false;
    bool fillForwards = false;               // hold the end value after the end...
    bool removedOnCompletion = true;         // ...which needs this false as well
    std::function<void(bool finished)> completion;   // on the main queue when it ends or is removed

    static constexpr double forever = std::numeric_limits<double>::infinity();
    static LayerAnimation basic(std::string keyPath, std::optional<LayerValue> from, std::optional<LayerValue> to,
                                double duration, TimingCurve timing = TimingCurve::linear());
    static LayerAnimation keyframes(std::string keyPath, std::vector<LayerValue> values, std::vector<double> keyTimes,
                                    double duration);
    static LayerAnimation alongPath(Path path, double duration, TimingCurve timing = TimingCurve::linear());
    static LayerAnimation group(std::vector<LayerAnimation> animations, double duration,
                                TimingCurve timing = TimingCurve::linear());
    // The time the animation stops affecting the layer (infinity for one that repeats for ever).
    double activeDuration() const;
};

// The animatable values of a layer: the model, or a presentation at some time.
struct LayerState {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    double opacity = 1;
    LayerTransform transform;
    Rgba backgroundColor{0, 0, 0, 0};
    Rgba borderColor{0, 0, 0, 1};
    double borderWidth = 0;
    double cornerRadius = 0;
    Rgba shadowColor{0, 0, 0, 1};
    double shadowOpacity = 0;
    double shadowRadius = 3;
    Point shadowOffset{0, -3};
    double strokeEnd = 1;
    bool operator==(const LayerState&) const = default;

    // The frame in the superlayer's space (transform left out).
    Rect frame() const;
};

// Drawing in a layer's own space (y upward), for layers that paint their contents themselves.
class LayerGraphics {
public:
    explicit LayerGraphics(void* cairoContext) : m_cr(cairoContext) {}
    void save();
    void restore();
    void clip(const Path& path);   // non-zero winding
    // A linear gradient between two points; stops are (location 0...1, colour); not extended past its ends.
    void linearGradient(const std::vector<std::pair<double, Rgba>>& stops, Point start, Point end);
    void stroke(const Path& path, Rgba color, double width, bool roundJoins = true, bool roundCaps = false);
    void fill(const Path& path, Rgba color);
    void* context() const { return m_cr; }

private:
    void* m_cr;
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make() { return std::shared_ptr<Layer>(new Layer()); }
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    virtual std::string className() const { return "CALayer"; }

    // The layer clock: seconds on the platform clock's uptime.
    static double mediaTime();

    // Model values.
    const LayerState& model() const { return m_model; }
    void setBounds(Rect r);
    void setPosition(Point p);
    void setAnchorPoint(Point p) { m_model.anchorPoint = p; }
    // Bounds at the origin with the frame's size, and the position that puts them at the frame.
    void setFrame(Rect r);
    void setOpacity(double o);
    void setTransform(LayerTransform t);
    void setBackgroundColor(Rgba c);
    void setBorderColor(Rgba c);
    void setBorderWidth(double w) { m_model.borderWidth = w; }
    void setCornerRadius(double r) { m_model.cornerRadius = r; }
    void setShadow(Rgba color, double opacity, double radius, Point offset);
    void setShadowOpacity(double o);
    void setStrokeEnd(double e);
    std::optional<Path> shadowPath;   // in the layer's own space; none: the layer's shape
    bool isHidden = false;
    double contentsScale = 1;
    void setNeedsDisplay() { ++m_displays; }
    int displayRequests() const { return m_displays; }

    // The values shown at layer time t: the model with each animation applied at t, later ones over earlier.
    LayerState presentation(double t) const;
    LayerState presentation() const { return presentation(mediaTime()); }

    // Tree.
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, const Layer* below);
    void removeFromSuperlayer();
    void removeAllSublayers();
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    Layer* superlayer() const { return m_superlayer; }

    // Animations. Adding under a key replaces the one there (its completion hears false).
    void add(LayerAnimation animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // The animation under a key that still affects the layer at the current layer time, if any.
    const LayerAnimation* animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;   // those still affecting the layer, in order added

    // Draws the layer and its sublayers at time t into a cairo context whose user space is this layer's
    // superlayer space with y upward.
    void render(void* cairoContext, double t) const;
    // Draws a tree whose root fills a view of the given height into a context with y downward (a view's).
    static void renderFlipped(const Layer& root, void* cairoContext, double viewHeight, double t);

protected:
    Layer() = default;
    // Paints the contents in the layer's own space (bounds), over the background, under the border.
    virtual void drawContents(LayerGraphics&, const LayerState&) const {}
    // The outline the shadow follows when no shadowPath is set, and the width of the line it follows (0: the
    // filled shape).
    virtual std::optional<Path> shadowShape(const LayerState& s) const;
    virtual double shadowStroke(const LayerState&) const { return 0; }

private:
    struct Entry {
        std::string key;
        LayerAnimation animation;
        bool implicit = false;
    };
    std::optional<LayerState> implicitBase() const;   // what shows now, when a change would animate
    void setAnimated(const char* keyPath, const LayerValue& oldValue, const LayerValue& newValue,
                     const std::optional<LayerState>& shown);
    // Sets one animatable model value; in a tree, outside a transaction that disables actions, it animates.
    template <class T>
    void change(T LayerState::*field, const char* keyPath, T value);
    void prune(double t) const;
    LayerState m_model;
    mutable std::vector<Entry> m_animations;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    Layer* m_superlayer = nullptr;
    int m_displays = 0;
};

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::shared_ptr<ShapeLayer>(new ShapeLayer()); }
    std::string className() const override { return "CAShapeLayer"; }
    Path path;
    std::optional<Rgba> fillColor = Rgba{0, 0, 0, 1};   // none: not filled
    std::optional<Rgba> strokeColor;                    // none: not stroked
    double lineWidth = 1;
    bool roundCaps = false, roundJoins = false;

protected:
    ShapeLayer() = default;
    void drawContents(LayerGraphics& g, const LayerState& s) const override;
    std::optional<Path> shadowShape(const LayerState& s) const override;
    double shadowStroke(const LayerState& s) const override;
};

class TextLayer : public Layer {
public:
    enum class Alignment { left, center, right };
    static std::shared_ptr<TextLayer> make() { return std::shared_ptr<TextLayer>(new TextLayer()); }
    std::string className() const override { return "CATextLayer"; }
    std::string string;
    Font font = Font::system(12);
    Rgba foregroundColor{1, 1, 1, 1};
    Alignment alignment = Alignment::left;
    // The width of a line of text in a font, in points (as drawn: unwrapped, one line).
    static double textWidth(const std::string& text, const Font& font);

protected:
    TextLayer() = default;
    void drawContents(LayerGraphics& g, const LayerState& s) const override;
};

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> make() { return std::shared_ptr<GradientLayer>(new GradientLayer()); }
    std::string className() const override { return "CAGradientLayer"; }
    std::vector<Rgba> colors;
    Point startPoint{0.5, 0}, endPoint{0.5, 1};   // unit space of the bounds

protected:
    GradientLayer() = default;
    void drawContents(LayerGraphics& g, const LayerState& s) const override;
};

// Changes made inside run as one transaction; with actions disabled they make no implicit animations. The
// implicit animations of a transaction last its duration (0.25 s unless given); its completion runs on the main
// queue once that duration has passed on the platform clock (on the next turn for 0).
class Transaction {
public:
    static void run(bool disableActions, const std::function<void()>& changes);
    static void run(double duration, bool disableActions, const std::function<void()>& changes,
                    std::function<void()> completion = {});
    static bool disablesActions();
    static double animationDuration();
};

// A point along a path at a fraction (0...1) of its length.
Point pointAlong(const Path& path, double fraction);
// The bounds of a path's curves (not of their control points).
Rect curveBounds(const Path& path);
// The arc that rounds the corner at `corner` between the current point and `next`, as tangent arcs do;
// answers where the arc ends (the new current point).
Point addTangentArc(Path& path, Point current, Point corner, Point next, double radius);

// A view of the given size that draws a layer tree filling it (the root's space is the view's, y upward) at
// layer time t, or at the layer time of each drawing.
View LayerCanvas(std::shared_ptr<const Layer> root, Size size, std::optional<double> atTime = std::nullopt);

}  // namespace platform::ui
