// bench/outside, questions: 1,000 questions without a session placed on the screen, as the question panels'
// pass does when the sync service's questions file holds them.
//   cmake --build --preset dev --target outside-questions && taskset -c 0,1 build/bench/outside-questions [--questions N] [--rounds N]
//     [--details BYTES]
// Each round starts from no panels: the store reads the file, then one placing pass is timed on the main thread
// (the lanes, their windows, their content laid out and placed beside the agent's window). Prints the median and
// the slowest round, the panels made and the peak resident memory; the target is under 100 ms. The first round
// also loads the fonts and grows the heap, whatever the number of questions, and is shown apart. Then, with the
// panels placed, the tick: the pass the 0.25 s timer runs with nothing changed (50 of them, median and slowest).
// --details gives every question a details text of that many bytes (0 by default), the size a tick must not copy.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/QuestionPanel.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"

namespace {

using platform::base::Json;

Json benchOutsideQuestions(int n, size_t details) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string id = "q" + std::to_string(i);
        list.push_back(Json{{"id", id}, {"agent", "claude"}, {"question", "Which one, " + id + "?"},
                            {"options", Json::array({Json{{"id", "a"}, {"label", "A"}}, Json{{"id", "b"}, {"label", "B"}}})},
                            {"text", true}, {"decline", true}, {"needed", "now"}, {"at", 1.0 + i}});
        if (details) list.back()["details"] = std::string(details, 'd');
    }
    return Json{{"questions", list}};
}

double benchOutsideAt(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// Polls, then lets a list large enough to be decoded off the main thread come back.
void benchOutsideRead(mv::QuestionModel& store, platform::loop::ManualClock& clock) {
    store.poll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (store.decoding() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        clock.advance(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int count = 1000, rounds = 15;
    size_t details = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--questions") count = std::atoi(argv[i + 1]);
        else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (a == "--details") details = static_cast<size_t>(std::atoll(argv[i + 1]));
    }
    auto support = std::filesystem::temp_directory_path() / ("bench-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(support / "run");
    platform::base::Env::Override supportDir("MIRRAVEL_SUPPORT_DIR", support.string());

    namespace ak = platform::appkit;
    namespace desk = platform::desktop;
    ak::testing::Stage stage;
    platform::loop::ManualClock clock(1.7e9);   // no timer fires: only the timed pass runs
    ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900})});
    desk::Desktop::setShared(desk::localDesktop(Json{
        {"apps", Json::array({Json{{"pid", 7}, {"bundleId", "com.anthropic.claudefordesktop"}}})},
        {"windows", Json::array({Json{{"number", 70}, {"pid", 7}, {"layer", 0}, {"title", "Claude"},
                                      {"bounds", {{"x", 100}, {"y", 100}, {"width", 600}, {"height", 500}}},
                                      {"onScreen", true}}})}}));
    platform::base::writeAtomic(mv::QuestionModel::questionsPath(), platform::base::dump(benchOutsideQuestions(count, details)));

    std::vector<double> passes;
    double first = 0;   // the first round also loads the fonts and grows the heap: said apart
    size_t panels = 0;
    for (int r = 0; r <= rounds; ++r) {
        mv::AgentWindow::elsewhere().clear();
        mv::QuestionModel store;
        benchOutsideRead(store, clock);
        mv::QuestionPanel set(store);
        auto t0 = std::chrono::steady_clock::now();
        set.update();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (r == 0) first = ms;
        else passes.push_back(ms);
        panels = set.panels.size();
    }
    std::vector<double> ticks;
    {
        mv::AgentWindow::elsewhere().clear();
        mv::QuestionModel store;
        benchOutsideRead(store, clock);
        mv::QuestionPanel set(store);
        set.update();
        for (int i = 0; i < 50; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            set.update();
            ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::printf("outside: %d questions without a session placed, %d rounds: %zu panel(s)\n", count, rounds, panels);
    std::printf("place      median %7.2f ms   slowest %7.2f ms   (target < 100 ms)\n", benchOutsideAt(passes, 0.5),
                benchOutsideAt(passes, 1.0));
    std::printf("first round (fonts loaded, heap grown) %.2f ms\n", first);
    std::printf("tick       median %7.2f ms   slowest %7.2f ms   (%zu-byte details, nothing changed)\n",
                benchOutsideAt(ticks, 0.5), benchOutsideAt(ticks, 1.0), details);
    std::printf("peak resident memory %.1f MB\n", use.ru_maxrss / 1024.0);
    desk::Desktop::setShared(nullptr);
    std::filesystem::remove_all(support);
    return 0;
}
