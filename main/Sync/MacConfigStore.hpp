#pragma once
// The shared Mac settings file run/mac-config.json: agent use, automatic cover, mirrored days and usage
// reports. Read afresh on every call; changed by read-modify-write under one process-wide lock, with a
// revision counter and the writer's name, and written whole through a temporary file and a rename.
// The sync service writes the same file, so a change is redone when the file moved on while it was made.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::base { class Defaults; }

namespace mv::MacConfigStore {

struct Values {
    bool agentUse = true;
    bool autoCover = true;
    int64_t mirrorDays = 7;              // 7, 14 or 30
    std::optional<bool> reports;         // none: the person has not chosen (the region decides)
    int64_t revision = 0;                // never negative
    bool operator==(const Values&) const = default;
};

// What a file that exists but cannot be used reads as: agents may not use the Mac (and a change made
// meanwhile writes it so, until the person turns it on); usage reports not chosen, so the region decides
// and nothing is written for them; the rest as by default.
Values unusableFileValues();

// The current values. With no file, migrates the older settings (legacy user defaults and scope.json) and
// writes the first file. Takes the lock.
Values current(platform::base::Defaults& legacy);

// As current, and whether a file stands there that could not be used (unreadable, not an object, not a regular
// file, another version): its values are then unusableFileValues().
struct Reading {
    Values values;
    bool unusable = false;
    bool operator==(const Reading&) const = default;
};
Reading read(platform::base::Defaults& legacy);

// What update does with a file that exists but cannot be read: leave it (and write nothing), or replace it.
// Only the person's own change of a setting replaces it; nothing else overwrites a file unread.
enum class Unreadable { keep, replace };

struct WriteFailure {
    std::string why;
    bool retry = false;
};

// Applies `change` to the current values and writes them (revision + 1, `by` as updated_by), keeping
// members it does not know. None when nothing could be written, or the file has a newer format (never
// rewritten). Unchanged values write nothing and come back as they are. Takes the lock. On none, `failure` says
// in plain English what stood in the way (the system's reason for a failed write, such as a full disk), and
// whether trying again may help (not for a file that is refused).
// Between the read and the rename it holds the lock file .mac-config.lock beside the file (flock), which the
// sync service takes for its own writes, so neither loses the other's change.
std::optional<Values> update(platform::base::Defaults& legacy, const std::string& by,
                             const std::function<void(Values&)>& change, Unreadable unreadable = Unreadable::keep,
                             WriteFailure* failure = nullptr);

std::string lockPath();   // run/.mac-config.lock

// Two upper-case letters from MIRRAVEL_MAC_REGION when it is set and not empty (any other length: none,
// without falling back), else from the system locale's region when that is two characters.
std::optional<std::string> macRegion();

// The regions in which usage reports default to off.
const std::set<std::string>& reportsOffRegions();

std::mutex& lock();

std::string filePath();   // run/mac-config.json in the support directory

// Tests: runs once the new file is written to its temporary name and the old one checked, just before
// the new one takes its place.
void setBeforeReplaceForTesting(std::function<void()> hook);
// Tests: runs before each swap that gives another writer's displaced file back its place.
void setBeforeSwapBackForTesting(std::function<void()> hook);

}  // namespace mv::MacConfigStore
