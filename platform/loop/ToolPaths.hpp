#pragma once
// Fixed outside paths (/usr/bin/pmset, /bin/ps, ...) go through here so tests can swap them. Overrides
// come from code, or from MIRRAVEL_TOOL_PATHS ("fixed=replacement;fixed2=replacement2", read each call)
// for child processes of a test.

#include <string>

namespace platform::loop {

class ToolPaths {
public:
    static std::string resolve(const std::string& fixedPath);
    static void set(const std::string& fixedPath, const std::string& replacement);
    static void clear(const std::string& fixedPath);
    static void clearAll();

    // Scoped override for tests.
    struct Override {
        Override(std::string fixed, const std::string& replacement);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;
        std::string fixed;
    };
};

}  // namespace platform::loop
