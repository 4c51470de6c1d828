#pragma once
// The node base shared by every view kind. Internal to the view layer (components reach it via ui::view).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Motion.hpp"

namespace platform::ui {
class Context;
class View;
class Environment;
struct Size;
struct Rect;
struct Proposal;
}  // namespace platform::ui

namespace platform::ui::detail {

struct Element;
class Resolver;
class Layouter;
class Painter;
using PropList = std::vector<std::pair<std::string, std::string>>;

struct Node {
    virtual ~Node() = default;
    virtual std::string kind() const = 0;
    std::vector<View> children;

    // Builds the element's children (default: every child, in the element's environment).
    virtual void resolve(Resolver& r, Element& e) const;
    // The size chosen for a proposal (default: the single child's, or zero).
    virtual Size size(Element& e, const Proposal& p, Layouter& l) const;
    // Sets e.frame and places the children (default: each child in the same rectangle).
    virtual void place(Element& e, const Rect& r, Layouter& l) const;
    // Draws the element and its children (default: the children).
    virtual void draw(const Element& e, Painter& p) const;
    // The first text baseline, as an absolute y, after placement.
    virtual std::optional<double> baseline(const Element& e) const;
    // The last text baseline (default: the last child's that has one).
    virtual std::optional<double> lastBaseline(const Element& e) const;
    // A wrapper of exactly one child that adds behaviour (chains of these form one "view" for inspection).
    virtual bool isModifier() const { return false; }
    // Group-like: a stack lays out the node's children in its place.
    virtual bool isTransparent(const Element&) const { return false; }
    // Inspectable properties of this node.
    virtual void describe(PropList&) const {}
    // Sizes and places its element as `other` (a node of the same type) does, given children that lay out alike
    // in an equal environment: what it made may take the sizes the old one measured. No, unless a kind knows.
    virtual bool sameLayout(const Node& other) const { (void)other; return false; }
};

struct ComponentBase : Node {
    explicit ComponentBase(std::string name) : typeName(std::move(name)) {}
    std::string typeName;
    std::string kind() const override { return typeName; }
    bool sameLayout(const Node&) const override { return true; }
    virtual View body(Context& ctx) const = 0;
    virtual const void* typeTag() const = 0;
    virtual bool sameValue(const ComponentBase& other) const = 0;
    void resolve(Resolver& r, Element& e) const override;
    bool isTransparent(const Element& e) const override;
};

// A type-erased value with equality (onChange, animation values).
struct ValueBox {
    ValueBox(std::shared_ptr<const void> v, bool (*eq)(const void*, const void*)) : value(std::move(v)), equals(eq) {}
    std::shared_ptr<const void> value;
    bool (*equals)(const void*, const void*);
};

View withEnvironment(const View& v, std::string label, std::function<Environment(const Environment&)> change);
View withChangeWatch(const View& v, std::shared_ptr<ValueBox> value, std::function<void(const void*)> action);
View withImplicitAnimation(const View& v, std::optional<Animation> a, std::shared_ptr<ValueBox> value);
View withFeedback(const View& v, std::string kind, std::shared_ptr<ValueBox> trigger);
View withLayoutValue(const View& v, const void* key, std::string name, std::shared_ptr<const void> value);

// The shared core of a host, reached by state slots and observers that may outlive a resolve.
struct HostCore;
void noteStateChange(const std::weak_ptr<HostCore>& core, const std::string& path, const std::string& name);
void noteObservedChange(const std::weak_ptr<HostCore>& core, const std::string& path);

}  // namespace platform::ui::detail
