#pragma once
// Cuts a block of text to a number of lines when it is clearly longer (more than two lines past the limit) and
// the caller has not expanded it, and reports through `folds` whether it is that long.
#include "platform/ui/View.hpp"

namespace mv {

struct FoldLimit {
    static constexpr int slack = 2;

    int lines = 3;
    bool expanded = false;
    platform::ui::Binding<bool> folds;

    // Long: the measured text runs more than `slack` lines past `lines` (nothing measured yet: not long).
    static bool isLong(double fullHeight, double lineHeight, int lines);

    platform::ui::View operator()(const platform::ui::View& content) const;
};

// view.modifier(foldLimit(3, expanded, folds))
inline FoldLimit foldLimit(int lines, bool expanded, platform::ui::Binding<bool> folds) {
    return FoldLimit{lines, expanded, std::move(folds)};
}

}  // namespace mv
