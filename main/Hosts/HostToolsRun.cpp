// The setup script's command line: how it is started, how its answer is read, its time limit and the plan file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "main/Hosts/HostToolsModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;

namespace {

// One run under way. The output is read on a thread of its own and parsed there, so a large answer never
// holds the main thread; the completion comes on the main thread once the child has ended.
struct SetupRun {
    loop::Process process;
    loop::Timer limit, kill;
    std::mutex mu;
    std::string out;
    bool overflow = false;
    std::optional<pb::Json> answer;
    bool timedOut = false;
    std::string planFile;   // removed when the run ends, whatever the answer
    HostToolsModel::Done done;
};

std::set<std::shared_ptr<SetupRun>>& setupRuns() {
    static auto* runs = new std::set<std::shared_ptr<SetupRun>>();   // main thread only
    return *runs;
}

pb::Json objectOrEmpty(std::optional<pb::Json> v) {
    if (v && v->is_object()) return std::move(*v);
    return pb::Json::object();
}

void deliver(HostToolsModel::Done done, int code, pb::Json answer) {
    loop::Queue::main().async([done = std::move(done), code, answer = std::move(answer)] {
        if (done) done(code, answer);
    });
}

}  // namespace

std::string HostToolsModel::scriptPath() {
    return pb::joinPath(pb::dirName(KernelPaths::packageDir()), "mcp/src/cli.mjs");
}

std::optional<std::vector<std::string>> HostToolsModel::commandLine(const std::vector<std::string>& args) {
    auto node = NodeLocator::find();
    if (!node) return std::nullopt;
    const std::string script = scriptPath();
    std::vector<std::string> line{*node, script};
    line.insert(line.end(), args.begin(), args.end());
    if (!args.empty() && args[0] == "install") {
        line.insert(line.end(), {"--helper-command", *node, "--helper-arg", script});
    }
    return line;
}

std::vector<std::string> HostToolsModel::hostBinArgs(const std::string& host) {
    const std::string home = pb::Places::home();
    std::vector<std::string> candidates;
    if (host == "codex") {
        candidates = {"/Applications/ChatGPT.app/Contents/Resources/codex-cli/bin/codex",
                      "/Applications/Codex.app/Contents/Resources/codex"};
    } else if (host == "claude-code") {
        candidates = {home + "/.local/bin/claude", home + "/.claude/local/claude", "/opt/homebrew/bin/claude",
                      "/usr/local/bin/claude"};
    } else {
        candidates = {home + "/.local/bin/cursor-agent", "/opt/homebrew/bin/cursor-agent",
                      "/usr/local/bin/cursor-agent"};
    }
    for (const auto& c : candidates) {
        if (pb::isExecutable(c)) return {host == "codex" ? "--codex-bin" : "--host-bin", c};
    }
    return {};
}

void HostToolsModel::run(std::vector<std::string> args, Done done) {
    auto line = commandLine(args);
    if (!line || !pb::exists(scriptPath())) {
        pb::Json missing = {{"status", "failed"}, {"message", "mirravel-mcp or node not found"}};
        return deliver(std::move(done), -1, std::move(missing));
    }
    loop::ProcessOptions options;
    options.executable = (*line)[0];
    options.args.assign(line->begin() + 1, line->end());
    options.cwd = pb::dirName(pb::dirName((*line)[1]));
    options.env = NodeLocator::environment((*line)[0]);
    options.stdinMode = loop::StdinMode::null;
    options.stdoutMode = loop::OutputMode::pipe;
    options.stderrMode = loop::OutputMode::null;   // the script's diagnostics are not ours to show

    auto r = std::make_shared<SetupRun>();
    r->done = std::move(done);
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--plan-file") r->planFile = args[i + 1];
    }
    std::weak_ptr<SetupRun> weak = r;
    // The reader thread holds the run alive until the pipe ends; it never touches the set of runs.
    r->process.onStdoutInBackground([keep = r](std::string_view chunk) mutable {
        if (!keep) return;
        std::lock_guard lock(keep->mu);
        if (chunk.empty()) {
            if (!keep->overflow) keep->answer = pb::parse(pb::Text::decodeUtf8Lossy(keep->out));
            std::string().swap(keep->out);
            keep.reset();
            return;
        }
        if (keep->overflow) return;
        if (keep->out.size() + chunk.size() > kMaxOutput) {
            keep->overflow = true;
            std::string().swap(keep->out);
            return;
        }
        keep->out.append(chunk);
    });
    r->process.onExit([weak](loop::Termination t) {
        auto s = weak.lock();
        if (!s) return;
        s->limit.invalidate();
        s->kill.invalidate();
        int code = t.status();
        pb::Json answer;
        if (s->timedOut) {
            code = -1;
            answer = {{"status", "failed"}, {"unconfirmed", true}};
        } else {
            std::lock_guard lock(s->mu);
            answer = objectOrEmpty(std::move(s->answer));
        }
        loop::Queue::main().async([s, code, answer = std::move(answer)]() mutable {
            setupRuns().erase(s);
            if (!s->planFile.empty()) pb::remove(s->planFile);
            if (auto finished = std::move(s->done)) finished(code, answer);
        });
    });
    if (!r->process.start(options)) {
        if (!r->planFile.empty()) pb::remove(r->planFile);
        return deliver(std::move(r->done), -1, pb::Json::object());
    }
    r->limit = loop::Timer::once(kTimeLimit, loop::TimerModes::common, [weak] {
        auto s = weak.lock();
        if (!s || !s->process.isRunning()) return;
        s->timedOut = true;
        s->process.terminate();
        s->kill = loop::Timer::once(kKillGrace, loop::TimerModes::common, [weak] {
            if (auto k = weak.lock(); k && k->process.isRunning()) k->process.kill();
        });
    });
    setupRuns().insert(std::move(r));
}

size_t HostToolsModel::runsUnderWay() { return setupRuns().size(); }

void HostToolsModel::endAllRuns() {
    auto runs = setupRuns();
    for (const auto& r : runs) {
        r->done = nullptr;   // nothing is published after quitting began
        r->limit.invalidate();
        r->process.terminate();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (const auto& r : runs) {
        while (r->process.isRunning() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (r->process.isRunning()) r->process.kill();
        if (!r->planFile.empty()) pb::remove(r->planFile);
    }
    setupRuns().clear();
}

std::string HostToolsModel::planFolder() { return pb::Places::userTemp(); }

void HostToolsModel::removeLeftoverPlans() {
    const std::string folder = planFolder();
    for (const auto& name : pb::listDir(folder)) {
        if (name.starts_with("mirravel-plan-") && name.ends_with(".json")) pb::remove(pb::joinPath(folder, name));
    }
}

std::optional<std::string> HostToolsModel::writePlanFile(const pb::Json& plan) {
    // A fresh plan that came back with an answer is checked here too: nothing unlisted is ever handed over.
    if (auto n = unlistedIn(plan)) {
        reviewing = false;
        phase = Failed{unlistedText(n)};
        return std::nullopt;
    }
    const std::string folder = planFolder();
    const auto info = pb::lstat(folder);
    bool ok = info.isDir && !info.isSymlink && info.uid == ::getuid() && (info.mode & 077) == 0;
    const std::string path = pb::joinPath(folder, "mirravel-plan-" + pb::Uuid::make() + ".json");
    if (ok) {
        // A new file of our own: never through a link, never one that already stands there.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        ok = fd >= 0;
        if (ok) {
            const std::string bytes = pb::dump(plan);
            size_t off = 0;
            while (ok && off < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
                if (n < 0 && errno == EINTR) continue;
                ok = n > 0;
                if (ok) off += static_cast<size_t>(n);
            }
            ok = (::close(fd) == 0) && ok;
            if (!ok) pb::remove(path);
        }
    }
    if (!ok) {
        fail(-1, pb::Json::object());
        return std::nullopt;
    }
    return path;
}

}  // namespace mv
