#pragma once
// The console state file: when the application first ran on this Mac. It lives in the support directory,
// like every other file of the application, and only its owner reads it.
#include <optional>
#include <string>

namespace mv {

struct PersistedState {
    double firstLaunchAt = 0;   // seconds since 1970, whole seconds in the file

    static std::string path();
    // The record in the file; none when it is missing, unreadable or lacks a whole-second firstLaunchAt.
    static std::optional<PersistedState> load();
    // The saved record, or a fresh one dated now that is saved at once.
    static PersistedState loadOrCreate(double now);
    // Pretty-printed with sorted keys, written whole (0600); every failure is silent.
    void save() const;
    bool operator==(const PersistedState&) const = default;
};

}  // namespace mv
