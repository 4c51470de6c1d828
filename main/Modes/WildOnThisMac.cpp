#include "main/Modes/WildOnThisMac.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

WildOnThisMac& WildOnThisMac::shared() {
    static WildOnThisMac* w = new WildOnThisMac();
    return *w;
}

std::string WildOnThisMac::coverMessage(const std::string& details) {
    return UILanguage::pick("没能遮住屏幕。", "Couldn't cover the screen. ") + details;
}

}  // namespace mv
