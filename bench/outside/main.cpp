// bench/outside: what outside data costs the main thread, measured on the real paths.
//   build/bench/outside [--runs N] [--only TEXT]  the measures below (those whose name holds TEXT), each run N times (default 15)
//   build/bench/outside --stall PID SECONDS  the longest stretch the main thread of PID stayed busy (running or
//                                            waiting for a processor) over SECONDS, sampled every millisecond
// bench/outside/run starts the application as scripts/run does with large outside files in place and runs both.
// A measure is one entry of the table in main(): a name, a target and a function timing one run.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MirravelUI/Question/ApprovalCommandBox.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/PhoneLink.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Settings/OverviewTab.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"

namespace {

namespace pb = platform::base;
namespace ui = platform::ui;
using pb::Json;
using Clock = std::chrono::steady_clock;

double outsideMs(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct OutsideMeasure {
    std::string name;
    double targetMs;
    std::function<void()> prepare;       // once, not timed
    std::function<double(int run)> run;  // one run, its time in milliseconds
};

// ---- The measures

// Runs the main thread's queue until `done`: the longest one turn of it took, milliseconds (a worker's result
// applied there counts, the wait for the worker does not).
double outsideLongestTurnUntil(const std::function<bool()>& done) {
    double longest = 0;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!done() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        auto t = Clock::now();
        platform::loop::RunLoop::main().drain();
        longest = std::max(longest, outsideMs(t, Clock::now()));
    }
    return longest;
}

std::string outsideKeys(int n) {
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += (i ? ",\"" : "\"") + std::string("key-") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

OutsideMeasure parseKeys() {
    auto text = std::make_shared<std::string>();
    return {"parse a 100,000-key object (on a worker)", 100, [text] { *text = outsideKeys(100000); },
            [text](int) {
                auto t0 = Clock::now();
                auto v = pb::parse(*text);
                auto t1 = Clock::now();
                if (!v || v->size() != 100000) std::abort();
                return outsideMs(t0, t1);
            }};
}

// 100,000 keys that all collide under the keyless std::hash (two 8-byte blocks whose differences cancel through
// it, in any of 17 places), and beside them 100,000 ordinary keys of the same length (27 MB each): a keyed
// index parses both alike, where the plain hash would compare every key with every one before it.
std::string outsideBlockKeys(bool colliding) {
    const std::string a = "$J!w\xd7\x86 &", b = "$J\xde\x90rl\xc8\xb4";
    std::string text = "{";
    for (int m = 0; m < 100000; ++m) {
        text += m ? ",\"" : "\"";
        for (int j = 0; j < 17; ++j) {
            if (colliding) text += (m >> j & 1) ? a + b : b + a;
            else text += std::string(16 - 6, 'k') + std::to_string(100000 + m).substr(0, 6);
        }
        if (!colliding) text.replace(text.size() - 16, 16, "k" + std::to_string(1000000000000000LL + m).substr(1));
        text += "\":" + std::to_string(m);
    }
    return text + "}";
}

OutsideMeasure parseBlockKeys(bool colliding) {
    auto text = std::make_shared<std::string>();
    return {colliding ? "parse 100,000 keys chosen to collide (27 MB)" : "parse 100,000 ordinary keys as long (27 MB)",
            100, [text, colliding] { *text = outsideBlockKeys(colliding); },
            [text](int) {
                auto t0 = Clock::now();
                auto v = pb::parse(*text);
                auto t1 = Clock::now();
                if (!v || v->size() != 100000) std::abort();
                return outsideMs(t0, t1);
            }};
}

// The application's own reading of such a file: the mirror state of 100,000 receipts as the question store's poll
// finds it (the 0.94 MB file), timed on the main thread only; the parse itself runs on a worker.
OutsideMeasure pollReceipts() {
    struct State {
        std::unique_ptr<mv::QuestionModel> store;
        std::string text;
    };
    auto st = std::make_shared<State>();
    return {"main thread's share: a new 100,000-key mirror state", 50,
            [st] {
                pb::makeDirs(mv::KernelPaths::runDir());
                Json q = {{"id", "q"}, {"agent", "claude"}, {"session", "s1"}, {"question", "Which one?"},
                          {"options", Json::array({Json{{"id", "a"}, {"label", "A"}}})}, {"text", true},
                          {"decline", true}, {"needed", "now"}, {"at", 1.0}};
                pb::writeAtomic(mv::QuestionModel::questionsPath(), pb::dump(Json{{"questions", Json::array({q})}}));
                pb::makeDirs(pb::dirName(mv::QuestionModel::mirrorStatePath()));
                st->text = "{\"requestFinals\":" + outsideKeys(100000) + "}";
                st->store = std::make_unique<mv::QuestionModel>();
                st->store->poll();
            },
            [st](int run) {
                st->text[st->text.size() - 3] = static_cast<char>('0' + run % 10);   // another file each run
                pb::writeAtomic(mv::QuestionModel::mirrorStatePath(), st->text);
                auto t0 = Clock::now();
                st->store->poll();
                const double polled = outsideMs(t0, Clock::now());
                // The worker's parse comes back before the next file; the poll after it applies the receipts.
                const double back = outsideLongestTurnUntil([&] { return !st->store->decoding(); });
                auto t2 = Clock::now();
                st->store->poll();
                return std::max({polled, back, outsideMs(t2, Clock::now())});
            }};
}

OutsideMeasure layOutMebibyte() {
    auto text = std::make_shared<std::string>();
    return {"lay out 1 MiB of text in one text view", 100,
            [text] {
                while (text->size() < (1u << 20)) *text += "An agent wrote this line of its output, and another. ";
            },
            [text](int run) {
                (*text)[0] = static_cast<char>('A' + run % 26);   // another text each run: nothing measured before
                auto t0 = Clock::now();
                ui::Host h{ui::Text(*text)};
                h.layout({480, 0});
                return outsideMs(t0, Clock::now());
            }};
}

// A command of 16 MB (the most a question file holds) in the approval's scrolling box: its rows are cut once per
// command, and only those near the screen are laid out.
OutsideMeasure layOutCommand() {
    auto command = std::make_shared<std::string>();
    return {"lay out a 16 MB command in the approval box", 100,
            [command] {
                while (command->size() < (16u << 20)) *command += "printf '%s\\n' \"step\" >> /tmp/log; \u202E\n";
            },
            [command](int run) {
                (*command)[0] = static_cast<char>('a' + run % 26);   // another command each run: no rows kept
                auto t0 = Clock::now();
                ui::Host h(ui::view(mv::ApprovalCommandBox{*command, {}}));
                h.layout({360, 0});
                return outsideMs(t0, Clock::now());
            }};
}

// A board of `tasks` tasks, each changed at `stamp`.
std::string outsideBoard(int tasks, int stamp) {
    Json list = Json::array();
    for (int i = 0; i < tasks; ++i)
        list.push_back({{"ask_id", "ask-" + std::to_string(i)},
                        {"title", "Task " + std::to_string(i)},
                        {"origin", "human"},
                        {"turn", "agents"},
                        {"group", "agents"},
                        {"alerts", Json::array()},
                        {"changed_at", "2026-12-16T09:00:" + std::to_string(10 + stamp) + "Z"},
                        {"subtasks", {{"done", 0}, {"total", 1}}},
                        {"needs_you", Json::array()},
                        {"who", Json::array()},
                        {"quiet", false},
                        {"followed_by", Json::array()},
                        {"ideas", {{"open", 0}, {"findings", 0}}}});
    Json s = {{"version", 1},
              {"at", 1797292800000.0 + stamp},
              {"status", "ok"},
              {"asks", {{"asks", std::move(list)}, {"findings", Json::array()},
                        {"counts", {{"all", tasks}, {"areas", Json::object()}, {"other", 0}}}}},
              {"needs_you", {{"total", 0}, {"by_ask", Json::array()}, {"requests", Json::array()}}}};
    return pb::dump(s);
}

// A board model of its own defaults domain, and two boards of 50,000 tasks changed at other times.
struct OutsideBoards {
    std::unique_ptr<pb::Defaults> defaults;
    std::unique_ptr<mv::VondAsksModel> model;
    std::string boards[2];
    void prepare(const std::string& domain) {
        defaults = std::make_unique<pb::Defaults>(domain);
        model = std::make_unique<mv::VondAsksModel>(*defaults);
        for (int i = 0; i < 2; ++i) boards[i] = outsideBoard(50000, i);
    }
};

OutsideMeasure markSeen() {
    auto st = std::make_shared<OutsideBoards>();
    return {"mark 50,000 tasks seen", 100, [st] { st->prepare("app.mirravel.bench-outside"); },
            [st](int run) {
                // Every run sees the tasks changed since the last: the marks change and are written.
                pb::writeAtomic(mv::KernelPaths::runDir() + "/asks.json", st->boards[run % 2]);
                st->model->poll();
                outsideLongestTurnUntil([&] { return !st->model->decoding(); });
                // A board the model refuses (a member missing, say) would time nothing: say so, and stop.
                if (st->model->asks().size() != 50000) {
                    std::fprintf(stderr, "outside: the board shows %zu tasks of 50,000 (load error: %s)\n",
                                 st->model->asks().size(), st->model->loadError.get() ? "yes" : "no");
                    std::exit(1);
                }
                auto t0 = Clock::now();
                st->model->remember(st->model->asks());
                auto t1 = Clock::now();
                if (st->model->seen().size() != 50000) std::abort();
                return outsideMs(t0, t1);
            }};
}

// The board's own poll finding a new file of 50,000 tasks (read, parsed and decoded on a worker): the longest the
// main thread is held, by the poll or by the result applied.
OutsideMeasure readBoard() {
    auto st = std::make_shared<OutsideBoards>();
    return {"main thread's share: a new board of 50,000 tasks", 50, [st] { st->prepare("app.mirravel.bench-outside-board"); },
            [st](int run) {
                pb::writeAtomic(mv::KernelPaths::runDir() + "/asks.json", st->boards[run % 2]);
                auto t0 = Clock::now();
                st->model->poll();
                const double polled = outsideMs(t0, Clock::now());
                const double back = outsideLongestTurnUntil([&] { return !st->model->decoding(); });
                if (st->model->asks().size() != 50000) std::abort();
                return std::max(polled, back);
            }};
}

OutsideMeasure overviewPhones() {
    struct State {
        std::unique_ptr<mv::MacConfigModel> config;
        std::unique_ptr<mv::SetupNavigator> nav;
        std::unique_ptr<mv::SyncStatusModel> sync;
        std::unique_ptr<mv::HooksModel> hooks;
        std::unique_ptr<mv::PermissionsModel> perms;
        std::unique_ptr<mv::ScopeModel> scope;
        std::unique_ptr<mv::InboxRunner> inbox;
    };
    auto st = std::make_shared<State>();
    return {"lay out the Overview with 10,000 phones", 50,
            [st] {
                st->config = mv::MacConfigModel::makeForTesting();
                st->nav = std::make_unique<mv::SetupNavigator>();
                st->sync = std::make_unique<mv::SyncStatusModel>();
                st->hooks = std::make_unique<mv::HooksModel>();
                st->hooks->fixed = true;
                st->perms = std::make_unique<mv::PermissionsModel>(pb::Defaults::standard());
                st->scope = std::make_unique<mv::ScopeModel>(*st->config);
                st->inbox = std::make_unique<mv::InboxRunner>();
                st->scope->apply(std::nullopt, mv::ScopeModel::Saved{7, {"claude"}, {}}, Json::object());
            },
            [st](int run) {
                // A fresh status each run, as a new status.json brings.
                mv::SyncSnapshot s;
                s.daemonRunning = true;
                s.joined = true;
                s.paired = 10000;
                for (int i = 0; i < 10000; ++i) {
                    mv::PhoneLink p;
                    p.id = "p" + std::to_string(i);
                    p.name = "Phone " + std::to_string(i + run);
                    p.pairedAt = 1.7e9 + i;
                    s.phones.push_back(p);
                }
                auto t0 = Clock::now();
                st->sync->snapshot.set(s);
                ui::Host h(ui::view(mv::OverviewTab{st->nav.get(), st->sync.get(), st->hooks.get(), st->perms.get(), st->scope.get(),
                                                    &st->nav->pairing, st->inbox.get(), [] {}, st->config.get(),
                                                    &mv::VondAsksModel::shared(), &mv::VondUpdater::shared()}));
                h.layout({640, 700});
                auto t1 = Clock::now();
                if (!h.find(ui::byId("overview-tab"))) std::abort();
                return outsideMs(t0, t1);
            }};
}

// ---- The main thread of another process, sampled

// Run and run-queue time of a thread so far, nanoseconds; `running` the first alone.
bool outsideBusyNs(const std::string& schedstat, int64_t& ns, int64_t* running = nullptr) {
    std::ifstream in(schedstat);
    int64_t run = 0, wait = 0;
    if (!(in >> run >> wait)) return false;
    ns = run + wait;
    if (running) *running = run;
    return true;
}

int outsideStall(pid_t pid, double seconds) {
    const std::string file = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    int64_t busy = 0, ran = 0;
    if (!outsideBusyNs(file, busy, &ran)) {
        std::fprintf(stderr, "outside: no thread %d\n", pid);
        return 1;
    }
    const auto start = Clock::now();
    auto last = start;
    const auto end = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Monotonic seconds, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with: a profile of the run
    // then names what the main thread did in each long stretch.
    const auto mono = [](Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); };
    struct Stretch {
        double from = 0, busyMs = 0, ranMs = 0;
    };
    Stretch now;
    std::vector<Stretch> stretches;
    // The time it ran alone, throughout: a stretch spent waiting for a processor (the application's own workers on
    // the same cores, or other programs) is the machine's, not the main thread's work.
    double running = 0, longestRunning = 0, longestRunningAt = 0;
    while (last < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int64_t busyNow = 0, ranNow = 0;
        if (!outsideBusyNs(file, busyNow, &ranNow)) break;
        auto t = Clock::now();
        const double wall = outsideMs(last, t), used = (busyNow - busy) / 1e6, on = (ranNow - ran) / 1e6;
        // Busy for (nearly) the whole interval: the stretch goes on; else it ends with the part it was busy.
        if (now.busyMs == 0) now.from = mono(last);
        now.ranMs += on;
        if (used >= wall * 0.9) now.busyMs += wall;
        else {
            if (now.busyMs > 0) stretches.push_back({now.from, now.busyMs + used, now.ranMs});
            now = {};
        }
        if (on >= wall * 0.9) running += wall;
        else running = 0;
        if (running > longestRunning) longestRunning = running, longestRunningAt = outsideMs(start, t) / 1000;
        busy = busyNow;
        ran = ranNow;
        last = t;
    }
    if (now.busyMs > 0) stretches.push_back(now);
    std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) { return a.busyMs > b.busyMs; });
    const Stretch longest = stretches.empty() ? Stretch{} : stretches.front();
    std::printf("outside: main thread of %d over %.0f s: longest busy stretch %.1f ms (%.1f ms of it on a processor), "
                "%.1f s in (%zu stretches over 1 ms); longest on a processor throughout %.1f ms, ending %.1f s in\n",
                pid, seconds, longest.busyMs, longest.ranMs, longest.from - mono(start), stretches.size(), longestRunning,
                longestRunningAt);
    // Those over 30 ms, longest first, with their monotonic times (the form `perf report --time` takes).
    for (const auto& s : stretches) {
        if (s.busyMs < 30) break;
        std::printf("outside: stretch %.1f ms busy, %.1f ms on a processor, at %.3f,%.3f\n", s.busyMs, s.ranMs, s.from,
                    s.from + s.busyMs / 1000);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--stall" && i + 2 < argc) return outsideStall(std::atoi(argv[i + 1]), std::atof(argv[i + 2]));
        if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (a == "--only" && i + 1 < argc) only = argv[++i];
    }
    const std::string root =
        (std::filesystem::temp_directory_path() / ("mv-bench-outside-" + std::to_string(::getpid()))).string();
    pb::makeDirs(root + "/support/run");
    pb::makeDirs(root + "/defaults");
    ::setenv("MIRRAVEL_SUPPORT_DIR", (root + "/support").c_str(), 1);
    ::setenv("MIRRAVEL_DEFAULTS_DIR", (root + "/defaults").c_str(), 1);

    std::vector<OutsideMeasure> measures = {parseKeys(), parseBlockKeys(false), parseBlockKeys(true), pollReceipts(), layOutMebibyte(), layOutCommand(), markSeen(), readBoard(), overviewPhones()};
    for (auto& m : measures) {
        if (m.name.find(only) == std::string::npos) continue;
        m.prepare();
        std::vector<double> ms;
        double first = 0;
        for (int r = 0; r < runs + 1; ++r) {
            double t = m.run(r);
            if (r > 0) ms.push_back(t);   // the first run grows the heap: told apart
            else first = t;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("outside: %-42s median %8.2f ms   worst %8.2f ms   target under %.0f ms   (%d runs; the first %.2f ms)\n",
                    m.name.c_str(), ms[ms.size() / 2], ms.back(), m.targetMs, runs, first);
    }
    pb::Defaults::synchronizeAll();   // the last marks' write, before its folder goes
    pb::removeTree(root);
    return 0;
}
