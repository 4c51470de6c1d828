#pragma once
// Readers of the kernel's per-process files under /proc, and the pure parsers behind them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::procket {

// The fields of /proc/<pid>/stat the scanner uses, all in the kernel's own units.
struct StatFields {
    uint32_t ppid = 0;
    uint64_t utime = 0;      // clock ticks
    uint64_t stime = 0;      // clock ticks
    uint64_t startTicks = 0; // clock ticks since boot
};

struct Uids {
    uint32_t real = 0;
    uint32_t effective = 0;
};

// One open descriptor: its number and the kernel's name for what it refers to ("pipe:[12]", "/dev/pts/3").
struct Descriptor {
    int fd = -1;
    std::string target;
    bool operator==(const Descriptor&) const = default;
};

bool validUtf8(std::string_view text);

// Parsers; each answers nothing when the text is not what the kernel writes.
std::optional<StatFields> parseStat(std::string_view text);
std::optional<Uids> parseStatusUids(std::string_view text);
std::optional<uint64_t> parseField(std::string_view text, std::string_view key); // "key:<blanks>number" line
std::optional<uint64_t> parseBootTime(std::string_view procStat);
// The NUL-separated argument list, with the same limits as the kernel's own argument area reader:
// 1 to 1000 strings, each ended by a NUL and valid UTF-8.
std::optional<std::vector<std::string>> parseCmdline(std::string_view raw);
// "pipe:[123]" -> 123 for the given kind.
std::optional<uint64_t> inodeOf(std::string_view target, std::string_view kind);
// atoi's reading: leading blanks, an optional sign, digits up to the first other character; no number reads as 0.
// Values beyond 32 bits saturate instead of being undefined.
int32_t parsePid(std::string_view text);

// The /proc directory held open for one run, so that every path is resolved relative to it.
class ProcFs {
public:
    explicit ProcFs(const char* root = "/proc");
    ~ProcFs();
    ProcFs(const ProcFs&) = delete;
    ProcFs& operator=(const ProcFs&) = delete;

    bool open() const { return dirFd_ >= 0; }
    // The process ids in the order the kernel lists them; nothing when the list cannot be read whole.
    std::optional<std::vector<int32_t>> listPids() const;

    std::optional<std::string> readFile(int32_t pid, const char* name, size_t limit) const;
    std::optional<std::string> readLink(int32_t pid, const char* name, size_t bufferSize) const;
    std::optional<std::string> readSystemFile(const char* name, size_t limit) const;
    // Every descriptor of the process, sorted by number; nothing when the table cannot be read.
    std::optional<std::vector<Descriptor>> descriptors(int32_t pid, size_t maxEntries) const;
    // The bytes held in the pipe on descriptor fd, through the kernel's own count; the pipe is opened for
    // reading without blocking, checked to be the same pipe, never read, and closed at once.
    std::optional<uint64_t> pipeQueued(int32_t pid, int fd, uint64_t inode) const;
    // Thread ids of the process.
    std::optional<std::vector<int32_t>> threads(int32_t pid) const;
    std::optional<std::string> readThreadFile(int32_t pid, int32_t tid, const char* name, size_t limit) const;

private:
    std::optional<std::string> readRelative(const std::string& path, size_t limit) const;
    int dirFd_ = -1;
};

} // namespace mv::procket
