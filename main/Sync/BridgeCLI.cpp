#include "main/Sync/BridgeCLI.hpp"

#include <memory>
#include <utility>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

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
    options.stdoutMode = loop::OutputMode::pipe;
    options.stderrMode = loop::OutputMode::pipe;
    options.outputCap = kReplyCap;
    options.ownGroup = true;
    return options;
}

std::string seconds(double limit) { return std::to_string(static_cast<int>(limit)); }

// What a finished child said, as a result. Parsing may take a while for a large answer: callers run it off
// the main thread then.
Result resultOf(loop::ProcessResult ran, double timeLimit) {
    Result result;
    if (!ran.launched()) {
        result.error = ran.launchError;
        return result;
    }
    // As the platform reports it: the exit code, or for a signal death the signal's own number (never
    // negated, so it cannot read as "never started"; the keeper negates on its side).
    result.code = ran.termination.code;
    if (ran.timedOut) {
        result.timedOut = true;
        result.error = "no reply within " + seconds(timeLimit) + " s";
        return result;
    }
    if (ran.outOverCap) {
        result.error = "no reply: the answer passed " + std::to_string(kReplyCap >> 20) + " MB";
        return result;
    }
    if (auto parsed = fs::parse(ran.out); parsed && (parsed->is_object() || parsed->is_array())) {
        result.json = std::move(*parsed);
    }
    if (!(result.code == 0 && result.json)) result.error = failureLine(ran.err, result.code);
    return result;
}

std::optional<std::string> missingParts(const std::optional<std::string>& node, const std::string& script) {
    if (!node) return std::string("node not found");
    if (!fs::lstat(script).exists) return "ferrant not found at " + script;
    return std::nullopt;
}

}  // namespace

Result runCommand(const std::string& script, const std::vector<std::string>& args) {
    auto node = NodeLocator::find();
    if (auto missing = missingParts(node, script)) {
        Result result;
        result.error = *missing;
        return result;
    }
    loop::ProcessOptions options = commandOptions(*node, script, args);
    options.timeLimit = kDefaultTimeLimit;
    return resultOf(loop::Process::run(options), kDefaultTimeLimit);
}

void run(std::vector<std::string> args, std::function<void(Result)> done) {
    runCancellable(std::move(args), kDefaultTimeLimit, std::move(done));
}

void run(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done) {
    runCancellable(std::move(args), timeLimit, std::move(done));
}

std::function<void()> runCancellable(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done) {
    const std::string script = KernelPaths::ferrantScript();
    auto node = NodeLocator::find();
    auto cancelled = std::make_shared<bool>(false);
    auto deliver = [cancelled, done = std::move(done)](Result r) mutable {
        if (!*cancelled && done) std::exchange(done, nullptr)(std::move(r));
    };
    if (auto missing = missingParts(node, script)) {
        Result failed;
        failed.error = *missing;
        loop::Queue::main().async([deliver = std::move(deliver), failed = std::move(failed)]() mutable {
            deliver(std::move(failed));
        });
        return [cancelled] { *cancelled = true; };
    }
    loop::ProcessOptions options = commandOptions(*node, script, args);
    options.timeLimit = timeLimit;
    auto end = loop::OneShot::start(options, [deliver = std::move(deliver), timeLimit](loop::ProcessResult ran) mutable {
        if (ran.out.size() <= kParseOnMainMax) return deliver(resultOf(std::move(ran), timeLimit));
        loop::Queue::global(loop::Qos::userInitiated)
            .async([deliver = std::move(deliver), ran = std::move(ran), timeLimit]() mutable {
                Result result = resultOf(std::move(ran), timeLimit);
                loop::Queue::main().async([deliver = std::move(deliver), result = std::move(result)]() mutable {
                    deliver(std::move(result));
                });
            });
    });
    return [cancelled, end = std::move(end)] {
        *cancelled = true;
        end();
    };
}

}  // namespace mv::BridgeCLI
