#include "main/Pairing/SetupNavigator.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

std::string rawValue(SetupPage p) {
    switch (p) {
        case SetupPage::overview: return "overview";
        case SetupPage::agents: return "agents";
        case SetupPage::privacy: return "privacy";
        case SetupPage::zuli: return "zuli";
    }
    return "overview";
}

std::string title(SetupPage p, bool zh) {
    switch (p) {
        case SetupPage::overview: return zh ? "概览" : "Overview";
        case SetupPage::agents: return "Agent";
        case SetupPage::privacy: return zh ? "隐私" : "Privacy";
        case SetupPage::zuli: return "Zuli";
    }
    return {};
}

std::string title(SetupPage p) { return title(p, UILanguage::isChinese()); }

}  // namespace mv
