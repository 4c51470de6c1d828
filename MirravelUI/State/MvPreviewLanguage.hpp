#pragma once
// A sample view worded in the language of the tree it is drawn in, for previews drawn in both languages.
#include <functional>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/View.hpp"

namespace mv {

platform::ui::View mvInLanguage(std::function<platform::ui::View(MvLanguage)> make);

}  // namespace mv
