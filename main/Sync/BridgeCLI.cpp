#include "main/Sync/BridgeCLI.hpp"

#include <memory>
#include <set>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"

namespace mv::BridgeCLI {
namespace fs = platform::base;
namespace loop = platform::loop;

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// ^(?:\[cause\]: )?[A-Za-z]*Error(?: \[[^\]]+\])?:
bool isErrorLine(std::string_view line) {
    constexpr std::string_view cause = "[cause]: ";
    if (line.starts_with(cause)) line.remove_prefix(cause.size());
    size_t letters = 0;
    while (letters < line.size() && isLetter(line[letters])) ++letters;
    // The letter run must end in "Error": what follows it (" [" or ":") is no letter.
    if (!line.substr(0, letters).ends_with("Error")) return false;
    std::string_view rest = line.substr(letters);
    if (rest.starts_with(":")) return true;
    if (!rest.starts_with(" [")) return false;
    size_t close = rest.find(']', 2);
    if (close == std::string_view::npos || close == 2) return false;
    return rest.substr(close + 1).starts_with(":");
}

std::string failureLine(std::string_view errorOutput, int status) {
    const std::string text = platform::base::Text::decodeUtf8Lossy(errorOutput);
    std::vector<std::string> pieces;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t lf = rest.find('\n');
        std::string_view piece = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
        if (piece.empty()) continue;
        pieces.push_back(platform::base::Text::trimBlanks(piece));
    }
    auto joinLines = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) {
            if (!out.empty()) out += '\n';
            out += l;
        }
        return out;
    };
    std::vector<std::string> errors;
    for (const auto& p : pieces) if (isErrorLine(p)) errors.push_back(p);
    if (!errors.empty()) return joinLines(errors);
    std::vector<std::string> remaining;
    for (const auto& p : pieces) {
        if (!p.empty() && !p.starts_with("Node.js v") && !p.starts_with("at ")) remaining.push_back(p);
    }
    if (!remaining.empty()) return joinLines(remaining);
    return "exit " + std::to_string(status);
}

namespace {

// The service's command line: its script under Node.js, run from the package folder, stdin closed.
loop::ProcessOptions commandOptions(const std::string& node, const std::string& script,
                                    const std::vector<std::string>& args) {
    loop::ProcessOptions options;
    options.executable = node;
    options.args.push_back(script);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = fs::dirName(fs::dirName(script));
    options.env = NodeLocator::environment(node);
    options.stdinMode = loop::StdinMode::null;
    return options;
}

}  // namespace

Result runCommand(const std::string& script, const std::vector<std::string>& args) {
    Result result;
    auto node = NodeLocator::find();
    if (!node) {
        result.error = "node not found";
        return result;
    }
    if (!fs::lstat(script).exists) {
        result.error = "ferrant not found at " + script;
        return result;
    }
    loop::ProcessOptions options = commandOptions(*node, script, args);
    options.stdoutMode = loop::OutputMode::pipe;
    options.stderrMode = loop::OutputMode::pipe;

    loop::ProcessResult ran = loop::Process::run(options);
    if (!ran.launched()) {
        result.error = ran.launchError;
        return result;
    }
    // As the platform reports it: the exit code, or for a signal death the signal's own number (never
    // negated, so it cannot read as "never started"; the keeper negates on its side).
    result.code = ran.termination.code;
    if (auto parsed = fs::parse(ran.out); parsed && (parsed->is_object() || parsed->is_array())) {
        result.json = std::move(*parsed);
    }
    if (!(result.code == 0 && result.json)) result.error = failureLine(ran.err, result.code);
    return result;
}

void run(std::vector<std::string> args, std::function<void(Result)> done) {
    std::string script = KernelPaths::ferrantScript();
    loop::Queue::global(loop::Qos::userInitiated)
        .async([script = std::move(script), args = std::move(args), done = std::move(done)]() mutable {
            Result result = runCommand(script, args);
            loop::Queue::main().async(
                [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
}

namespace {

// A command under way with a time limit; kept here until its child has ended.
struct TimedRun {
    loop::Process process;
    loop::Timer limit;
    std::string out, err;
    bool timedOut = false;
    double timeLimit = 0;
    std::function<void(Result)> done;
};

std::set<std::shared_ptr<TimedRun>>& timedRuns() {
    static auto* runs = new std::set<std::shared_ptr<TimedRun>>();   // main thread only
    return *runs;
}

void deliverLater(std::function<void(Result)> done, Result result) {
    loop::Queue::main().async([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace

void run(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done) {
    runCancellable(std::move(args), timeLimit, std::move(done));
}

std::function<void()> runCancellable(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done) {
    const std::string script = KernelPaths::ferrantScript();
    auto node = NodeLocator::find();
    Result failed;
    if (!node) failed.error = "node not found";
    else if (!fs::lstat(script).exists) failed.error = "ferrant not found at " + script;
    if (failed.error) {
        auto cancelled = std::make_shared<bool>(false);
        deliverLater([cancelled, done = std::move(done)](Result r) { if (!*cancelled) done(std::move(r)); }, std::move(failed));
        return [cancelled] { *cancelled = true; };
    }

    loop::ProcessOptions options = commandOptions(*node, script, args);

    auto r = std::make_shared<TimedRun>();
    r->timeLimit = timeLimit;
    r->done = std::move(done);
    std::weak_ptr<TimedRun> weak = r;
    r->process.onStdout([weak](std::string_view chunk) {
        if (auto s = weak.lock()) s->out.append(chunk);
    });
    r->process.onStderr([weak](std::string_view chunk) {
        if (auto s = weak.lock()) s->err.append(chunk);
    });
    r->process.onExit([weak](loop::Termination t) {
        auto s = weak.lock();
        if (!s) return;
        s->limit.invalidate();
        Result result;
        result.code = t.status();
        if (s->timedOut) {
            result.timedOut = true;
            result.error = "no reply within " + std::to_string(static_cast<int>(s->timeLimit)) + " s";
        } else {
            if (auto parsed = fs::parse(s->out); parsed && (parsed->is_object() || parsed->is_array()))
                result.json = std::move(*parsed);
            if (!(result.code == 0 && result.json)) result.error = failureLine(s->err, result.code);
        }
        // The run (and its process) goes after this handler has returned.
        loop::Queue::main().async([s, result = std::move(result)]() mutable {
            timedRuns().erase(s);
            if (auto finished = std::move(s->done)) finished(std::move(result));
        });
    });
    if (!r->process.start(options)) {
        Result result;
        result.error = r->process.launchError();
        auto cancelled = std::make_shared<bool>(false);
        deliverLater([cancelled, done = std::move(r->done)](Result x) { if (!*cancelled) done(std::move(x)); },
                     std::move(result));
        return [cancelled] { *cancelled = true; };
    }
    r->limit = loop::Timer::once(timeLimit, loop::TimerModes::common, [weak] {
        if (auto s = weak.lock(); s && s->process.isRunning()) {
            s->timedOut = true;
            s->process.kill();
        }
    });
    timedRuns().insert(r);
    return [weak] {
        if (auto s = weak.lock()) {
            s->done = nullptr;
            if (s->process.isRunning()) s->process.kill();
        }
    };
}

}  // namespace mv::BridgeCLI
