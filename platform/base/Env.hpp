#pragma once
// The process environment, read afresh on every call (never cached), with per-test overrides.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base {

class Env {
public:
    static std::optional<std::string> get(std::string_view name);
    static std::string get(std::string_view name, std::string_view fallback);
    // Present and not empty.
    static std::optional<std::string> nonEmpty(std::string_view name);
    static std::map<std::string, std::string> all();
    // Variables whose name begins with prefix.
    static std::map<std::string, std::string> withPrefix(std::string_view prefix);
    // PATH split at ':' (empty entries dropped).
    static std::vector<std::string> path();
    // The environment as it was when the process started (overrides not applied).
    static const std::map<std::string, std::string>& launch();
    // Moves on whenever an Override is made, changed or ended: a reader that keeps something derived from the
    // environment compares it, and the process's own variables (setenv), itself.
    static uint64_t overridesGeneration();

    // Overrides variables for its lifetime, in this process only (children get what their caller passes).
    // A nullopt value hides the variable. With hideRest, every variable not named reads as absent.
    class Override {
    public:
        Override(std::string name, std::optional<std::string> value);
        explicit Override(std::map<std::string, std::optional<std::string>> values, bool hideRest = false);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;
        void set(const std::string& name, std::optional<std::string> value);

    private:
        unsigned long m_id;
    };
};

}  // namespace platform::base
