// bench/overlay: the application's own CPU share while the action overlay shows an operation's steps.
//   cmake --build --preset dev --target overlay desktopd && taskset -c 0,1 build/bench/overlay [--seconds N] [--rounds N]
//       [--floor] [--desktopd PATH | --in-process]
// The overlay runs on the real clock and the real main run loop, following run/pointer.json for the opened run
// (inotify on run/, the visibility test of the target window every 0.55 s), with that window on screen (the
// frame and its badge are up). Two phases each round:
// "animating", with a writer thread standing in for the kernel that replaces the file with a new step every
// 100 ms (clicks, moves, typing, keys, drags, scrolls); and "still", the overlay open and the file unchanged.
// The desktop is a desktopd of its own (the build's, or PATH), reached through its socket as the application
// reaches it, so the visibility test costs this process what it costs the application and the desktop's side
// of it is desktopd's; --in-process answers it from an in-process stand-in instead. Only the main thread's CPU
// time counts (the writer is the kernel's work); drawing the layers is the window server's. Prints the median and the worst share of one core per phase, and the overlay's turns a second while
// still; targets: under 3 % animating, under 0.3 % still. --floor also measures an empty timer at the still
// overlay's rate of turns: what waking that often costs this machine whatever is done then.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "main/Operations/ActionOverlay.hpp"
#include "main/Operations/OpenedOperation.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"

namespace {

namespace pb = platform::base;

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wall() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string stepFile(int64_t seq) {
    static const char* kinds[] = {"click", "move", "type", "key", "drag", "scroll", "double_click"};
    const char* kind = kinds[seq % 7];
    pb::Json j{{"pid", 4312}, {"seq", seq}, {"kind", kind}, {"x", 300 + (seq * 37) % 500}, {"y", 200 + (seq * 53) % 400},
               {"window", {{"id", 7}, {"x", 100}, {"y", 80}, {"width", 900}, {"height", 640}}}};
    if (std::string(kind) == "key") j["keys"] = {"cmd+shift+k", "return"};
    if (std::string(kind) == "drag") j["to"] = {700, 500};
    if (std::string(kind) == "scroll") j["direction"] = seq % 2 ? "up" : "down";
    return pb::dump(j);
}

// The main thread's share of one core while the run loop turns for `seconds`, as the application turns it
// (woken only by its timers and posted work, not by a waiting caller's own 50 ms checks).
double share(double seconds) {
    double c0 = threadCpu(), w0 = wall();
    platform::loop::Queue::main().asyncAfter(seconds, [] { platform::loop::RunLoop::main().stop(); });
    platform::loop::RunLoop::main().run();
    return (threadCpu() - c0) / (wall() - w0) * 100;
}

void report(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("overlay %-10s median %.3f %%  worst %.3f %% of a core  (%zu runs)\n", name, v[v.size() / 2], v.back(), v.size());
}

// A desktopd of the benchmark's own: started with a world file, ready once it says so, ended at the end.
struct Desktopd {
    pid_t pid = -1;
    bool start(const std::string& program, const std::string& world, const std::string& socket) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> args{program, "--world", world, "--socket", socket};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        if (rc != 0) {
            pid = -1;
            ::close(out[0]);
            return false;
        }
        // "ready" on its standard output, within ten seconds.
        std::string said;
        pollfd p{out[0], POLLIN, 0};
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (said.find("ready") == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            said.append(buf, size_t(n));
        }
        ::close(out[0]);
        if (said.find("ready") != std::string::npos) return true;
        stop();
        return false;
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    ~Desktopd() { stop(); }
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    int rounds = 5;
    bool withFloor = false, inProcess = false;
    std::string desktopd = MV_DESKTOPD;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--floor") withFloor = true;
        else if (a == "--in-process") inProcess = true;
        else if (i + 1 < argc && a == "--desktopd") desktopd = argv[++i];
        else if (i + 1 < argc && a == "--seconds") seconds = std::atof(argv[++i]);
        else if (i + 1 < argc && a == "--rounds") rounds = std::atoi(argv[++i]);
    }
    auto tree = std::filesystem::temp_directory_path() / ("bench-overlay-" + std::to_string(::getpid()));
    for (const char* d : {"support/run", "defaults", "home"}) std::filesystem::create_directories(tree / d);
    pb::Env::Override supportDir("MIRRAVEL_SUPPORT_DIR", (tree / "support").string());
    pb::Env::Override defaultsDir("MIRRAVEL_DEFAULTS_DIR", (tree / "defaults").string());
    pb::Env::Override home("HOME", (tree / "home").string());
    platform::appkit::testing::Stage stage;
    pb::Defaults::standard().setBool("actionOverlay", true);
    const pb::Json world{{"windows", {{{"number", 7}, {"pid", 77}, {"ownerName", "Claude"}, {"onScreen", true},
                                         {"bounds", {{"x", 100}, {"y", 80}, {"width", 900}, {"height", 640}}}}}}};
    Desktopd server;
    if (inProcess) {
        platform::desktop::Desktop::setShared(platform::desktop::localDesktop(world));
    } else {
        std::string socket = (tree / "desktop.sock").string();
        pb::writeAtomic((tree / "world.json").string(), pb::dump(world));
        if (!server.start(desktopd, (tree / "world.json").string(), socket)) {
            std::fprintf(stderr, "overlay: desktopd (%s) did not start; --in-process answers without it\n", desktopd.c_str());
            std::filesystem::remove_all(tree);
            return 1;
        }
        platform::desktop::Desktop::setShared(platform::desktop::connectDesktop(socket));
    }

    mv::ActionOverlay overlay;
    overlay.sentence = [] { return std::optional<std::string>("Vond is typing in Claude for you"); };
    auto& opened = mv::OpenedOperation::shared();
    opened.run.set(std::string("run-1"));
    opened.pid = 4312;
    const std::string path = mv::ActionOverlay::path();
    pb::writeAtomic(path, stepFile(0));
    overlay.setActive(true);

    std::vector<double> animating, still;
    int stillPolls = 0;
    double stillSeconds = 0;
    std::atomic<int64_t> seq{1};
    for (int r = 0; r < rounds; ++r) {
        std::atomic<bool> writing{true};
        std::thread kernel([&] {
            while (writing) {
                pb::writeAtomic(path, stepFile(seq++));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        animating.push_back(share(seconds));
        writing = false;
        kernel.join();
        share(2.5);   // the last step's marks end (a drag's trail goes 1.8 s after its step) and its fades
        int polls = overlay.polls();
        still.push_back(share(seconds));
        stillPolls += overlay.polls() - polls;
        stillSeconds += seconds;
    }
    std::printf("steps written: %lld, file readings: %d, watching run/: %s, still turns a second: %.2f\n",
                static_cast<long long>(seq.load()), overlay.fileReads(), overlay.watching() ? "yes" : "no",
                stillSeconds > 0 ? stillPolls / stillSeconds : 0.0);
    report("animating", animating);
    report("still", still);
    overlay.setActive(false);
    std::printf("desktop: %s\n", inProcess ? "in process" : "desktopd");
    if (withFloor && stillPolls > 0) {
        auto empty = platform::loop::Timer::repeating(stillSeconds / stillPolls, platform::loop::TimerModes::common, [] {});
        std::vector<double> v;
        for (int r = 0; r < rounds; ++r) v.push_back(share(seconds));
        report("floor", v);
    }
    platform::desktop::Desktop::setShared(nullptr);
    server.stop();
    std::filesystem::remove_all(tree);
    return 0;
}
