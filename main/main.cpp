// Process entry: fixes the language of the process, creates the application and its delegate, runs the loop.
#include <csignal>
#include <cstdio>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Memory.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Signals.hpp"

namespace {

platform::appkit::Application* g_app = nullptr;
mv::AppDelegate* g_delegate = nullptr;

void usage(std::FILE* to) {
    std::fputs(
        "Usage: mirravel-vond [--snapshot FILE]\n"
        "  Runs the menu-bar application on the stand-in desktop (MIRRAVEL_DESKTOP, no display is needed): its\n"
        "  windows, panels and status item are windows of that desktop, which draws the screen and brings the\n"
        "  person's clicks and keys.\n"
        "  --snapshot FILE     writes a PNG of the screen as the desktop draws it, with the status item's menu\n"
        "                      open, then quits. The file is replaced whole (never a FIFO, folder or link), and\n"
        "                      a sync service this run started is ended.\n"
        "  SIGINT or SIGTERM quits, within 5 s whatever the application is doing.\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    // A menu-bar application runs for days: large blocks it is done with go back to the system.
    platform::base::Memory::returnLargeBlocks();
    // A desktop that stalls holds the main thread a frame or two at most: that call fails, the next one tries again.
    platform::desktop::Desktop::setMainThreadWait(platform::desktop::Desktop::kApplicationMainThreadWait);
    // Before anything reads the language.
    mv::MvLanguage::setResolver([] { return mv::UILanguage::isChinese() ? mv::MvLanguage::zh : mv::MvLanguage::en; });

    std::optional<std::string> snapshot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::optional<std::string>& into, const std::string& name) {
            if (a == name) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
                into = argv[++i];
                return true;
            }
            if (a.rfind(name + "=", 0) == 0 && a.size() > name.size() + 1) {
                into = a.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        // An option is its word alone or its word and "=": "--snapshotX" is another (unknown) option.
        auto names = [&](const std::string& name) { return a == name || a.rfind(name + "=", 0) == 0; };
        if (names("--snapshot")) {
            if (!value(snapshot, "--snapshot")) {
                std::fputs("mirravel-vond: --snapshot needs a file name\n", stderr);
                usage(stderr);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "mirravel-vond: unknown option %s\n", a.c_str());
        usage(stderr);
        return 2;
    }

    // Opening an application bundle (the move into Applications, a relaunch) starts its program for real; the
    // workspace alone only records it.
    platform::appkit::Workspace::shared().openApplicationHandler = mv::Installer::openNewInstance;

    g_app = &platform::appkit::Application::shared();
    g_delegate = new mv::AppDelegate();   // never released: it lives until the process ends
    g_app->setDelegate(g_delegate);

    auto quit = [] { g_app->terminate(); };
    auto term = platform::loop::SignalSource::watch(SIGTERM, quit);
    auto intr = platform::loop::SignalSource::watch(SIGINT, quit);
    // Whatever the main thread is doing, a quit asked for ends the process within 5 s, its one-shot children
    // with it.
    for (int sig : {SIGTERM, SIGINT})
        platform::loop::SignalSource::endWithin(sig, 4.5, [] { platform::loop::OneShot::killAllNow(); });

    // The application's windows are windows of the desktop from the first one on.
    platform::appkit::WindowServer::shared().start();

    int status = 0;
    if (snapshot) {
        platform::loop::Queue::main().async([&snapshot, &status] {
            namespace t = platform::appkit::testing;
            bool wrote = false;
            // Refused before anything is drawn: a FIFO, a folder, a device or a link is no place for it.
            const auto there = platform::base::lstat(*snapshot);
            const bool refused = there.exists && !there.isRegular;
            if (!refused) {
                t::whenMenuOpens([&](platform::appkit::Menu&) { wrote = g_app->snapshot(*snapshot); });
                if (g_delegate->statusItem) t::clickStatusItem(*g_delegate->statusItem, true);
            }
            // Success only when the picture is there.
            if (!wrote || !platform::base::isRegular(*snapshot)) status = 1;
            std::fprintf(status == 0 ? stdout : stderr, "%s %s%s\n", status == 0 ? "Wrote" : "Could not write",
                         snapshot->c_str(), refused ? ": not a regular file" : "");
            // A picture leaves no sync service behind that this run started.
            g_delegate->daemon.endOwnService();
            g_app->terminate();
        });
    } else {
        std::puts("Mirravel Vond is running on the stand-in desktop. Ctrl-C or SIGTERM quits.");
        std::fflush(stdout);
    }
    g_app->run();
    // Settings still on their way to their files are written before the process ends.
    platform::base::Defaults::synchronizeAll();
    return status;
}
