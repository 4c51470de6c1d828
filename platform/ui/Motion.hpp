#pragma once
// Animations and transitions are data: recorded on the nodes and in the host's motion log, never played.
// A drawn frame shows the end state.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct Animation {
    enum class Curve { standard, linear, easeIn, easeOut, easeInOut, spring };
    Curve curve = Curve::standard;
    double duration = 0.35;
    double response = 0.55, dampingFraction = 0.825, blendDuration = 0;
    double delaySeconds = 0;
    double speedFactor = 1;
    bool repeatsForever = false;
    bool autoreverses = false;
    std::optional<int> repeatCount;

    static Animation standard() { return {}; }
    static Animation linear(double d = 0.35) { return make(Curve::linear, d); }
    static Animation easeIn(double d = 0.35) { return make(Curve::easeIn, d); }
    static Animation easeOut(double d = 0.35) { return make(Curve::easeOut, d); }
    static Animation easeInOut(double d = 0.35) { return make(Curve::easeInOut, d); }
    static Animation spring(double response = 0.55, double damping = 0.825, double blend = 0) {
        Animation a; a.curve = Curve::spring; a.response = response; a.dampingFraction = damping; a.blendDuration = blend;
        return a;
    }
    Animation delay(double s) const { Animation a = *this; a.delaySeconds = s; return a; }
    Animation speed(double f) const { Animation a = *this; a.speedFactor = f; return a; }
    Animation repeatForever(bool reverses = true) const { Animation a = *this; a.repeatsForever = true; a.autoreverses = reverses; return a; }
    Animation repeatCountOf(int n, bool reverses = true) const { Animation a = *this; a.repeatCount = n; a.autoreverses = reverses; return a; }
    bool operator==(const Animation&) const = default;
    std::string describe() const;   // "spring(0.2,0.85,0)", "easeOut(0.12) delay 0.1", ...

private:
    static Animation make(Curve c, double d) { Animation a; a.curve = c; a.duration = d; return a; }
};

struct Transition {
    enum class Kind { identity, opacity, scale, move, slide, offset, push, asymmetric, combined };
    Kind kind = Kind::identity;
    double scaleAmount = 0;
    double dx = 0, dy = 0;
    std::string anchorOrEdge;   // "trailing", "bottom", ...
    std::vector<Transition> parts;   // combined: all; asymmetric: [insertion, removal]
    std::optional<Animation> animationValue;

    static Transition identity() { return {}; }
    static Transition opacity() { Transition t; t.kind = Kind::opacity; return t; }
    static Transition scale(double amount = 0, std::string anchor = "center") {
        Transition t; t.kind = Kind::scale; t.scaleAmount = amount; t.anchorOrEdge = std::move(anchor); return t;
    }
    static Transition move(std::string edge) { Transition t; t.kind = Kind::move; t.anchorOrEdge = std::move(edge); return t; }
    static Transition slide() { Transition t; t.kind = Kind::slide; return t; }
    static Transition offset(double x, double y) { Transition t; t.kind = Kind::offset; t.dx = x; t.dy = y; return t; }
    static Transition asymmetric(Transition insertion, Transition removal) {
        Transition t; t.kind = Kind::asymmetric; t.parts = {std::move(insertion), std::move(removal)}; return t;
    }
    Transition combined(Transition other) const {
        Transition t; t.kind = Kind::combined; t.parts = {*this, std::move(other)}; return t;
    }
    Transition animation(Animation a) const { Transition t = *this; t.animationValue = a; return t; }
    bool operator==(const Transition&) const = default;
    std::string describe() const;   // "asymmetric(opacity+easeOut(0.22) delay 0.12, opacity+easeIn(0.1))"
};

// Runs `body` as one transaction with an animation: state changes made inside are logged with it.
// A nullopt animation (Reduce Motion) still runs the body, with no animation logged.
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
// The animation of the transaction running now, if any.
std::optional<Animation> currentAnimation();

}  // namespace platform::ui
