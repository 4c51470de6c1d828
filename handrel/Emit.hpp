#pragma once
// Writing replies and ending the run. Every reply of every command goes through emit().
#include <string>
#include <string_view>

#include "platform/base/JsonFwd.hpp"

namespace mv {

// Ends the run with an exit code; caught by the frame, which returns the code from main.
struct HandrelExit {
    int code = 0;
};

// Writes the value as one line in a single write; no two writers interleave. An ok reply after input was
// withheld from the lock screen is replaced by the withheld-input failure and ends the run with 1.
void emit(const platform::base::Json& value);
// Writes {"error": message, "ok": false} and ends the run with exit code 1.
[[noreturn]] void fail(std::string_view message);
[[noreturn]] void endRun(int code);

}  // namespace mv
