// The setup script's command line: how it is started, how its answer is read, its time limit and the plan file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;

namespace {

// One run under way, kept until its child has ended and its answer is handed on.
struct SetupRun {
    std::function<void()> end;   // ends the child with its group
    std::string planFile;        // removed when the run ends, whatever the answer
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

    options.outputCap = kMaxOutput;
    options.ownGroup = true;
    options.timeLimit = kTimeLimit;
    options.termGrace = kKillGrace;

    auto r = std::make_shared<SetupRun>();
    r->done = std::move(done);
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--plan-file") r->planFile = args[i + 1];
    }
    std::weak_ptr<SetupRun> weak = r;
    auto finish = [weak](int code, pb::Json answer) {
        auto s = weak.lock();
        if (!s || !setupRuns().erase(s)) return;   // ended by quitting
        if (!s->planFile.empty()) pb::remove(s->planFile);
        if (auto finished = std::move(s->done)) finished(code, answer);
    };
    // The answer is what the script wrote before it ended; a large one is parsed off the main thread.
    r->end = loop::OneShot::start(options, [finish](loop::ProcessResult ran) {
        if (!ran.launched()) return finish(-1, pb::Json::object());
        if (ran.timedOut) return finish(-1, pb::Json{{"status", "failed"}, {"unconfirmed", true}});
        const int code = ran.status;
        if (ran.outOverCap) return finish(code, pb::Json::object());
        auto parse = [](const std::string& out) { return objectOrEmpty(pb::parse(pb::Text::decodeUtf8Lossy(out))); };
        if (ran.out.size() <= kParseOnMainMax) return finish(code, parse(ran.out));
        loop::Queue::global(loop::Qos::userInitiated).async([finish, code, parse, out = std::move(ran.out)] {
            pb::Json answer = parse(out);
            loop::Queue::main().async([finish, code, answer = std::move(answer)] { finish(code, answer); });
        });
    });
    setupRuns().insert(std::move(r));
}

size_t HostToolsModel::runsUnderWay() { return setupRuns().size(); }

void HostToolsModel::endAllRuns() {
    auto runs = std::move(setupRuns());
    setupRuns().clear();
    for (const auto& r : runs) {
        r->done = nullptr;   // nothing is published after quitting began
        if (r->end) r->end();
        if (!r->planFile.empty()) pb::remove(r->planFile);
    }
}

std::string HostToolsModel::planFolder() { return pb::Places::userTemp(); }

void HostToolsModel::removeLeftoverPlans() {
    const std::string folder = planFolder();
    for (const auto& name : pb::listDir(folder)) {
        if (name.starts_with("mirravel-plan-") && name.ends_with(".json")) pb::remove(pb::joinPath(folder, name));
    }
}

std::optional<std::string> HostToolsModel::writePlanFile(const pb::Json& plan, bool unchangedListed) {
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
            const std::string bytes = pb::dump(shownPlan(plan, unchangedListed));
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
