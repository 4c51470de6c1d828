#include "main/Updates/Installer.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/ProcessInfo.hpp"

#include <unistd.h>

namespace mv::Installer {

namespace b = platform::base;
namespace ak = platform::appkit;

bool isRelease() { return b::Bundle::main().infoString("MVDistribution").value_or("") == "release"; }

bool isInstalled() {
    std::string path = b::standardizePath(b::Bundle::main().bundlePath());
    for (auto dir : {b::Places::applications(), b::Places::userApplications()}) {
        std::string d = b::standardizePath(dir);
        if (!d.empty() && b::dirName(path) == d) return true;
    }
    return false;
}

std::optional<std::string> confirmAndInstall() {
    // Moving the bundle comes with the updates; until then the person is told where it belongs.
    ak::Alert alert;
    alert.messageText = UILanguage::pick("没能把 Mirravel Vond 放进“应用程序”", "Couldn't put Mirravel Vond in Applications");
    alert.informativeText =
        UILanguage::pick("请把它拖进“应用程序”文件夹后再打开。", "Drag it into the Applications folder, then open it from there.");
    alert.runModal();
    return std::nullopt;
}

void relaunch(const std::string& bundlePath) {
    ak::OpenConfiguration config;
    config.createsNewApplicationInstance = true;
    if (auto self = b::ProcessInfo::of(static_cast<int32_t>(getpid())); self && self->argv.size() > 1)
        config.arguments.assign(self->argv.begin() + 1, self->argv.end());
    for (auto& [k, v] : b::Env::all())
        if (k.rfind("MIRRAVEL_", 0) == 0) config.environment[k] = v;
    ak::Workspace::shared().openApplication(bundlePath, config, [](std::optional<std::string> error) {
        if (error) {
            ak::Alert alert;
            alert.messageText = UILanguage::pick("已放进“应用程序”，但没能打开", "Installed in Applications, but couldn't open it");
            alert.informativeText = *error;
            alert.runModal();
        }
        ak::Application::shared().terminate();
    });
}

}  // namespace mv::Installer
