#include "main/Updates/VondUpdater.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Menu.hpp"

namespace mv {

std::string VondUpdateMachine::restartTitle(const std::string& version) {
    return UILanguage::isChinese() ? "重启以更新到 " + version : "Restart to Update to " + version;
}

VondUpdater& VondUpdater::shared() {
    static VondUpdater* u = new VondUpdater();
    return *u;
}

VondUpdater::VondUpdater() {
    setAction("checkForUpdates:", [](const void*) {});
    setAction("installNow:", [this](const void*) {
        if (machine.get().phase == VondUpdateMachine::Phase::ready) ++installs;
    });
}

void VondUpdater::start() {
    if (!Installer::isRelease()) return;
    started = true;
}

std::optional<std::string> VondUpdater::justUpdated() { return std::nullopt; }

bool VondUpdater::validateMenuItem(platform::appkit::MenuItem& item) {
    if (item.action != "checkForUpdates:") return true;
    using P = VondUpdateMachine::Phase;
    const auto& m = machine.get();
    bool zh = UILanguage::isChinese();
    switch (m.phase) {
        case P::ready: item.title = VondUpdateMachine::restartTitle(m.version); break;
        case P::checking: item.title = zh ? "正在检查更新…" : "Checking for updates…"; break;
        case P::manual: item.title = zh ? "打开下载页面" : "Open Download Page"; break;
        default: item.title = zh ? "检查更新…" : "Check for Updates…"; break;
    }
    return !(m.phase == P::downloading || m.phase == P::preparing || m.phase == P::installing || m.phase == P::checking);
}

}  // namespace mv
