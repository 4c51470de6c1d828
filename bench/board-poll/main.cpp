// bench/board-poll: one poll of the board file on the main thread, as the board model runs it every second.
//   build/bench/board-poll [--tasks N] [--runs N]
// Writes a board snapshot of about 2 MB (5,000 tasks by default) into a private support folder and times
//   changed    a poll after the file was rewritten with other bytes: read, decode, publish
//   unchanged  a poll of the same file, as the timer runs it between changes
//   same bytes a poll of a file written again with the very same bytes (read and compared, not decoded)
// and prints the median, the 90th percentile and the slowest run of each, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"

namespace {

namespace pb = platform::base;
using pb::Json;

// A task of about 400 bytes, as the service writes a busy one.
Json benchTask(int i, int round) {
    return {{"ask_id", "ask-" + std::to_string(i)},
            {"title", "Task " + std::to_string(i) + " of round " + std::to_string(round)},
            {"origin", "human"},
            {"area", {{"area_id", "area-" + std::to_string(i % 7)}, {"name", "Area"}}},
            {"turn", i % 3 ? "agents" : "you"},
            {"turn_since", "2026-12-15T08:00:00.250Z"},
            {"group", i % 3 ? "agents" : "you"},
            {"alerts", Json::array()},
            {"changed_at", "2026-12-15T09:00:00Z"},
            {"subtasks", {{"done", i % 4}, {"total", 4}}},
            {"needs_you", Json::array()},
            {"who", Json::array({Json{{"session", {{"mirror_key", "claude:s" + std::to_string(i)}, {"host", "claude"},
                                                   {"verified", true}}},
                                      {"running", true},
                                      {"doing", "Editing"},
                                      {"child", false}}})},
            {"quiet", false},
            {"followed_by", Json::array()},
            {"ideas", {{"open", 0}, {"findings", 0}}}};
}

std::string benchSnapshot(int tasks, int round) {
    Json list = Json::array();
    for (int i = 0; i < tasks; ++i) list.push_back(benchTask(i, round));
    Json s = {{"version", 1},
              {"at", 1797292800000.0 + round},
              {"status", "ok"},
              {"asks", {{"asks", std::move(list)}, {"findings", Json::array()},
                        {"counts", {{"all", tasks}, {"areas", Json::object()}, {"other", 0}}}}},
              {"account_revision", "rev-1"},
              {"needs_you", {{"total", 0}, {"by_ask", Json::array()}, {"requests", Json::array()}}}};
    return pb::dump(s);
}

// Waits for the file's stamp to count as settled (50 ms), spinning: a sleeping benchmark lets the machine idle its
// processor, and the first work after it then runs slow, which a running application does not see.
void benchSettle() {
    if (std::getenv("BENCH_NO_SETTLE")) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < until) {
    }
}

double benchMs(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void benchReport(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("board-poll: %-10s median %8.3f ms   p90 %8.3f ms   max %8.3f ms   (%zu runs)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

}  // namespace

// The first polls grow the heap and the parser's buffers; the figures are of the polls after them.
constexpr int kWarmUp = 5;

int main(int argc, char** argv) {
    int tasks = 5000, runs = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--tasks") tasks = std::atoi(argv[i + 1]);
        else if (a == "--runs") runs = std::atoi(argv[i + 1]);
    }
    const std::string root = (std::filesystem::temp_directory_path() / ("mv-board-poll-" + std::to_string(::getpid()))).string();
    pb::makeDirs(root + "/support/run");
    pb::makeDirs(root + "/defaults");
    ::setenv("MIRRAVEL_SUPPORT_DIR", (root + "/support").c_str(), 1);
    ::setenv("MIRRAVEL_DEFAULTS_DIR", (root + "/defaults").c_str(), 1);
    const std::string file = mv::KernelPaths::runDir() + "/asks.json";

    std::vector<std::string> texts;
    for (int r = 0; r < 2; ++r) texts.push_back(benchSnapshot(tasks, r));
    std::printf("board-poll: %d tasks, %.2f MB\n", tasks, texts[0].size() / 1048576.0);

    pb::Defaults defaults("app.mirravel.board-poll");
    mv::VondAsksModel model(defaults);
    std::vector<double> changed, unchanged, same;
    for (int r = 0; r < runs + kWarmUp; ++r) {
        const std::string& text = texts[r % 2];
        pb::writeAtomic(file, text);
        benchSettle();   // the file settles, as between polls
        auto t0 = std::chrono::steady_clock::now();
        model.poll();
        auto t1 = std::chrono::steady_clock::now();
        if (r == 0) std::printf("board-poll: the first poll (memory not yet grown) %.3f ms\n", benchMs(t0, t1));
        if (r >= kWarmUp) changed.push_back(benchMs(t0, t1));
        if (!model.snapshot.get() || model.loadError.get()) {
            std::fprintf(stderr, "board-poll: the board did not decode\n");
            return 1;
        }
        for (int k = 0; k < 25; ++k) {
            auto u0 = std::chrono::steady_clock::now();
            model.poll();
            if (r >= kWarmUp) unchanged.push_back(benchMs(u0, std::chrono::steady_clock::now()));
        }
        pb::writeAtomic(file, text);   // the same bytes once more
        benchSettle();
        auto s0 = std::chrono::steady_clock::now();
        model.poll();
        if (r >= kWarmUp) same.push_back(benchMs(s0, std::chrono::steady_clock::now()));
    }
    // Where a changed poll spends its time.
    std::vector<double> read, parse, decode, release;
    pb::JsonDocument doc;
    std::shared_ptr<const mv::VondAsksSnapshot> held;
    for (int r = 0; r < runs + kWarmUp; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        auto bytes = pb::readFile(file);
        auto t1 = std::chrono::steady_clock::now();
        doc.parse(*bytes);
        auto t2 = std::chrono::steady_clock::now();
        auto next = std::make_shared<const mv::VondAsksSnapshot>(std::move(*mv::VondAsksSnapshot::decode(doc.root())));
        auto t3 = std::chrono::steady_clock::now();
        held = std::move(next);   // the earlier one goes
        auto t4 = std::chrono::steady_clock::now();
        if (r < kWarmUp) continue;
        read.push_back(benchMs(t0, t1));
        parse.push_back(benchMs(t1, t2));
        decode.push_back(benchMs(t2, t3));
        release.push_back(benchMs(t3, t4));
    }
    benchReport("changed", changed);
    benchReport("unchanged", unchanged);
    benchReport("same bytes", same);
    benchReport("  read", read);
    benchReport("  parse", parse);
    benchReport("  decode", decode);
    benchReport("  release", release);
    std::printf("board-poll: targets: changed under 15 ms, unchanged under 0.2 ms\n");
    defaults.removeAll();
    pb::removeTree(root);
    return 0;
}
