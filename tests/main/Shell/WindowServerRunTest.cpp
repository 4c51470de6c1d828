// The application run as scripts/run runs it: the stand-in desktop (desktopd with the starting world and the
// live picture), the application's bundle, and through its keeper the stand-in sync service. A person answers
// the first question with desk, as they would by hand: the answer reaches the sync service and the panel
// folds; handrel captures the question's panel; the live picture is the desktop's.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/support/WorldProcesses.hpp"

namespace {

namespace b = platform::base;
using b::Json;

struct Ran {
    int code = -1;
    std::string out, err;
};
// A program run to its end with an environment of its own added to ours.
Ran runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, const std::string& dir) {
    std::string cmd = "timeout -s KILL 120";
    for (const auto& [k, v] : env) cmd = k + "='" + v + "' " + cmd;
    for (const auto& a : argv) cmd += " '" + a + "'";
    cmd += " >'" + dir + "/run.out' 2>'" + dir + "/run.err'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, b::readFile(dir + "/run.out").value_or(""), b::readFile(dir + "/run.err").value_or("")};
}

// What the run acknowledges: the desktop's entries about the application's windows wake the test at once; the
// sync service's steps (lines of a file) are looked at whenever anything happens, and every half second.
struct Acks {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t entries = 0;
    void note() {
        std::lock_guard lock(mutex);
        ++entries;
        cv.notify_all();
    }
    // Waits until done() holds, looking again after every entry; the bound only keeps a hung run from hanging
    // the test, it is never what the test waits for.
    bool until(const std::function<bool()>& done, double seconds = 300) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        for (;;) {
            uint64_t seen;
            {
                std::lock_guard lock(mutex);
                seen = entries;
            }
            if (done()) return true;
            std::unique_lock lock(mutex);
            if (!cv.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(500)),
                               [&] { return entries != seen; }) &&
                std::chrono::steady_clock::now() >= end)
                return done();
        }
    }
};

// The steps the stand-in sync service logged, one JSON object a line.
std::vector<Json> steps(const std::string& path) {
    std::vector<Json> out;
    std::string text = b::readFile(path).value_or("");
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        if (auto j = b::parse(std::string_view(text).substr(at, nl - at)); j && j->is_object()) out.push_back(std::move(*j));
    return out;
}
bool stepSeen(const std::string& path, const std::function<bool(const Json&)>& is) {
    for (const auto& j : steps(path))
        if (is(j)) return true;
    return false;
}

TEST(WindowServerRun, APersonAnswersTheFirstQuestionWithDesk) {
    const std::string root = "/tmp/mv-run-" + b::Uuid::make();
    b::makeDirs(root + "/home");
    mv::testkit::endAtExit(root);
    // The run's own scenario: the first question of the live one, a second after start.
    auto live = b::parse(b::readFile(std::string(MV_PEERS_DIR) + "/ferrant/live.json").value_or(""));
    ASSERT_TRUE(live);
    Json scenario = *live;
    scenario["daemon"]["questions"]["every"]["firstMs"] = 1000;
    scenario["daemon"]["questions"]["every"]["count"] = 1;
    scenario["daemon"]["questions"]["every"]["templates"] = Json::array({scenario["daemon"]["questions"]["every"]["templates"][0]});
    ASSERT_TRUE(b::writeAtomic(root + "/ferrant.json", b::dump(scenario)));
    auto world = b::parse(b::readFile(std::string(MV_SOURCE_DIR) + "/tools/desktopd/default-world.json").value_or(""));
    ASSERT_TRUE(world);
    testing_desktop::DesktopWorld desktop(*world, {"--screen", root + "/screen.png"});

    std::map<std::string, std::string> env = {
        {"HOME", root + "/home"},
        {"MIRRAVEL_SUPPORT_DIR", root + "/support"},
        {"MIRRAVEL_DEFAULTS_DIR", root + "/defaults"},
        {"XDG_DATA_HOME", root + "/data"},
        {"MIRRAVEL_DESKTOP", desktop.socket()},
        {"MIRRAVEL_TK_PKG", std::string(MV_PEERS_DIR) + "/tovask"},
        {"MIRRAVEL_NODE", "/usr/bin/node"},
        {"MIRRAVEL_FERRANT_SCENARIO", root + "/ferrant.json"},
        {"MIRRAVEL_FERRANT_LOG", root + "/ferrant-calls.jsonl"},
        {"MIRRAVEL_PEER_OWNER_PID", std::to_string(::getpid())},
    };
    for (const char* d : {"support", "defaults", "data"}) b::makeDirs(root + "/" + d);
    // The application, as scripts/run starts it.
    std::vector<std::string> envText;
    for (const auto& [k, v] : b::Env::all())
        if (!env.count(k)) envText.push_back(k + "=" + v);
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string app = std::string(MV_BUNDLE_DIR) + "/Contents/MacOS/mirravel-vond";
    std::string logPath = root + "/mirravel-vond.log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char* argv[] = {app.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, app.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    struct Ending {
        pid_t pid;
        std::string root;
        ~Ending() {
            ::kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            mv::testkit::endProcessesNaming(root);   // the sync service outlives the application by design
            b::removeTree(root);
            mv::testkit::forgetAtExit(root);
        }
    } ending{pid, root};

    // Every change to a window on the desktop wakes the waits below.
    Acks acks;
    auto listener = platform::desktop::connectDesktop(desktop.socket());
    auto entries = listener->subscribe({"appAnnounce", "windowCreate", "windowShape", "windowDraw", "windowClose"},
                                   [&](const Json&) { acks.note(); }, [&] { acks.note(); });
    const std::string calls = root + "/ferrant-calls.jsonl";
    const std::string label = "The new one";
    auto find = [&] {
        std::string why;
        auto r = desktop.client().call("person.find", Json{{"label", label}}, &why);
        return r ? *r : Json();
    };
    // What the run looked like, for a failure's message.
    auto state = [&] {
        std::string out = "the application said:\n" + b::readFile(logPath).value_or("") + "the desktop said:\n" +
                          desktop.errors() + "windows:\n";
        if (auto list = desktop.client().windowList(platform::desktop::WindowListOptions{}))
            for (const auto& w : *list) out += std::to_string(w.number) + " " + w.ownerName + " " + w.name.value_or("") + "\n";
        out += "the sync service's steps:";
        for (const auto& j : steps(calls)) out += " " + j.value("step", j.value("verb", std::string("?")));
        return out;
    };
    auto hasApp = [&] {
        auto apps = desktop.client().runningApps().value_or(std::vector<platform::desktop::RunningApp>{});
        return std::any_of(apps.begin(), apps.end(), [&](const auto& a) { return a.pid == pid; });
    };
    ASSERT_TRUE(acks.until([&] { return ::kill(pid, 0) == 0 && hasApp(); })) << "the application never came to the desktop; " << state();
    ASSERT_TRUE(acks.until([&] { return stepSeen(calls, [](const Json& j) { return j.value("step", "") == "questions.write"; }); }))
        << "the sync service asked no question; " << state();
    ASSERT_TRUE(acks.until([&] { return find().is_object(); })) << "no question panel with \"" << label << "\"; " << state();
    const Json option = find();
    EXPECT_EQ(option["pid"], pid);

    // Another program sees the panel in the window list and captures its picture.
    auto list = desktop.client().windowList(platform::desktop::WindowListOptions{});
    ASSERT_TRUE(list);
    std::optional<platform::desktop::WindowInfo> panel;
    for (const auto& w : *list)
        if (w.number == option["window"].get<uint32_t>()) panel = w;
    ASSERT_TRUE(panel) << "the panel is not in the window list";
    EXPECT_EQ(panel->ownerPid, pid);
    EXPECT_EQ(panel->ownerName, "Mirravel Vond");
    auto shot = desktop.handrel({"capture", "pid:" + std::to_string(pid), root + "/panel.png"});
    ASSERT_EQ(shot.exit, 0) << shot.out << shot.err;
    EXPECT_EQ(shot.json["ok"], true) << shot.out;
    ASSERT_TRUE(shot.json["rect"].is_object()) << shot.out;
    const Json& rect = shot.json["rect"];
    EXPECT_LE(rect["x"].get<double>(), panel->bounds->x);
    EXPECT_GE(rect["x"].get<double>() + rect["width"].get<double>(), panel->bounds->x + panel->bounds->width);
    auto png = b::readFile(root + "/panel.png");
    ASSERT_TRUE(png && png->size() > 1000 && png->substr(1, 3) == "PNG");

    // The person answers with desk, by the option's label.
    auto clicked = runProgram({std::string(MV_BINARY_DIR) + "/tools/desk", "click", "--label", label},
                              {{"MIRRAVEL_DESKTOP", desktop.socket()}}, root);
    ASSERT_EQ(clicked.code, 0) << clicked.err;
    EXPECT_NE(clicked.out.find("Mirravel Vond"), std::string::npos) << clicked.out;
    EXPECT_TRUE(acks.until([&] {
        return stepSeen(calls, [](const Json& j) { return j.value("step", "") == "answer.seen" && j.value("answer", Json()) == "new"; });
    })) << "the answer did not reach the sync service; " << state();
    // The card folds away: the option is no longer shown anywhere.
    EXPECT_TRUE(acks.until([&] { return find().is_null(); })) << "the panel did not fold; " << state();
    // The live picture is the desktop's, and shows the screen.
    auto picture = b::readFile(root + "/screen.png");
    ASSERT_TRUE(picture && picture->substr(1, 3) == "PNG");
    EXPECT_EQ(::kill(pid, 0), 0) << "the application still runs";
}

}  // namespace
