#pragma once
// Children left to right, wrapping onto further lines when the width runs out.
#include <optional>
#include <vector>

#include "platform/ui/Layout.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct FlowLayout : platform::ui::Layout {
    double spacing = 8;
    double lineSpacing = 8;   // between wrapped lines
    explicit FlowLayout(double spacing = 8) : spacing(spacing), lineSpacing(spacing) {}
    FlowLayout(double spacing, double lineSpacing) : spacing(spacing), lineSpacing(lineSpacing) {}
    platform::ui::Size measure(std::optional<double> width, const std::vector<platform::ui::Size>& sizes) const;
    platform::ui::Size sizeThatFits(const platform::ui::Proposal& p, const platform::ui::LayoutSubviews& subs) const override;
    void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::Proposal& p,
                       const platform::ui::LayoutSubviews& subs) const override;
    std::string name() const override { return "FlowLayout"; }
};
platform::ui::View Flow(std::vector<platform::ui::View> children, double spacing = 8);
platform::ui::View Flow(std::vector<platform::ui::View> children, double spacing, double lineSpacing);

}  // namespace mv
