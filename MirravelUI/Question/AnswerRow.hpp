#pragma once
// One row of answer controls: children keep their natural width or grow, the growing ones sharing what the fixed
// children and the gaps leave in equal parts. The row never wraps and never shrinks a child below its natural
// width; when space runs short it overflows to the trailing side.
#include <vector>

#include "platform/ui/Layout.hpp"

namespace mv {

struct AnswerRow : platform::ui::Layout {
    // A child grows unless it sets this to false.
    static const platform::ui::LayoutValueKey<bool> Grows;

    double spacing = 8;

    AnswerRow() = default;
    explicit AnswerRow(double spacing) : spacing(spacing) {}

    static std::vector<double> widths(double total, const std::vector<double>& ideal, const std::vector<bool>& grows,
                                      double spacing);

    platform::ui::Size sizeThatFits(const platform::ui::Proposal& proposal,
                                    const platform::ui::LayoutSubviews& subviews) const override;
    void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::Proposal& proposal,
                       const platform::ui::LayoutSubviews& subviews) const override;
    std::string name() const override { return "AnswerRow"; }

    // The row as a view of the given children.
    platform::ui::View operator()(std::vector<platform::ui::View> children) const;
};

}  // namespace mv
