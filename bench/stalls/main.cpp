// bench/stalls: the longest turn of the main thread's run loop while an outside peer floods it or stalls.
//   build/bench/stalls [--runs N] [--only TEXT] [--stall SECONDS]
// Each measure is an entry of the table in main(): a name, a target and one run, which answers the longest turn
// (real milliseconds, the loop's wait for work left out) as the run loop itself measured it. Median and worst of
// the runs are printed. Run it on two cores: taskset -c 2,3 build/bench/stalls
//   - the pairing sheet shown in a window that is drawn, while the pairing child prints 100,000 lines (each a new
//     code, so each one changes what the sheet shows), until the sheet has taken the last;
//   - desktopd stopped (SIGSTOP) for --stall seconds (default 40) while the application's main thread reads the
//     grants, the agents' windows and the screen lock as it does, and publishes a window; then going on again, and
//     the run lasting until the window is shown again.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "main/Modes/AwayGuard.hpp"
#include "main/Pairing/PairingModel.hpp"
#include "main/Pairing/PairingSheet.hpp"
#include "main/Questions/AgentWindow.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

namespace {

namespace pb = platform::base;
namespace ak = platform::appkit;
namespace lp = platform::loop;
namespace dk = platform::desktop;
using pb::Json;
using Steady = std::chrono::steady_clock;

struct StallMeasure {
    std::string name;
    double targetMs;
    std::function<double(int run)> run;   // one run: the longest turn, milliseconds (negative: it failed)
};

double stallSeconds = 40;

// Turns of the main run loop until `done` or `seconds` pass: the longest one, milliseconds.
double longestTurnUntil(const std::function<bool()>& done, double seconds) {
    auto& loop = lp::RunLoop::main();
    loop.resetLongestTurn();
    const auto until = Steady::now() + std::chrono::duration<double>(seconds);
    while (!done() && Steady::now() < until) loop.runOnce(0.01);
    return loop.longestTurn() * 1000;
}

std::string stallsTemp() {
    char tmpl[] = "/tmp/mv-bench-stalls-XXXXXX";
    if (!::mkdtemp(tmpl)) return {};
    return tmpl;
}

// A window of the application showing `root`, drawn by the window server at every change.
std::unique_ptr<ak::Window> shownWindow(platform::ui::View root, const std::string& title) {
    auto w = std::make_unique<ak::Window>(ak::Rect{100, 100, 480, 640}, ak::styleMask::titled);
    w->title = title;
    w->setContentView(std::make_shared<ak::HostingView>(std::move(root), ak::Rect{0, 0, 480, 640}));
    w->orderFront();
    return w;
}

// The pairing child: one code, then 100,000 more, each a line of its own, and then it waits.
double pairingFlood(int) {
    const std::string dir = stallsTemp();
    pb::makeDirs(dir + "/pkg");
    pb::makeDirs(dir + "/ferrant/src");
    pb::writeAtomic(dir + "/ferrant/src/cli.mjs", R"(
const lines = [];
for (let i = 0; i <= 100000; i++) lines.push(JSON.stringify({ qr: 'MVPAIR-' + i + '-' + 'x'.repeat(40), expiresAt: Date.now() + 600000 }));
process.stdout.write(lines.join('\n') + '\n');
setInterval(() => {}, 1000);
)");
    ::setenv("MIRRAVEL_TK_DIR", (dir + "/pkg").c_str(), 1);
    ::setenv("MIRRAVEL_NODE", "/usr/bin/node", 1);
    double longest = -1;
    {
        mv::PairingModel model;
        auto window = shownWindow(mv::PairingSheet{&model, {}, {}}, "Pairing");
        ak::WindowServer::shared().start();
        longestTurnUntil([] { return false; }, 0.5);   // the sheet's first drawing is not the flood's
        model.start();
        longest = longestTurnUntil([&] { return model.linesRead() >= 100001; }, 600);
        if (model.linesRead() < 100001) {
            std::fprintf(stderr, "stalls: the sheet took %zu lines of 100,001\n", model.linesRead());
            longest = -1;
        }
        std::fprintf(stderr, "stalls: %d drawings\n", ak::WindowServer::shared().drawings());
        model.stop();
        window->orderOut();
        ak::WindowServer::shared().stop();
    }
    pb::removeTree(dir);
    return longest;
}

// desktopd stopped for a while under an application that reads it on its main thread.
double desktopStall(int) {
    Json world = {{"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}},
                                                {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 1440}, {"height", 875}}},
                                                {"scale", 1}}})},
                  {"apps", Json::array({Json{{"pid", 7}, {"bundleId", "com.anthropic.claudefordesktop"}}})},
                  {"windows", Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                                                {"bounds", {{"x", 100}, {"y", 100}, {"width", 600}, {"height", 500}}}}})}};
    testing_desktop::DesktopWorld desktop(world);
    ::setenv("MIRRAVEL_DESKTOP", desktop.socket().c_str(), 1);
    dk::Desktop::setMainThreadWait(dk::Desktop::kApplicationMainThreadWait);
    dk::Desktop::setShared(dk::connectDesktop(desktop.socket()));
    double longest = -1;
    {
        ak::WindowServer::shared().start();
        pb::Defaults defaults("bench.stalls." + std::to_string(::getpid()));
        mv::PermissionsModel perms(defaults);
        auto window = shownWindow(platform::ui::Text("Kept"), "Kept");
        mv::QuestionModel::Question q;
        q.id = "q";
        q.agent = "claude";
        q.session = "s1";
        // What the application does on its own timers: the panels' finds, the grant rows, the away guard's lock.
        int finds = 0;
        auto panels = lp::Timer::repeating(0.25, lp::TimerModes::common, [&] {
            mv::AgentWindow::Pass pass;
            (void)mv::AgentWindow::find(q);
            ++finds;
        });
        auto grants = lp::Timer::repeating(0.5, lp::TimerModes::common, [&] { perms.refresh(false); });
        auto lock = lp::Timer::repeating(1.0, lp::TimerModes::common, [] { (void)mv::AwayGuard::sessionLocked(); });
        auto& server = ak::WindowServer::shared();
        int moves = 0;
        auto mover = lp::Timer::repeating(0.1, lp::TimerModes::common, [&] { window->setFrameOrigin({100.0 + (++moves % 50), 100}); });
        longestTurnUntil([&] { return server.numberOf(*window).has_value() && finds > 4; }, 20);
        ::kill(desktop.pid(), SIGSTOP);
        longest = longestTurnUntil([] { return false; }, stallSeconds);
        const bool unknown = perms.grantsUnknown.peek();
        ::kill(desktop.pid(), SIGCONT);
        longest = std::max(longest, longestTurnUntil([&] { return !server.desktopLost() && !perms.grantsUnknown.peek() && server.numberOf(*window); }, 60));
        std::fprintf(stderr, "stalls: grants unknown during the stall: %s; after it: %s; window shown again: %s\n", unknown ? "yes" : "no",
                     perms.grantsUnknown.peek() ? "unknown" : "read", !server.desktopLost() && server.numberOf(*window) ? "yes" : "no");
        panels.invalidate();
        grants.invalidate();
        lock.invalidate();
        mover.invalidate();
        window->orderOut();
        server.stop();
    }
    dk::Desktop::setShared(nullptr);
    dk::Desktop::setMainThreadWait(0);
    ::unsetenv("MIRRAVEL_DESKTOP");
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--stall" && i + 1 < argc) stallSeconds = std::max(1.0, std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: stalls [--runs N] [--only TEXT] [--stall SECONDS]\n");
            return 2;
        }
    }
    ak::Application::shared();
    const std::vector<StallMeasure> measures = {
        {"pairing sheet shown, its child prints 100,000 lines", 50, pairingFlood},
        {"desktopd stopped " + std::to_string(int(stallSeconds)) + " s under the application", 50, desktopStall},
    };
    int failed = 0;
    for (const auto& m : measures) {
        if (!only.empty() && m.name.find(only) == std::string::npos) continue;
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            const double t = m.run(r);
            if (t < 0) {
                ++failed;
                std::printf("stalls: %s: run %d failed\n", m.name.c_str(), r + 1);
                continue;
            }
            ms.push_back(t);
            std::printf("stalls: %s: run %d: longest turn %.1f ms\n", m.name.c_str(), r + 1, t);
            std::fflush(stdout);
        }
        if (ms.empty()) continue;
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2], worst = ms.back();
        std::printf("stalls: %s: longest turn median %.1f ms, worst %.1f ms of %zu runs (target under %.0f ms)%s\n", m.name.c_str(),
                    median, worst, ms.size(), m.targetMs, worst < m.targetMs ? "" : "  OVER");
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
