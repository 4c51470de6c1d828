#include "MirravelUI/Question/AnswerRow.hpp"

#include <algorithm>
#include <cmath>

namespace mv {

namespace ui = platform::ui;

const ui::LayoutValueKey<bool> AnswerRow::Grows{"AnswerRow.Grows", true};

std::vector<double> AnswerRow::widths(double total, const std::vector<double>& ideal, const std::vector<bool>& grows,
                                      double spacing) {
    const std::size_t n = ideal.size();
    const double gaps = spacing * static_cast<double>(n > 0 ? n - 1 : 0);
    std::size_t g = 0;
    double fixed = 0, sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool grow = i < grows.size() ? grows[i] : true;
        sum += ideal[i];
        if (grow) ++g;
        else fixed += ideal[i];
    }
    if (g == 0) return ideal;
    const double share = (total - fixed - gaps) / static_cast<double>(g);
    bool crowded = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool grow = i < grows.size() ? grows[i] : true;
        if (grow && !(ideal[i] <= share)) { crowded = true; break; }  // NaN counts as not fitting
    }
    const double extra = crowded ? std::max(total - gaps - sum, 0.0) / static_cast<double>(g) : 0;
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool grow = i < grows.size() ? grows[i] : true;
        out[i] = !grow ? ideal[i] : crowded ? ideal[i] + extra : share;
    }
    return out;
}

namespace {

struct Measured {
    std::vector<double> ideal;
    std::vector<bool> grows;
    double natural = 0;
};

Measured measure(const ui::LayoutSubviews& subviews, double spacing) {
    Measured m;
    for (const auto& s : subviews) {
        m.ideal.push_back(s.sizeThatFits(ui::Proposal::unspecified()).width);
        m.grows.push_back(s.value(AnswerRow::Grows));
        m.natural += m.ideal.back();
    }
    if (!subviews.empty()) m.natural += spacing * static_cast<double>(subviews.size() - 1);
    return m;
}

}  // namespace

ui::Size AnswerRow::sizeThatFits(const ui::Proposal& proposal, const ui::LayoutSubviews& subviews) const {
    const auto m = measure(subviews, spacing);
    // An unbounded offer counts as none: the row would otherwise claim infinite width.
    const auto w = proposal.width && std::isfinite(*proposal.width) ? proposal.width : std::nullopt;
    const double total = w && *w > m.natural ? *w : m.natural;
    const auto ws = widths(total, m.ideal, m.grows, spacing);
    double height = 0;
    for (std::size_t i = 0; i < subviews.size(); ++i)
        height = std::max(height, subviews[i].sizeThatFits(ui::Proposal{ws[i], std::nullopt}).height);
    return {total, height};
}

void AnswerRow::placeSubviews(const ui::Rect& bounds, const ui::Proposal&, const ui::LayoutSubviews& subviews) const {
    const auto m = measure(subviews, spacing);
    const auto ws = widths(bounds.width, m.ideal, m.grows, spacing);
    double x = bounds.minX();
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        subviews[i].place({x, bounds.minY()}, ui::UnitPoint::topLeading(), ui::Proposal{ws[i], bounds.height});
        x += ws[i] + spacing;
    }
}

ui::View AnswerRow::operator()(std::vector<ui::View> children) const { return ui::layout(*this, std::move(children)); }

}  // namespace mv
