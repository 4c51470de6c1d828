#include "main/Sync/BridgeCLI.hpp"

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
    loop::ProcessOptions options;
    options.executable = *node;
    options.args.push_back(script);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = fs::dirName(fs::dirName(script));
    options.env = NodeLocator::environment(*node);
    options.stdinMode = loop::StdinMode::null;
    options.stdoutMode = loop::OutputMode::pipe;
    options.stderrMode = loop::OutputMode::pipe;

    loop::ProcessResult ran = loop::Process::run(options);
    if (!ran.launched()) {
        result.error = ran.launchError;
        return result;
    }
    result.code = ran.status;
    if (auto parsed = fs::parse(ran.out); parsed && (parsed->is_object() || parsed->is_array())) {
        result.json = std::move(*parsed);
    }
    if (!(result.code == 0 && result.json)) result.error = failureLine(ran.err, ran.status);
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

}  // namespace mv::BridgeCLI
