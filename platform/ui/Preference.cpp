// Preferences: values views report to the readers above them, and anchors of their bounds.
#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

namespace {
// Folds the values of `key` under `e` into `value`, in tree order: an element's own value comes after the
// values of its content. Presented sheets and a nested reader's own content report to no one here; of a
// ViewThatFits only the child chosen at the last layout counts (every child before the first one).
void foldPreferences(Resolver& r, const Element& e, const void* key, const PreferenceFold& fold, void* value) {
    if (e.as<PresentationNode>() || e.as<PreferenceReaderNode>()) {
        if (!e.children.empty()) foldPreferences(r, *e.children[0], key, fold, value);
    } else if (e.as<FitsNode>()) {
        Element* old = r.previous(e.path);
        size_t chosen = old ? size_t(old->chosen) : e.children.size();
        for (size_t i = 0; i < e.children.size(); ++i)
            if (chosen == e.children.size() || i == chosen) foldPreferences(r, *e.children[i], key, fold, value);
    } else {
        for (const auto& c : e.children) foldPreferences(r, *c, key, fold, value);
    }
    if (auto* p = e.as<PreferenceNode>(); p && p->key == key && e.extra) fold.reduce(value, e.extra.get());
}
}  // namespace

void PreferenceNode::resolve(Resolver& r, Element& e) const {
    r.resolveChildren(e, children, e.env);
    Anchor a{e.path};
    e.extra = std::const_pointer_cast<void>(make(anchored ? &a : nullptr));
}

void PreferenceReaderNode::resolve(Resolver& r, Element& e) const {
    r.resolveChildren(e, {children[0]}, e.env);
    std::shared_ptr<void> value = fold.start();
    foldPreferences(r, *e.children[0], key, fold, value.get());
    e.children.push_back(r.make(&e, content(value.get()), "preferenceValue", e.env));
    e.children[1]->stackAxis.reset();   // the content does not sit in a stack even when the view does
}
Size PreferenceReaderNode::size(Element& e, const Proposal& p, Layouter& l) const {
    return e.children.empty() ? Size{} : l.size(*e.children[0], p);
}
void PreferenceReaderNode::place(Element& e, const Rect& r, Layouter& l) const {
    e.frame = r;
    if (e.children.empty()) return;
    l.place(*e.children[0], r);
    if (e.children.size() > 1) {
        Rect base = e.children[0]->frame;
        Size s = l.size(*e.children[1], Proposal::of(base.size()));
        l.place(*e.children[1], {base.x + (base.width - s.width) / 2, base.y + (base.height - s.height) / 2, s.width, s.height});
    }
}
void PreferenceReaderNode::draw(const Element& e, Painter& p) const {
    if (e.children.size() < 2) return p.drawChildren(e);
    p.drawElement(*e.children[overlay ? 0 : 1]);
    p.drawElement(*e.children[overlay ? 1 : 0]);
}

View withPreference(const View& v, const void* key, std::string name,
                    std::function<std::shared_ptr<const void>(const Anchor*)> make, bool anchored) {
    auto n = std::make_shared<PreferenceNode>();
    n->children.push_back(v);
    n->key = key;
    n->name = std::move(name);
    n->anchored = anchored;
    n->make = std::move(make);
    return View(n);
}

View withPreferenceReader(const View& v, const void* key, std::string name, PreferenceFold fold,
                          std::function<View(const void*)> content, bool overlay) {
    auto n = std::make_shared<PreferenceReaderNode>();
    n->children.push_back(v);
    n->key = key;
    n->name = std::move(name);
    n->fold = std::move(fold);
    n->content = std::move(content);
    n->overlay = overlay;
    return View(n);
}

// After a layout: the anchored views' bounds, and whether a reader that resolved anchors must be built again.
bool noteAnchors(HostCore& core) {
    std::map<std::string, Rect> frames;
    std::function<void(Element*)> visit = [&](Element* e) {
        if (e->inactive) return;
        if (auto* p = e->as<PreferenceNode>(); p && p->anchored) frames[e->path] = e->frame;
        for (auto& c : e->children) visit(c.get());
    };
    if (core.tree) visit(core.tree.get());
    bool moved = frames != core.anchorFrames;
    core.anchorFrames = std::move(frames);
    if (!moved || core.anchorReaders.empty()) return false;
    for (const auto& path : core.anchorReaders) core.dirtyPaths.insert(path);
    core.dirty = true;
    return true;
}

}  // namespace platform::ui::detail
