// Process entry: fixes the language of the process, creates the application and its delegate, runs the loop.
#include <csignal>
#include <cstdio>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Shell/LiveScreen.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Memory.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Signals.hpp"

namespace {

platform::appkit::Application* g_app = nullptr;
mv::AppDelegate* g_delegate = nullptr;

void usage(std::FILE* to) {
    std::fputs(
        "Usage: mirravel-vond [--snapshot FILE] [--live-screen FILE]\n"
        "  Runs the menu-bar application on the stand-in desktop (no display is needed).\n"
        "  --snapshot FILE     writes a PNG of the menu bar with the status item and its menu open, then quits.\n"
        "                      The file is replaced whole (never a FIFO, folder or link), and a sync service\n"
        "                      this run started is ended.\n"
        "  --live-screen FILE  keeps a PNG of the stand-in screen, redrawn at most once a second after a change.\n"
        "  SIGINT or SIGTERM quits, within 5 s whatever the application is doing.\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    // A menu-bar application runs for days: large blocks it is done with go back to the system.
    platform::base::Memory::returnLargeBlocks();
    // Before anything reads the language.
    mv::MvLanguage::setResolver([] { return mv::UILanguage::isChinese() ? mv::MvLanguage::zh : mv::MvLanguage::en; });

    std::optional<std::string> snapshot, live;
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
        if (names("--live-screen")) {
            if (!value(live, "--live-screen")) {
                std::fputs("mirravel-vond: --live-screen needs a file name\n", stderr);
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

    int status = 0;
    std::unique_ptr<mv::LiveScreen> screen;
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
        if (live) {
            screen = std::make_unique<mv::LiveScreen>(*live);
            // What the companion's card shows changes inside its window.
            g_delegate->model.objectWillChange.sink([s = screen.get()] { s->markChanged(); }).forget();
        }
        std::puts("Mirravel Vond is running on the stand-in desktop. Ctrl-C or SIGTERM quits.");
        std::fflush(stdout);
    }
    g_app->run();
    // Settings still on their way to their files are written before the process ends.
    platform::base::Defaults::synchronizeAll();
    return status;
}
