#include "main/Updates/VondUpdater.hpp"

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Menu.hpp"

namespace mv {

std::string VondUpdateMachine::restartTitle(const std::string& version) { return restartTitle(version, UILanguage::isChinese()); }

std::string VondUpdateMachine::restartTitle(const std::string& version, bool zh) {
    return zh ? "重启并更新到 " + version : "Restart to Update to " + version;
}

std::string VondUpdateMachine::readyLine(const std::string& version, bool zh) {
    return zh ? version + " 已下好，Vond 空闲时会自己重启更新"
                                   : version + " is ready; Vond restarts to update on its own when idle";
}

std::optional<std::string> VondUpdateMachine::sidebarLine() const { return sidebarLine(UILanguage::isChinese()); }

std::optional<std::string> VondUpdateMachine::sidebarLine(bool zh) const {
    switch (phase) {
        case Phase::ready: return restartTitle(version, zh);
        case Phase::installing: return zh ? "正在重启…" : "Restarting…";
        case Phase::downloading:
            if (version.empty()) return zh ? "正在下载更新…" : "Downloading the update…";
            return (zh ? "正在下载 " : "Downloading ") + version + "…";
        case Phase::preparing:
            if (version.empty()) return zh ? "正在准备更新…" : "Preparing the update…";
            return (zh ? "正在准备 " : "Preparing ") + version + "…";
        default: return std::nullopt;
    }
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
