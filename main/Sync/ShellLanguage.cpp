#include "main/Sync/ShellLanguage.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"

namespace mv {

// One rule for the library's texts and the application's own: the language the tree was given (the preview
// runner names one), else the resolver the process entry installs, which asks UILanguage.
MvLanguage shellLanguage(platform::ui::Context& ctx) { return ctx.env(mvLanguage); }

bool shellChinese(platform::ui::Context& ctx) { return shellLanguage(ctx) == MvLanguage::zh; }

}  // namespace mv
