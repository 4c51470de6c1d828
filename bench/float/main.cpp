// bench/float: the float itself, open over 500 sessions, while a person types into its command line.
//   cmake --build --preset dev --target float && taskset -c 2,3 build/bench/float [--sessions N] [--rounds N]
// The float panel is the application's own: its window under the mark, its content fitted and refitted to the
// window, and the capture model that keeps the draft on disk. Every keystroke goes through the window's key
// route as the person's keys do (typed letters, delete, the arrows over the hits, Tab into the wait picker and
// out, Escape), and is timed on the main thread from the key-down until the main queue is empty again: the
// draft changes and is queued for its file, the local sessions are matched, the content is resolved and laid
// out, and the window is refitted. The recall request to the sync service starts only after a pause in the
// typing and runs off the main thread, so it is not counted; the draft's file is written off the main thread.
// Prints, for each kind of keystroke and for all of them, the median and the slowest in milliseconds; the
// target is under 8 ms for every keystroke.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Shell/FrontierPanel.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Env.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

namespace {

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

std::vector<mv::FrontierSession> benchFloatSessions(int n, double nowMs) {
    const char* agents[] = {"codex", "claude-code", "cursor"};
    const char* states[] = {"running", "waiting", "stopped", "ended"};
    const char* work[] = {"refactor the parser", "fix the login redirect", "write the release notes", "tune the cache"};
    std::vector<mv::FrontierSession> out;
    for (int i = 0; i < n; ++i) {
        mv::FrontierSession s;
        s.id = std::string(agents[i % 3]) + ":s" + std::to_string(i);
        s.agent = agents[i % 3];
        s.state = states[i % 4];
        s.title = "Session " + std::to_string(i) + " " + work[i % 4];
        s.currentStep = "step " + std::to_string(i) + " of " + work[(i + 1) % 4];
        s.lastActiveMs = nowMs - i * 1000.0;
        s.since = nowMs - i * 2000.0;
        s.surface = i % 3 ? "cli" : "desktop";   // Codex's desktop sessions take messages
        s.nativeId = "s" + std::to_string(i);
        s.cwd = "/work/project-" + std::to_string(i % 37);
        out.push_back(std::move(s));
    }
    return out;
}

double benchFloatPercentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    size_t at = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[at];
}

}  // namespace

int main(int argc, char** argv) {
    int count = 500, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--sessions") count = std::atoi(argv[i + 1]);
        else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    }
    // A private tree for the defaults, the support folder (the draft file) and the home.
    auto tree = std::filesystem::temp_directory_path() / ("bench-float-" + std::to_string(::getpid()));
    for (const char* d : {"support/run", "defaults", "home"}) std::filesystem::create_directories(tree / d);
    platform::base::Env::Override supportDir("MIRRAVEL_SUPPORT_DIR", (tree / "support").string());
    platform::base::Env::Override defaultsDir("MIRRAVEL_DEFAULTS_DIR", (tree / "defaults").string());
    platform::base::Env::Override home("HOME", (tree / "home").string());

    // The float's own clock stands still: no timer fires, so the recall child never starts.
    platform::loop::ManualClock clock(1.7e9);
    int result = 0;
    {
        t::Stage stage;
        t::setScreens({ak::Screen::make({0, 0, 1440, 900})});
        t::addApplication("com.example.editor", "Editor", 4242);
        t::activateApplication("com.example.editor");
        mv::FrontierPanel panel;
        double nowMs = clock.now() * 1000;
        panel.model.snapshot.set(mv::FrontierSnapshot{nowMs, benchFloatSessions(count, nowMs)});
        panel.model.now.set(clock.now());

        auto opened = std::chrono::steady_clock::now();
        panel.anchor = [] { return std::optional<ak::Rect>(ak::Rect{700, 875, 24, 22}); };
        panel.start([](const std::string&) {});
        panel.focusLine(false);
        platform::loop::RunLoop::main().drain();
        double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
        if (!panel.window->isKeyWindow()) {
            std::fprintf(stderr, "float: the float did not take the keyboard\n");
            return 1;
        }

        std::map<std::string, std::vector<double>> kinds;
        std::vector<double> all;
        double refits = 0;
        int typedKeys = 0;
        auto timed = [&](const std::string& kind, const std::function<bool()>& key) {
            ak::Rect before = panel.window->frame();
            auto t0 = std::chrono::steady_clock::now();
            bool ok = key();
            platform::loop::RunLoop::main().drain();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!ok) {
                std::fprintf(stderr, "float: a %s keystroke was refused\n", kind.c_str());
                result = 1;
            }
            ak::Rect after = panel.window->frame();
            if (after.height != before.height) ++refits;
            kinds[kind].push_back(ms);
            all.push_back(ms);
        };
        auto& window = *panel.window;
        const std::string word = "Login";
        for (int r = 0; r < rounds; ++r) {
            // Letters: the first swaps the float's lists for the hits, the later ones change the hits.
            for (size_t k = 0; k < word.size(); ++k) {
                std::string letter = word.substr(k, 1);
                timed(k == 0 ? "first letter" : "later letter", [&] { return t::typeText(window, letter); });
                ++typedKeys;
            }
            timed("space", [&] { return t::typeText(window, " "); });
            timed("delete", [&] { return t::pressKey(window, "delete"); });
            // The arrows over the hits and back to the line.
            for (int k = 0; k < 3; ++k) timed("down arrow", [&] { return t::pressKey(window, "down"); });
            for (int k = 0; k < 3; ++k) timed("up arrow", [&] { return t::pressKey(window, "up"); });
            // Deleting back letter by letter; the last deletion brings the float's lists back.
            for (size_t k = word.size(); k > 0; --k) timed(k == 1 ? "delete to empty" : "delete", [&] { return t::pressKey(window, "delete"); });
            // A message for a running session: Tab into the wait picker, a step on and back, Escape out of it.
            for (char ch : std::string("later")) timed("later letter", [&] { return t::typeText(window, std::string(1, ch)); });
            timed("tab", [&] { return t::pressKey(window, "tab"); });
            timed("tab", [&] { return t::pressKey(window, "tab"); });
            timed("shift-tab", [&] { return t::pressKey(window, "tab", ak::ModifierFlags::shift); });
            bool waiting = panel.bar().waitTarget.get().has_value();
            timed("escape", [&] { return t::pressKey(window, "escape"); });
            if (!waiting || !panel.isVisible()) {
                std::fprintf(stderr, "float: Tab did not open the wait picker, or Escape closed the float\n");
                return 1;
            }
            for (int k = 0; k < 5; ++k) timed(k == 4 ? "delete to empty" : "delete", [&] { return t::pressKey(window, "delete"); });
            if (!panel.bar().capture.draft.get().text.empty()) {
                std::fprintf(stderr, "float: the line kept \"%s\"\n", panel.bar().capture.draft.get().text.c_str());
                return 1;
            }
        }
        mv::VondCaptureModel::flushDraftWrites();
        std::printf("float: the float panel over %d sessions, %d rounds, %zu keystrokes through its key route "
                    "(%d letters), %.0f refits of its window\n",
                    count, rounds, all.size(), typedKeys, refits);
        std::printf("open and take the keyboard  %8.2f ms\n", openMs);
        for (const auto& [kind, v] : kinds)
            std::printf("%-16s median %6.2f ms   slowest %6.2f ms   (%zu)\n", kind.c_str(), benchFloatPercentile(v, 0.5),
                        benchFloatPercentile(v, 1.0), v.size());
        std::printf("every keystroke  median %6.2f ms   p90 %6.2f ms   slowest %6.2f ms   (target < 8 ms)\n",
                    benchFloatPercentile(all, 0.5), benchFloatPercentile(all, 0.9), benchFloatPercentile(all, 1.0));
        panel.stop();
    }
    std::filesystem::remove_all(tree);
    return result;
}
