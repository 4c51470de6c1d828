#pragma once
// One-line system log for rare internal failures. Never pass keys, tokens or conversation text.
#include <string>
#include <string_view>
#include <vector>

namespace platform::base {

class Log {
public:
    // Writes "<UTC time> <program>[<pid>] <subsystem>: <text>" as one line (control characters become spaces)
    // to the file named by MIRRAVEL_LOG_FILE, else to standard error.
    static void line(std::string_view subsystem, std::string_view text);

    // While alive, lines are collected here (as "<subsystem>: <text>") instead of being written.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        std::vector<std::string> lines() const;
        bool contains(std::string_view fragment) const;
    };
};

}  // namespace platform::base
