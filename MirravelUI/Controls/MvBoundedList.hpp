#pragma once
// Rows of records another program sent, for lists that are not scrolled through to approve anything: at most a
// page of rows is made and one quiet line says how many more there are, so a reply of a hundred thousand
// entries costs a page of rows, not a hundred thousand. Lists the person approves row by row are lazy instead.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct MvBoundedList {
    static constexpr size_t kRows = 100;

    // make(0) .. make(n - 1) for n = min(count, limit), then the overflow line when rows were left out.
    static std::vector<platform::ui::View> rows(size_t count, const std::function<platform::ui::View(size_t)>& make,
                                                MvLanguage language, size_t limit = kRows);
    // The same rows as one group, for a stack that holds other children too.
    static platform::ui::View list(size_t count, const std::function<platform::ui::View(size_t)>& make,
                                   MvLanguage language, size_t limit = kRows);
    // The line for `more` rows not made ("list-more").
    static platform::ui::View more(size_t more, MvLanguage language);
    static std::string moreText(size_t more, MvLanguage language);
};

}  // namespace mv
