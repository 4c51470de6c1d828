#pragma once
// The language of the application's own texts in a view: the one the host asks for (the preview runner draws
// both), else the process-wide choice.
#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

bool shellChinese(platform::ui::Context& ctx);
// The same as the component library's language value, for the mvLanguage of a window's whole tree.
MvLanguage shellLanguage(platform::ui::Context& ctx);

}  // namespace mv
