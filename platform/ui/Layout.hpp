#pragma once
// Custom layouts: sizeThatFits(proposal, subviews) and placeSubviews(bounds, proposal, subviews).
//
//   struct Flow : ui::Layout {
//       ui::Size sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews& subs) const override;
//       void placeSubviews(const ui::Rect& bounds, const ui::Proposal& p, const ui::LayoutSubviews& subs) const override;
//   };
//   ui::layout(Flow{}, {a, b, c})
// A subview answers sizeThatFits(proposal) (Proposal::unspecified() = its ideal size) and is placed once with
// place(point, anchor, proposal). Per-child values: view.layoutValue(key, v), read with sub.value(key).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace platform::ui {

template <class T>
struct LayoutValueKey {
    const char* name;
    T defaultValue;
};

class LayoutSubview {
public:
    LayoutSubview(detail::Element* e, detail::Layouter* l) : m_e(e), m_l(l) {}
    Size sizeThatFits(const Proposal& p) const;
    void place(Point at, UnitPoint anchor = UnitPoint::topLeading(), const Proposal& p = Proposal::unspecified()) const;
    double priority() const;
    template <class T>
    T value(const LayoutValueKey<T>& key) const {
        const void* v = findValue(&key);
        return v ? *static_cast<const T*>(v) : key.defaultValue;
    }

private:
    const void* findValue(const void* key) const;
    detail::Element* m_e;
    detail::Layouter* m_l;
};
using LayoutSubviews = std::vector<LayoutSubview>;

class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(const Proposal& proposal, const LayoutSubviews& subviews) const = 0;
    virtual void placeSubviews(const Rect& bounds, const Proposal& proposal, const LayoutSubviews& subviews) const = 0;
    virtual std::string name() const { return "Layout"; }
};

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);
template <class L>
View layout(L l, std::vector<View> children) {
    return CustomLayout(std::make_shared<const L>(std::move(l)), std::move(children));
}

template <class T>
View View::layoutValue(const LayoutValueKey<T>& key, T value) const {
    return detail::withLayoutValue(*this, &key, key.name, std::make_shared<const T>(std::move(value)));
}

}  // namespace platform::ui
