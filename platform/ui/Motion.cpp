#include "platform/ui/Motion.hpp"

#include <cstdio>
#include <vector>

namespace platform::ui {

namespace {
std::string g(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::vector<std::optional<Animation>>& transactionStack() {
    static std::vector<std::optional<Animation>> s;
    return s;
}
}  // namespace

std::string Animation::describe() const {
    std::string s;
    switch (curve) {
    case Curve::standard: s = "default"; break;
    case Curve::linear: s = "linear(" + g(duration) + ")"; break;
    case Curve::easeIn: s = "easeIn(" + g(duration) + ")"; break;
    case Curve::easeOut: s = "easeOut(" + g(duration) + ")"; break;
    case Curve::easeInOut: s = "easeInOut(" + g(duration) + ")"; break;
    case Curve::spring: s = "spring(" + g(response) + "," + g(dampingFraction) + "," + g(blendDuration) + ")"; break;
    }
    if (delaySeconds != 0) s += " delay " + g(delaySeconds);
    if (speedFactor != 1) s += " speed " + g(speedFactor);
    if (repeatsForever) s += autoreverses ? " repeatForever(autoreverses)" : " repeatForever";
    if (repeatCount) s += " repeat " + std::to_string(*repeatCount);
    return s;
}

std::string Transition::describe() const {
    std::string s;
    switch (kind) {
    case Kind::identity: s = "identity"; break;
    case Kind::opacity: s = "opacity"; break;
    case Kind::scale: s = "scale(" + g(scaleAmount) + (anchorOrEdge.empty() || anchorOrEdge == "center" ? "" : "," + anchorOrEdge) + ")"; break;
    case Kind::move: s = "move(" + anchorOrEdge + ")"; break;
    case Kind::slide: s = "slide"; break;
    case Kind::offset: s = "offset(" + g(dx) + "," + g(dy) + ")"; break;
    case Kind::push: s = "push(" + anchorOrEdge + ")"; break;
    case Kind::asymmetric: s = "asymmetric(" + parts[0].describe() + ", " + parts[1].describe() + ")"; break;
    case Kind::combined: s = parts[0].describe() + "+" + parts[1].describe(); break;
    }
    if (animationValue) s += "+" + animationValue->describe();
    return s;
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    transactionStack().push_back(animation);
    struct Pop { ~Pop() { transactionStack().pop_back(); } } pop;
    body();
}

std::optional<Animation> currentAnimation() {
    auto& s = transactionStack();
    return s.empty() ? std::nullopt : s.back();
}

}  // namespace platform::ui
