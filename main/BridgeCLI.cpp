#include "main/BridgeCLI.hpp"

#include "main/KernelPaths.hpp"
#include "main/NodeLocator.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace mv::BridgeCLI {
namespace fs = platform::base;
namespace loop = platform::loop;

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Invalid UTF-8 sequences become U+FFFD.
std::string decodeUTF8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        bool ok = n > 0 && i + n <= in.size();
        for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && n == 3) {
            auto c1 = static_cast<unsigned char>(in[i + 1]);
            ok = !(b == 0xE0 && c1 < 0xA0) && !(b == 0xED && c1 >= 0xA0);
        } else if (ok && n == 4) {
            auto c1 = static_cast<unsigned char>(in[i + 1]);
            ok = !(b == 0xF0 && c1 < 0x90) && !(b == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += 1;
        }
    }
    return out;
}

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
    const std::string text = decodeUTF8(errorOutput);
    std::vector<std::string_view> pieces;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t lf = rest.find('\n');
        std::string_view piece = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
        if (piece.empty()) continue;
        pieces.push_back(trimBlanks(piece));
    }
    auto joinLines = [](const std::vector<std::string_view>& lines) {
        std::string out;
        for (auto l : lines) {
            if (!out.empty()) out += '\n';
            out += l;
        }
        return out;
    };
    std::vector<std::string_view> errors;
    for (auto p : pieces) if (isErrorLine(p)) errors.push_back(p);
    if (!errors.empty()) return joinLines(errors);
    std::vector<std::string_view> remaining;
    for (auto p : pieces) {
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
