#pragma once
// One operation that runs in the background for an agent session. So far only what the board model keeps and
// the session rows read; the operations console fills it in later.
#include <optional>
#include <string>

namespace mv {

struct VondBackground {
    std::string id;                          // identifies its row
    std::optional<std::string> sessionKey;   // the session it works in
    bool running = false;
    bool operator==(const VondBackground&) const = default;
};

}  // namespace mv
