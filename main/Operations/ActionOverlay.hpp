#pragma once
// The on-screen overlay of an operation's steps: the pointer and the target window, read from run/pointer.json.
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace mv {

class ActionOverlay {
public:
    // Asked when it draws: who works for which task, and what it is doing.
    std::function<std::optional<std::pair<std::string, std::string>>()> purpose = [] {
        return std::optional<std::pair<std::string, std::string>>();
    };
    std::function<std::optional<std::string>()> sentence = [] { return std::optional<std::string>(); };

    // Starts or stops polling run/pointer.json (clearing it when stopping).
    void setActive(bool on) {
        if (on != active) ++activeChanges;
        active = on;
    }
    bool active = false;
    int activeChanges = 0;
    // Rebuilds the pointer panels after the screens changed.
    void screensChanged() { ++screenChanges; }
    int screenChanges = 0;
    // The user default actionOverlay.
    static bool enabled();
};

}  // namespace mv
