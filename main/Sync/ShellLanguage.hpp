#pragma once
// The language of the application's own texts in a view: the component library's language of the tree, so a
// view's own words and the library's words inside it never disagree.
#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

bool shellChinese(platform::ui::Context& ctx);
MvLanguage shellLanguage(platform::ui::Context& ctx);

}  // namespace mv
