#include "main/Updates/Installer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <vector>

#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/ProcessInfo.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/SoftwareUpdate.hpp"

namespace mv::Installer {

namespace b = platform::base;
namespace ak = platform::appkit;
namespace up = platform::services::update;

namespace {
double quitWait = 15;
std::function<bool(const ak::RunningApplication&)> stubborn;
std::vector<QuarantineRecord>& quarantineLog() {
    static auto* v = new std::vector<QuarantineRecord>();
    return *v;
}
std::string same(const std::string& path) { return b::standardizePath(b::resolvePath(path).value_or(path)); }
const std::string& pick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }
// CFBundleVersion as a whole decimal number, else 0.
long long buildNumber(const std::optional<std::string>& v) {
    if (!v || v->empty()) return 0;
    size_t i = (*v)[0] == '+' || (*v)[0] == '-' ? 1 : 0;
    if (i == v->size() || v->size() > 18) return 0;
    for (size_t n = i; n < v->size(); ++n)
        if ((*v)[n] < '0' || (*v)[n] > '9') return 0;
    return std::stoll(*v);
}
}  // namespace

bool isRelease() { return b::Bundle::main().infoString("MVDistribution").value_or("") == "release"; }

std::string destinationDir() {
    if (auto dir = b::Defaults::standard().string("installDirectory"); dir && !dir->empty()) return *dir;
    auto system = b::Places::applications(), user = b::Places::userApplications();
    if (b::exists(b::joinPath(system, kBundleName))) return system;
    if (b::exists(b::joinPath(user, kBundleName))) return user;
    if (b::isWritable(system)) return system;
    return user;
}

bool isInstalled() {
    std::string holder = b::dirName(same(b::Bundle::main().bundlePath()));
    return holder == same(destinationDir()) || holder == same(b::Places::userApplications());
}

std::string version(const b::Bundle* bundle) {
    auto shortV = bundle ? bundle->infoString("CFBundleShortVersionString") : std::nullopt;
    auto build = bundle ? bundle->infoString("CFBundleVersion") : std::nullopt;
    return shortV.value_or("?") + " (" + build.value_or("?") + ")";
}

std::string versionLine() {
    auto bundle = b::Bundle::main();
    std::string line = "Mirravel Vond";
    if (bundle.infoString("CFBundleShortVersionString")) line += " " + version(&bundle);
    if (!isRelease()) line += pick(" · 开发版", " · development build");
    return line;
}

ak::Alert confirmAlert(const std::string& dest) {
    ak::Alert alert;
    alert.alertStyle = ak::AlertStyle::informational;
    if (b::exists(dest)) {
        auto installed = b::Bundle::atPath(dest);
        auto running = b::Bundle::main();
        auto installedV = version(installed ? &*installed : nullptr), thisV = version(&running);
        long long theirs = buildNumber(installed ? installed->infoString("CFBundleVersion") : std::nullopt);
        bool installedNewer = buildNumber(running.infoString("CFBundleVersion")) < theirs;
        if (installedNewer) alert.alertStyle = ak::AlertStyle::critical;
        alert.messageText = installedNewer ? pick("这个版本比“应用程序”里的旧，仍要替换？", "This version is older than the one in Applications. Replace it anyway?")
                                           : pick("用这个版本替换“应用程序”里的 Mirravel Vond？", "Replace Mirravel Vond in Applications with this version?");
        alert.informativeText = UILanguage::isChinese()
                                    ? "“应用程序”里是 " + installedV + "，这个是 " + thisV + "。正在运行的那一份会先退出；这台 Mac 的配对、账号和设置都会保留。"
                                    : "Applications has " + installedV + "; this is " + thisV +
                                          ". The running copy quits first; this Mac's pairing, account and settings are kept.";
        alert.addButton(pick("替换", "Replace"));
        alert.addButton(pick("不替换", "Don't Replace"));
        return alert;
    }
    alert.messageText = pick("把 Mirravel Vond 移到“应用程序”文件夹？", "Move Mirravel Vond to the Applications folder?");
    alert.informativeText = pick("Mirravel Vond 要从“应用程序”运行：登录时启动和系统授权都指向那一份，以后升级也是替换它。",
                                 "Mirravel Vond runs from Applications: Open at Login and system permissions point at that copy, and updates replace it.");
    if (same(b::dirName(dest)) == same(b::Places::userApplications()))
        alert.informativeText += "\n\n" + pick("这台 Mac 的“应用程序”文件夹要管理员才能写入，所以会放进你个人目录里的“应用程序”（~/Applications）。",
                                               "This Mac's Applications folder needs an administrator, so it goes in the Applications folder in your home folder (~/Applications).");
    alert.addButton(pick("移到“应用程序”", "Move to Applications"));
    alert.addButton(pick("退出", "Quit"));
    return alert;
}

std::optional<std::string> confirmAndInstall() {
    std::string dest = b::joinPath(destinationDir(), kBundleName);
    auto alert = confirmAlert(dest);
    ak::Application::shared().activate(true);
    if (alert.runModal() != ak::alertFirstButtonReturn) return std::nullopt;
    if (auto error = install(dest)) {
        ak::Alert failed;
        failed.alertStyle = ak::AlertStyle::critical;
        failed.messageText = pick("没能放进“应用程序”", "Couldn't put Mirravel Vond in Applications");
        failed.informativeText =
            error->description + "\n\n" +
            pick("请先退出 Mirravel Vond，在 Finder 里把它拖进“应用程序”文件夹，再从那里打开。没有权限写“应用程序”时，可以放进你自己的“应用程序”文件夹（个人目录下的 Applications）。",
                 "Quit Mirravel Vond, drag it into the Applications folder in Finder, then open it from there. If you can't write to Applications, use the Applications folder in your home folder.");
        failed.runModal();
        return std::nullopt;
    }
    return dest;
}

std::optional<b::Error> install(const std::string& dest) {
    // The system's own description of what failed, after a sentence of ours in the person's language.
    auto failed = [](int err, const std::string& zh, const std::string& en) { return b::Error{"posix", err, pick(zh, en) + std::strerror(err)}; };
    std::string dir = b::dirName(dest);
    if (!b::makeDirs(dir) && !b::isDir(dir)) return failed(errno, "没能建立 " + dir + "：", "Couldn't create " + dir + ": ");
    std::string staging = b::joinPath(dir, kStagingName);
    b::removeTree(staging);
    if (!b::copyTree(b::Bundle::main().bundlePath(), staging)) return failed(errno, "没能复制应用：", "Couldn't copy the application: ");
    quarantineLog().push_back({staging});
    if (b::lstat(dest).exists) {
        if (auto e = quitRunning(dest)) return e;
        if (!b::exchange(staging, dest)) return failed(errno, "没能替换“应用程序”里的那一份：", "Couldn't replace the copy in Applications: ");
        b::removeTree(staging);   // now the old copy (a link there goes, never what it leads to)
        return std::nullopt;
    }
    if (!b::rename(staging, dest)) return failed(errno, "没能把应用放到位：", "Couldn't move the application into place: ");
    return std::nullopt;
}

std::optional<b::Error> quitRunning(const std::string& url) {
    auto& ws = ak::Workspace::shared();
    std::string id = b::Bundle::main().identifier(), target = same(url);
    auto self = ws.currentApplication().pid;
    auto targets = [&] {
        std::vector<ak::RunningApplication> v;
        for (auto& a : ws.runningApplications())
            if (a.bundleIdentifier == id && a.pid != self && !a.isTerminated && same(a.bundlePath) == target) v.push_back(a);
        return v;
    };
    for (auto& a : targets())
        if (!(stubborn && stubborn(a))) ws.terminateApplication(a.bundleIdentifier);
    int slices = static_cast<int>(quitWait / 0.2 + 0.5);
    for (int i = 0; i < slices && !targets().empty(); ++i)
        platform::loop::RunLoop::main().runUntil([&] { return targets().empty(); }, 0.2);
    if (!targets().empty()) return b::Error{"Mirravel", 1, pick("旧版本没有退出。", "The running version didn't quit.")};
    return std::nullopt;
}

void relaunch(const std::string& bundlePath, std::function<void()> stayed) {
    ak::OpenConfiguration config;
    config.createsNewApplicationInstance = true;
    config.arguments = relaunchArguments();
    config.environment = relaunchEnvironment();
    ak::Workspace::shared().openApplication(bundlePath, config, [stayed](std::optional<std::string> error) {
        if (!error) {
            ak::Application::shared().terminate();
            return;
        }
        // The copy is installed but did not open: this one says so and goes on running, rather than
        // leaving the person with no application at all.
        ak::Alert alert;
        alert.alertStyle = ak::AlertStyle::critical;
        alert.messageText = pick("已放进“应用程序”，但没能打开", "Installed in Applications, but couldn't open it");
        alert.informativeText = *error;
        alert.runModal();
        if (stayed) stayed();
    });
}

up::Launch launchOf(const std::string& bundlePath, const ak::OpenConfiguration& config) {
    up::Launch l;
    l.program = up::bundleProgram(bundlePath).value_or("");
    l.arguments = config.arguments;
    l.environment = config.environment;
    l.waitPid = static_cast<int>(getpid());
    return l;
}

std::optional<std::string> openNewInstance(const std::string& bundlePath, const ak::OpenConfiguration& config) {
    auto l = launchOf(bundlePath, config);
    if (l.program.empty()) return pick("那一份 Mirravel Vond 里没有可以启动的程序。", "That copy of Mirravel Vond has no program to start.");
    if (auto e = up::launchDetached(l, UILanguage::isChinese())) return e->description;
    return std::nullopt;
}

std::vector<std::string> relaunchArguments() {
    std::vector<std::string> args;
    if (auto self = b::ProcessInfo::of(static_cast<int32_t>(getpid())); self && self->argv.size() > 1)
        args.assign(self->argv.begin() + 1, self->argv.end());
    return args;
}

std::map<std::string, std::string> relaunchEnvironment() {
    std::map<std::string, std::string> env;
    for (auto& [k, v] : b::Env::all())
        if (k.rfind("MIRRAVEL_", 0) == 0) env[k] = v;
    return env;
}

const std::vector<QuarantineRecord>& quarantineRemovals() { return quarantineLog(); }

namespace testing {
void setQuitWait(double seconds) { quitWait = seconds; }
void setStubborn(std::function<bool(const ak::RunningApplication&)> s) { stubborn = std::move(s); }
void reset() {
    quitWait = 15;
    stubborn = nullptr;
    quarantineLog().clear();
}
}  // namespace testing

}  // namespace mv::Installer
