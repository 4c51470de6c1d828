#pragma once
// Tar archives unpacked in process with libarchive, checked member by member as they are read: only regular
// files and folders, no absolute names, no "..", no links of either kind, no devices, FIFOs or sockets, a cap on
// the members and on the bytes written. Every name is checked before anything is written, and every write goes
// through the destination folder's own descriptor without following links, so nothing lands outside it. Files
// are hashed as they are written, so the caller can verify them without reading them again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::services::Archive {

struct Limits {
    int64_t maxTotalBytes = int64_t{256} << 20;   // declared and written, over all members
    int64_t maxMembers = 10000;
};

enum class Refusal {
    none,
    unreadable,        // not an archive this reader takes, truncated, or a read error
    badDestination,    // the destination is not an existing folder of ours
    badName,           // absolute, "..", empty, or too long
    link,              // a symbolic or a hard link
    special,           // a device, FIFO, socket or any other kind
    duplicate,         // a member whose name is taken already
    tooLarge,          // past maxTotalBytes
    tooMany,           // past maxMembers
    writeFailed,
    cancelled,
};

const char* name(Refusal refusal);

struct Member {
    std::string path;   // relative, "/" between components, no "." or ".." components
    bool folder = false;
    int64_t size = 0;
    std::string sha256;   // lower-case hexadecimal of what was written; empty for folders or when not hashed
};

struct Result {
    Refusal refusal = Refusal::none;
    std::string detail;               // the member's name or the reader's error, for logs
    std::vector<Member> members;      // in archive order
    int64_t bytes = 0;
    bool ok() const { return refusal == Refusal::none; }
};

struct Options {
    Limits limits;
    bool hashFiles = true;
    // Called on the unpacking thread after each member with the bytes written so far.
    std::function<void(int64_t bytes)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Unpacks the archive file into `destination`, an existing folder (its mode becomes 0700; files are written
// 0600, folders 0700). A refused archive leaves the destination empty. Blocking; for worker threads.
Result unpack(const std::string& archivePath, const std::string& destination, const Options& options = {});

}  // namespace platform::services::Archive
