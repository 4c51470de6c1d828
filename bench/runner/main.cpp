// bench/runner: the operations road on this computer, as the application runs it.
//   build/bench/runner [--runs N] [--polls N] [--starts N]
// In a private support folder it lays out a runs folder of N finished runs (1,000 by default) and one live run
// whose trace a writer thread grows by a line every 50 ms, and times, as CPU time of the polling thread:
//   unchanged  a reader poll while nothing changed (the writer paused)
//   grown      a poll after the live trace grew by one line (bytes read shown)
// Then it starts the inbox runner on a kernel package whose script ends at once, renames tasks into the inbox
// one at a time from another thread, and times the wall time from each rename to the kernel's start (its
// process spawned, as the runner publishes it), with the folder events; the 1 s scan is only the fallback.
// Prints the median and the slowest run of each, in milliseconds. Run it on two cores: taskset -c 0,1.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "main/Operations/InboxRunner.hpp"
#include "main/Operations/RunReader.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/RunLoop.hpp"

namespace {

namespace pb = platform::base;
namespace lp = platform::loop;
using pb::Json;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void report(const char* what, std::vector<double> v, const std::string& extra = "") {
    std::sort(v.begin(), v.end());
    std::printf("%-10s median %8.3f ms   worst %8.3f ms   (%zu runs)%s\n", what, v[v.size() / 2], v.back(), v.size(),
                extra.c_str());
}

std::string traceLine(int i) {
    return pb::dump(Json{{"t", pb::isoUTCMillis(1797292800.0 + i)},
                         {"event", "decision"},
                         {"step", i},
                         {"action", {{"type", "click"}, {"target", "Send"}}},
                         {"observation", "The reply box is open and holds the draft"},
                         {"policy", "vision:model"},
                         {"usage", {{"picks", {{{"p", 0.91}}, {{"p", 0.84}}}}}}}) +
           "\n";
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1000, polls = 200, starts = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--runs") runs = v;
        if (a == "--polls") polls = v;
        if (a == "--starts") starts = v;
    }
    const std::string root = "/tmp/mv-bench-runner-" + pb::Uuid::make();
    const std::string support = root + "/support", package = root + "/tovask", runsDir = package + "/runs";
    pb::makeDirs(support, 0700);
    pb::makeDirs(package + "/src", 0755);
    pb::writeAtomic(package + "/src/cli.mjs", "process.exit(0);\n");
    pb::Env::Override env({{"MIRRAVEL_SUPPORT_DIR", support},
                           {"MIRRAVEL_TK_PKG", package},
                           {"MIRRAVEL_NODE", std::string("/usr/bin/node")},
                           {"MIRRAVEL_DEFAULTS_DIR", root + "/defaults"}});
    mv::KernelPaths::resetForTesting();

    // The runs folder: finished runs with a status file and a trace of a dozen lines each.
    std::string finishedTrace;
    for (int i = 0; i < 12; ++i) finishedTrace += traceLine(i);
    for (int r = 0; r < runs; ++r) {
        std::string dir = runsDir + "/run-" + std::to_string(r);
        pb::makeDirs(dir, 0700);
        pb::writeAtomic(dir + "/status.json", pb::dump(Json{{"kind", "send"},
                                                              {"runnerPid", 1000 + r},
                                                              {"phase_at", pb::isoUTCMillis(1797292800.0)},
                                                              {"heartbeat_at", pb::isoUTCMillis(1797292800.0)},
                                                              {"end", "done"}}));
        pb::writeAtomic(dir + "/trace.jsonl", finishedTrace);
        // Finished runs in a real folder are hours or days old.
        pb::setMTime(dir + "/status.json", 1797292800.0);
        pb::setMTime(dir + "/trace.jsonl", 1797292800.0);
    }
    const std::string live = runsDir + "/live";
    pb::makeDirs(live, 0700);
    pb::writeAtomic(live + "/status.json", pb::dump(Json{{"kind", "send"}, {"phase", "acting"}}));
    pb::writeAtomic(live + "/trace.jsonl", "");

    mv::RunReader reader(runsDir);
    reader.poll(0);   // the first poll reads everything once

    std::atomic<bool> writing{true}, stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        int fd = pb::openAppend(live + "/trace.jsonl", 0600);
        for (int i = 0; !stop; ++i) {
            if (writing) {
                auto line = traceLine(i);
                if (::write(fd, line.data(), line.size()) > 0) ++written;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pb::closeFile(fd);
    });

    std::vector<double> grown, unchanged;
    uint64_t grownBytes = 0;
    for (int i = 0; i < polls; ++i) {
        int seen = written;
        while (written == seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        uint64_t before = reader.runs["live"].offset;
        double t = threadCpuMs();
        reader.poll(0);
        grown.push_back(threadCpuMs() - t);
        grownBytes += reader.runs["live"].offset - before;
    }
    writing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    reader.poll(0);
    for (int i = 0; i < polls; ++i) {
        double t = threadCpuMs();
        reader.poll(0);
        unchanged.push_back(threadCpuMs() - t);
    }
    stop = true;
    writer.join();
    std::printf("runs folder: %d finished runs and one live run\n", runs);
    report("unchanged", unchanged);
    report("grown", grown, "   " + std::to_string(grownBytes / std::max(polls, 1)) + " bytes a poll");

    // Rename to kernel start.
    mv::InboxRunner runner;
    std::vector<double> latency;
    std::atomic<double> renamedAt{0};
    bool spawned = false;
    auto sub = runner.active.sink([&](const std::optional<mv::InboxRunner::Active>& a) {
        if (a && !spawned) {
            latency.push_back(wallMs() - renamedAt);
            spawned = true;
        }
    });
    runner.start();
    lp::RunLoop::main().runUntil([&] { return runner.runtimeKnown(); }, 10);
    const std::string inbox = mv::InboxRunner::inboxDir();
    for (int i = 0; i < starts; ++i) {
        const std::string id = "task-" + std::to_string(i);
        pb::writeAtomic(inbox + "/." + id + ".tmp", R"({"kind":"send","name":"Vond message"})", 0600);
        spawned = false;
        std::thread sender([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            renamedAt = wallMs();
            pb::rename(inbox + "/." + id + ".tmp", inbox + "/" + id + ".json");
        });
        lp::RunLoop::main().runUntil([&] { return pb::exists(inbox + "/" + id + ".done.json"); }, 10);
        sender.join();
    }
    report("start", latency, "   from the rename into inbox/ to the kernel's spawn");
    pb::removeTree(root);
    return 0;
}
