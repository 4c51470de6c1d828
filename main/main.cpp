// Process entry: fixes the language of the process, creates the application and its delegate, runs the loop.
#include <csignal>
#include <cstdio>
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Signals.hpp"

namespace {

platform::appkit::Application* g_app = nullptr;
mv::AppDelegate* g_delegate = nullptr;

void usage() {
    std::puts(
        "Usage: mirravel-vond [--snapshot FILE]\n"
        "  Runs the menu-bar application on the stand-in desktop (no display is needed): the status item\n"
        "  sits in the stand-in's menu bar, the application menu and the companion panels are built.\n"
        "  --snapshot FILE  writes a PNG of the menu bar with the status item and its menu open, then quits.\n"
        "  SIGINT or SIGTERM quits.");
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything reads the language.
    mv::MvLanguage::setResolver([] { return mv::UILanguage::isChinese() ? mv::MvLanguage::zh : mv::MvLanguage::en; });

    std::string snapshot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--snapshot" && i + 1 < argc) {
            snapshot = argv[++i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a.rfind("--snapshot=", 0) == 0) {
            snapshot = a.substr(11);
        }
    }

    g_app = &platform::appkit::Application::shared();
    g_delegate = new mv::AppDelegate();   // never released: it lives until the process ends
    g_app->setDelegate(g_delegate);

    auto quit = [] { g_app->terminate(); };
    auto term = platform::loop::SignalSource::watch(SIGTERM, quit);
    auto intr = platform::loop::SignalSource::watch(SIGINT, quit);

    int status = 0;
    if (!snapshot.empty()) {
        platform::loop::Queue::main().async([&snapshot, &status] {
            namespace t = platform::appkit::testing;
            t::whenMenuOpens([&snapshot, &status](platform::appkit::Menu&) {
                if (!g_app->snapshot(snapshot)) status = 1;
            });
            if (g_delegate->statusItem) t::clickStatusItem(*g_delegate->statusItem, true);
            std::printf("%s %s\n", status == 0 ? "Wrote" : "Could not write", snapshot.c_str());
            g_app->terminate();
        });
    } else {
        std::puts(
            "Mirravel Vond is running on the stand-in desktop: status item, application menu and companion "
            "panels are in place; the sync service is not started in this build. "
            "Run with --snapshot FILE for a picture. Ctrl-C or SIGTERM quits.");
        std::fflush(stdout);
    }
    g_app->run();
    return status;
}
