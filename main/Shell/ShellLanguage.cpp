#include "main/Shell/ShellLanguage.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

bool shellChinese(platform::ui::Context& ctx) {
    if (auto asked = ctx.env(platform::ui::env::language)) return *asked == platform::ui::Language::zh;
    return UILanguage::isChinese();
}

MvLanguage shellLanguage(platform::ui::Context& ctx) { return shellChinese(ctx) ? MvLanguage::zh : MvLanguage::en; }

}  // namespace mv
