// How long a new question takes from the sync service's rename of run/questions.json to its panel being
// ordered front, split into the wait for the store's poll and the application's own work (read, decode,
// order, lay out and place). 50 open questions across 10 sessions, each session's terminal window in the
// stand-in desktop's world.
//   question-latency [--rounds N]        (default 40; half timed by hand, half through the panels' own timer)
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "main/Questions/AgentWindow.hpp"
#include "main/Questions/QuestionPanel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/RunLoop.hpp"

namespace {

using platform::base::Json;
namespace ak = platform::appkit;
namespace files = platform::base;
using Steady = std::chrono::steady_clock;

constexpr int kLanes = 10;
constexpr int kOpen = 50;

Json latencyWorld() {
    Json windows = Json::array();
    for (int i = 0; i < kLanes; ++i)
        windows.push_back(Json{{"number", 100 + i}, {"pid", 501}, {"layer", 0},
                               {"title", "~/src/proj-" + std::to_string(i) + " — claude — 120×40"},
                               {"bounds", {{"x", 20 + 40 * i}, {"y", 40 + 30 * i}, {"width", 800}, {"height", 560}}},
                               {"onScreen", true}});
    return Json{{"apps", Json::array({Json{{"pid", 501}, {"bundleId", "com.apple.Terminal"}, {"name", "Terminal"}}})},
                {"windows", windows}, {"front", 501}};
}

Json latencyQuestion(const std::string& id, int lane, const std::string& session) {
    Json options = Json::array();
    for (int o = 0; o < 4; ++o)
        options.push_back(Json{{"id", "o" + std::to_string(o)},
                               {"label", o == 2 ? "Keep the old flow (Recommended)" : "Option " + std::to_string(o)}});
    return Json{{"id", id}, {"agent", "claude"}, {"session", session}, {"surface", "cli"},
                {"cwd", "/src/proj-" + std::to_string(lane)},
                {"question", "Which way should the change to the checkout go, " + id + "?"},
                {"details", "The old flow keeps the saved cards; the new one asks again."},
                {"options", options}, {"text", true}, {"decline", true}, {"needed", lane % 3 ? "now" : "later"},
                {"at", 1.0}};
}

// Five questions in each of the ten sessions. In round `round` the questions of one window come from a new
// session, whose panel does not exist yet: the list stays 50 long and the new lane's panel has to be made.
std::string latencyList(int round) {
    Json qs = Json::array();
    const int fresh = round < 0 ? -1 : round % kLanes;
    for (int i = 0; i < kOpen; ++i) {
        const int lane = i % kLanes;
        const bool isNew = lane == fresh;
        std::string session = "s" + std::to_string(lane) + (isNew ? "-r" + std::to_string(round) : "");
        std::string id = (isNew ? "r" + std::to_string(round) + "-" : std::string()) + "q" + std::to_string(i);
        qs.push_back(latencyQuestion(id, lane, session));
    }
    return files::dump(Json{{"questions", qs}});
}
std::string latencyKey(int round) {
    return "claude:s" + std::to_string(round % kLanes) + "-r" + std::to_string(round);
}

// Written beside, then renamed into place, as the service does; returns the moment of the rename.
Steady::time_point latencyPublish(const std::string& bytes) {
    const std::string path = mv::QuestionModel::questionsPath();
    const std::string temp = path + ".tmp";
    files::writeAtomic(temp, bytes);
    auto at = Steady::now();
    std::rename(temp.c_str(), path.c_str());
    return at;
}

bool latencyFront(mv::QuestionPanel& panels, const std::string& key) {
    auto it = panels.panels.find(key);
    return it != panels.panels.end() && it->second->window->isVisible();
}

double latencyMs(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// The main thread's own processor time: on a loaded machine the wall clock also counts other programs' turns.
double latencyCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void latencyReport(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    std::printf("question-latency: %-34s median %8.2f ms   mean %8.2f ms   p90 %8.2f ms   max %8.2f ms\n", what,
                v[v.size() / 2], mean, v[std::min(v.size() - 1, v.size() * 9 / 10)], v.back());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 40;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::max(2, std::atoi(argv[++i]));

    char dir[] = "/tmp/mv-question-latency.XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    ::setenv("MIRRAVEL_SUPPORT_DIR", dir, 1);
    ::setenv("HOME", dir, 1);
    files::makeDirs(mv::KernelPaths::runDir());

    ak::testing::Stage stage;
    ak::testing::setScreens({ak::Screen::make({0, 0, 1512, 982}, 33)});
    platform::desktop::Desktop::setShared(platform::desktop::localDesktop(latencyWorld()));

    std::vector<double> own, ownCpu, decode, place, waited, total;
    {
        mv::QuestionModel store;
        mv::QuestionPanel panels(store);
        // The standing questions, placed once.
        latencyPublish(latencyList(-1));
        store.poll();
        panels.update();
        std::printf("question-latency: %zu open questions, %zu panels\n", store.open->size(), panels.panels.size());

        // The application's own work, timed by hand: the poll that finds the new list, and the pass that
        // lays out, places and orders front the panel of the question's session.
        for (int r = 0; r < rounds / 2; ++r) {
            latencyPublish(latencyList(r));
            const double c0 = latencyCpuMs();
            auto t0 = Steady::now();
            store.poll();
            auto t1 = Steady::now();
            panels.update();
            auto t2 = Steady::now();
            ownCpu.push_back(latencyCpuMs() - c0);
            if (store.open->size() != kOpen || !latencyFront(panels, latencyKey(r)))
                std::printf("question-latency: round %d did not open its panel\n", r);
            decode.push_back(latencyMs(t1 - t0));
            place.push_back(latencyMs(t2 - t1));
            own.push_back(latencyMs(t2 - t0));
            latencyPublish(latencyList(-1));
            store.poll();
            panels.update();
        }
    }
    {
        // The whole road on the panels' own timer: a new session's question, renamed in at any moment of the
        // timer's second, until its panel is on screen.
        mv::QuestionModel store;
        mv::QuestionPanel panels(store);
        latencyPublish(latencyList(-1));
        panels.start();
        auto& loop = platform::loop::RunLoop::main();
        for (int r = 0; r < rounds / 2; ++r) {
            // Off the timer's beat: each rename lands at another point of the second.
            loop.runUntil([] { return false; }, 0.137 * (r % 7) + 0.05);
            const std::string key = latencyKey(r);
            auto at = latencyPublish(latencyList(r));
            if (!loop.runUntil([&] { return latencyFront(panels, key); }, 5)) {
                std::printf("question-latency: the panel of %s did not open\n", key.c_str());
                continue;
            }
            total.push_back(latencyMs(Steady::now() - at));
            latencyPublish(latencyList(-1));
            loop.runUntil([&] { return !panels.panels.count(key); }, 5);
        }
    }
    platform::desktop::Desktop::setShared(nullptr);
    files::removeTree(dir);

    double ownMedian = own.empty() ? 0 : [&] { auto v = own; std::sort(v.begin(), v.end()); return v[v.size() / 2]; }();
    for (double t : total) waited.push_back(std::max(0.0, t - ownMedian));
    latencyReport("own work (poll + update pass)", own);
    latencyReport("  its processor time", ownCpu);
    latencyReport("  of it read, decode and order", decode);
    latencyReport("  of it layout and placement", place);
    if (!total.empty()) {
        latencyReport("rename to panel ordered front", total);
        latencyReport("  of it the wait for the poll", waited);
    }
    std::printf("question-latency: target own work under 20 ms with %d questions across %d lanes: %s\n", kOpen, kLanes,
                ownMedian < 20 ? "met" : "missed");
    return 0;
}
