// bench/float: the float open over 500 sessions while a word is typed into its command line letter by letter.
//   cmake --build --preset dev --target float && build/bench/float [--sessions N] [--word TEXT] [--rounds N]
// Each keystroke is timed on the main thread as the float handles it: the draft's text changes, the local
// sessions are matched, and the float's content is resolved and laid out again. The recall request to the sync
// service starts only after a pause in the typing and runs off the main thread, so it is not counted.
// Prints the median, the 90th percentile and the slowest keystroke in milliseconds, and the first letter of the
// word apart from the later ones, then the word is deleted again letter by letter (the last deletion brings the
// float's lists back); the target is under 8 ms for every keystroke.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondSearchList.hpp"
#include "main/Shell/VondFloatView.hpp"
#include "platform/base/Env.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace {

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
        s.surface = i % 3 ? "desktop" : "cli";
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
    std::string word = "parser";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--sessions") count = std::atoi(argv[i + 1]);
        else if (a == "--word") word = argv[i + 1];
        else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    }
    auto support = std::filesystem::temp_directory_path() / ("bench-float-" + std::to_string(::getpid()));
    std::filesystem::create_directories(support / "run");
    platform::base::Env::Override supportDir("MIRRAVEL_SUPPORT_DIR", support.string());

    // The float's own clock stands still: no timer fires, so the recall child never starts.
    platform::loop::ManualClock clock(1.7e9);
    mv::QuestionModel questions;
    mv::LocalSessionsModel sessions;
    mv::VondCaptureModel capture(false);
    mv::VondCommandModel bar(capture, sessions);
    double nowMs = clock.now() * 1000;
    sessions.snapshot.set(mv::FrontierSnapshot{nowMs, benchFloatSessions(count, nowMs)});
    sessions.now.set(clock.now());

    auto opened = std::chrono::steady_clock::now();
    // As the float panel does when it is made.
    mv::VondSearchList::loadFaces();
    platform::ui::Host host(mv::VondFloatView{&mv::VondAsksModel::shared(), &sessions, &bar, &questions,
                                              [](const std::string&) {}, 560});
    host.layout({0, 0});
    double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();

    // The main thread's processor time of each keystroke too: on a busy machine the clock also counts waiting.
    std::vector<double> cpuFirsts, cpuEmpties, cpuKeys;
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    auto timed = [&](const std::string& text) {
        double c0 = cpuNow();
        auto t0 = std::chrono::steady_clock::now();
        bar.setText(text);
        host.layout({0, 0});
        double cpu = cpuNow() - c0;
        cpuKeys.push_back(cpu);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> keys, firsts, laters, backs, empties;
    size_t hits = 0;
    for (int r = 0; r < rounds; ++r) {
        std::string typed;
        for (char c : word) {
            typed += c;
            double ms = timed(typed);
            keys.push_back(ms);
            // The first letter also swaps the float's lists for the hits; the later ones only change the hits.
            (typed.size() == 1 ? firsts : laters).push_back(ms);
            if (typed.size() == 1) cpuFirsts.push_back(cpuKeys.back());
        }
        hits = bar.search.hits.get().size();
        // Deleting back letter by letter; the last deletion brings the float's lists back.
        while (!typed.empty()) {
            typed.pop_back();
            double ms = timed(typed);
            keys.push_back(ms);
            (typed.empty() ? empties : backs).push_back(ms);
            if (typed.empty()) cpuEmpties.push_back(cpuKeys.back());
        }
    }
    std::printf("float: %d sessions, word \"%s\" typed and deleted %d times (%zu keystrokes), %zu local hits at the end\n",
                count, word.c_str(), rounds, keys.size(), hits);
    std::printf("open       %8.2f ms\n", openMs);
    std::printf("keystroke  median %6.2f ms   p90 %6.2f ms   slowest %6.2f ms   (target < 8 ms)\n",
                benchFloatPercentile(keys, 0.5), benchFloatPercentile(keys, 0.9), benchFloatPercentile(keys, 1.0));
    std::printf("first letter median %6.2f ms (slowest %6.2f)   later letters median %6.2f ms (slowest %6.2f)\n",
                benchFloatPercentile(firsts, 0.5), benchFloatPercentile(firsts, 1.0), benchFloatPercentile(laters, 0.5),
                benchFloatPercentile(laters, 1.0));
    std::printf("deleting   median %6.2f ms (slowest %6.2f)   back to empty median %6.2f ms (slowest %6.2f)\n",
                benchFloatPercentile(backs, 0.5), benchFloatPercentile(backs, 1.0), benchFloatPercentile(empties, 0.5),
                benchFloatPercentile(empties, 1.0));
    std::printf("its processor time: keystroke median %6.2f ms (slowest %6.2f)   first letter median %6.2f ms   "
                "back to empty median %6.2f ms\n",
                benchFloatPercentile(cpuKeys, 0.5), benchFloatPercentile(cpuKeys, 1.0), benchFloatPercentile(cpuFirsts, 0.5),
                benchFloatPercentile(cpuEmpties, 0.5));
    std::filesystem::remove_all(support);
    return 0;
}
