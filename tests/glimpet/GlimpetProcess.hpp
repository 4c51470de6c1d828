#pragma once
// The bundle's glimpet run for real, with this test program's private folders, its report lines read as they
// come. Shared by the widget's own tests and the application's end-to-end test.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Env.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"

namespace mv::testkit {

struct GlimpetProcess {
    static std::string path() { return std::string(MV_BUNDLE_DIR) + "/Contents/PlugIns/glimpet"; }

    // The test's home, data, cache and group folders, its languages and the sanitizers' settings.
    static std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env;
        for (const char* name : {"HOME", "PATH", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                 "MIRRAVEL_GROUPS_DIR", "MIRRAVEL_TMPDIR", "MIRRAVEL_DEFAULTS_DIR", "MIRRAVEL_SUPPORT_DIR",
                                 "LANGUAGE", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (auto v = platform::base::Env::get(name)) env[name] = *v;
        for (const auto& [k, v] : extra) env[k] = v;
        return env;
    }

    static platform::loop::ProcessOptions options(std::vector<std::string> args,
                                                  const std::map<std::string, std::string>& extra = {}) {
        platform::loop::ProcessOptions o;
        o.executable = path();
        o.args = std::move(args);
        o.env = environment(extra);
        o.timeLimit = 120;
        return o;
    }

    platform::loop::Process process;
    std::vector<std::string> lines;
    platform::loop::LineSplitter splitter{[this](std::string_view l) { lines.emplace_back(l); }};

    bool start(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {}) {
        process.onStdout([this](std::string_view chunk) { splitter.feed(chunk); });
        return process.start(options(std::move(args), extra));
    }
    // Serves the run loop until a line from `from` on matches, or the real time-out passes; the index of the
    // line, or -1.
    int waitForLine(const std::function<bool(const std::string&)>& match, size_t from = 0, double timeout = 60) {
        int found = -1;
        platform::loop::RunLoop::main().runUntil(
            [&] {
                for (size_t i = from; i < lines.size(); ++i)
                    if (match(lines[i])) return (found = int(i)) >= 0;
                return !process.isRunning() && process.termination().has_value();
            },
            timeout);
        return found;
    }
    ~GlimpetProcess() {
        if (process.isRunning()) process.kill();
        process.waitUntilExit(10);
    }
};

}  // namespace mv::testkit
