#pragma once
// File queries and whole-file operations. Paths are plain strings; nothing here throws.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.hpp"

namespace platform::base {

struct FileInfo {
    bool exists = false;
    bool isDir = false;
    bool isRegular = false;
    bool isSymlink = false;      // only ever true from lstat()
    bool isExecutable = false;   // regular file with an execute bit for someone
    int64_t size = 0;
    mode_t mode = 0;             // permission bits only (07777)
    uid_t uid = 0;
    int64_t mtimeNs = 0;         // nanoseconds since 1970
    int64_t ctimeNs = 0;         // last change of contents or inode, nanoseconds since 1970
    uint64_t inode = 0;
    uint64_t device = 0;
    uint64_t links = 0;          // names the file has (a hard link elsewhere makes it more than one)
    std::optional<int64_t> birthNs;  // creation time where the file system records it

    double mtime() const { return static_cast<double>(mtimeNs) / 1e9; }  // seconds since 1970
    std::optional<double> birthTime() const {
        return birthNs ? std::optional<double>(static_cast<double>(*birthNs) / 1e9) : std::nullopt;
    }
};

// What tells one version of a file from the next: a rename brings another inode, and a rewrite in place moves
// the change time even when it keeps the size and puts the modification time back.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const FileInfo& info);
// Whether a stamp taken at nowNs (nanoseconds since 1970) can be trusted to move with the next write: both its
// times lie further from now than the file system's step (50 ms; two seconds where they come in whole seconds, as
// on file systems that keep no finer time), so a write after now would give another stamp.
bool stampSettled(const FileStamp& stamp, int64_t nowNs);

// Follows the last link.
FileInfo stat(const std::string& path);
// Does not follow the last link.
FileInfo lstat(const std::string& path);
bool exists(const std::string& path);      // any kind, a dangling link counts as absent
bool isDir(const std::string& path);
bool isRegular(const std::string& path);
bool isExecutable(const std::string& path);  // regular file this process may execute
bool isWritable(const std::string& path);

// An advisory lock (flock) on a lock file made beside what it guards, held while the object lives. Another
// process taking the same lock file waits for it. acquire waits at most maxWaitSeconds, then gives none.
class FileLock {
public:
    static std::optional<FileLock> acquire(const std::string& lockPath, double maxWaitSeconds);
    FileLock(FileLock&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    FileLock& operator=(FileLock&& o) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The most read of a file when its reader names no smaller cap.
inline constexpr int64_t kReadCap = 16 << 20;

// Regular files only (a folder, FIFO, socket or device reads as none, at once), up to maxBytes.
std::optional<std::string> readFile(const std::string& path, int64_t maxBytes = kReadCap);
// A file another program writes: only a regular file, opened without waiting (a FIFO or a device is refused
// at once rather than holding the caller), and none when it is larger than maxBytes. Both readers log one line
// for each version of a file found past its cap.
std::optional<std::string> readRegular(const std::string& path, int64_t maxBytes);

// One reading of another program's file, with the stamp of the very file that was opened.
struct FileRead {
    enum class Status { read, missing, notRegular, tooLarge, failed };
    Status status = Status::missing;
    std::string bytes;   // when read
    FileStamp stamp;     // exists == false when missing
    bool ok() const { return status == Status::read; }
};
FileRead readStamped(const std::string& path, int64_t maxBytes);
// logLarge false: a file found too large is left for the caller to tell (a reader with its own limit on lines).
FileRead readStamped(const std::string& path, int64_t maxBytes, bool logLarge);

// Another program's file, looked at again and again (a poll) but read only when its stamp moved since the last
// look, so a file that did not parse is not parsed again until it is another file. A file written within the
// last 50 ms is read again at the next look (its stamp may not have moved yet); one stamped well ahead of the
// clock is not.
class WatchedFile {
public:
    explicit WatchedFile(int64_t maxBytes, bool logLarge = true) : m_maxBytes(maxBytes), m_logLarge(logLarge) {}
    // True on the first look and whenever the file is another version than at the last one; last() holds it.
    bool changed(const std::string& path);
    const FileRead& last() const { return m_last; }
    // The bytes of the last reading, handed over rather than kept (last() keeps its status and stamp).
    std::string take() { return std::move(m_last.bytes); }
    // The next look reads again whatever the stamp.
    void forget() { m_looked = false; }

private:
    int64_t m_maxBytes;
    bool m_logLarge;
    bool m_looked = false;
    bool m_settled = false;
    std::string m_path;
    FileRead m_last;
};
// The same, and a symbolic link standing at path is refused rather than followed: only the folder's own file
// is read, never one a link points at elsewhere.
// With soleLink, a file that has another name as well (a hard link, perhaps to a file elsewhere) is refused too.
std::optional<std::string> readRegularNoFollow(const std::string& path, int64_t maxBytes, bool soleLink = false);
// At most maxBytes from offset of a regular file (a FIFO or a device reads as none, at once).
std::optional<std::string> readRange(const std::string& path, int64_t offset, size_t maxBytes);

// Whole-file write: a temporary in the same folder, then rename(2); a reader never sees half a file.
// The file ends with exactly `mode` (not filtered by the umask). The temporary is removed on any failure.
// tempName: a bare file name for the temporary (default ".<name>.<UUID>.tmp").
bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode = 0644, Error* error = nullptr,
                 const std::string& tempName = {});
// The same without syncing the temporary first: for a file rewritten every few seconds whose loss on a crash
// costs nothing (a reader still never sees half of it, only the previous, the new or after a crash possibly no
// file). A missing folder is an error, as for writeAtomic.
bool writeAtomicUnsynced(const std::string& path, std::string_view bytes, mode_t mode = 0644, Error* error = nullptr);
// The slow half of writeAtomic on its own: the temporary written and synced, put in place later by put(), so a
// writer can check what stands at path just before replacing it. Removed unless put.
class StagedFile {
public:
    static std::optional<StagedFile> write(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                                           Error* error = nullptr, const std::string& tempName = {});
    // The same, the temporary left unsynced (see writeAtomicUnsynced).
    static std::optional<StagedFile> writeUnsynced(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                                                   Error* error = nullptr);
    StagedFile(StagedFile&& o) noexcept : m_temp(std::move(o.m_temp)), m_path(std::move(o.m_path)) { o.m_temp.clear(); }
    StagedFile& operator=(StagedFile&& o) noexcept;
    StagedFile(const StagedFile&) = delete;
    ~StagedFile();
    bool put(Error* error = nullptr);   // rename(2) over path
    const std::string& path() const { return m_path; }

private:
    static std::optional<StagedFile> stage(const std::string& path, std::string_view bytes, mode_t mode, Error* error,
                                           const std::string& tempName, bool sync);
    StagedFile(std::string temp, std::string path) : m_temp(std::move(temp)), m_path(std::move(path)) {}
    std::string m_temp, m_path;
};
// The same write inside `dir`, which must be a folder of its own: a symbolic link (or anything else) standing
// at `dir` is refused, and the folder is opened without following links, so its mode (set to dirMode) and the
// new file are never changed or written through a link. A missing `dir` is made; its parents must exist.
bool writeAtomicIn(const std::string& dir, const std::string& name, std::string_view bytes, mode_t mode = 0600,
                   mode_t dirMode = 0700, Error* error = nullptr);
// Creates a new file and fails when anything already stands at path (O_EXCL).
bool writeExclusive(const std::string& path, std::string_view bytes, mode_t mode = 0600, Error* error = nullptr);
// Opens for append, creating with mode, close-on-exec; -1 on failure. The caller closes it.
int openAppend(const std::string& path, mode_t mode = 0600);
// A new empty file of exactly `mode` for writing, close-on-exec, in place of whatever file, link, FIFO or
// device stood at path (a folder stays and fails). -1 on failure. The caller closes it (closeFile).
int openFresh(const std::string& path, mode_t mode = 0600, Error* error = nullptr);
void closeFile(int fd);

// mkdir -p. Folders it creates get exactly mode; with forceMode the last folder is re-chmod'ed even if it existed.
bool makeDirs(const std::string& path, mode_t mode = 0755, bool forceMode = false);
bool setMode(const std::string& path, mode_t mode);
// The process's file-creation mask, read without changing it.
mode_t currentUmask();
std::optional<mode_t> mode(const std::string& path);
bool setMTime(const std::string& path, int64_t mtimeNs);
inline bool setMTime(const std::string& path, double seconds) {
    return setMTime(path, static_cast<int64_t>(seconds * 1e9));
}

bool remove(const std::string& path);       // a file, link or empty folder
bool removeTree(const std::string& path);   // never follows links; true when nothing is left
bool rename(const std::string& from, const std::string& to);
// Atomically swaps two existing entries (renameat2 RENAME_EXCHANGE). ENOENT when one is missing; EINVAL or
// ENOSYS where the file system cannot swap.
bool exchange(const std::string& a, const std::string& b, Error* error = nullptr);
// Renames only while nothing stands at `to` (an entry there: false with EEXIST, and `from` stays).
bool renameNoReplace(const std::string& from, const std::string& to, Error* error = nullptr);
// Moves a file out of the way without replacing one moved there before: to `aside`, else to the first free
// of "<name> 2.<ext>", "<name> 3.<ext>"... beside it (up to 1000). The path it went to, none when it stayed.
std::optional<std::string> moveAside(const std::string& path, const std::string& aside);
bool copyFile(const std::string& from, const std::string& to);  // keeps the mode
// Copies a regular file in 1 MiB chunks into a new file of `mode`, following a link at neither end; fails (and
// leaves no copy) past `limit` bytes or when the source shrinks or goes away during the copy. A file that grows
// meanwhile is copied to its new end. `progress` hears the bytes copied after each chunk.
bool copyRegularChunked(const std::string& from, const std::string& to, int64_t limit, mode_t mode,
                        const std::function<void(int64_t copied)>& progress = {});
// Bytes free for this user on the file system of `path`.
std::optional<int64_t> availableBytes(const std::string& path);
// Recursive copy keeping modes and symbolic links (links are copied, not followed).
bool copyTree(const std::string& from, const std::string& to);

// Entry names (no "." or ".."), sorted; unreadable or missing -> empty.
std::vector<std::string> listDir(const std::string& path);
struct TreeEntry {
    std::string relativePath;
    FileInfo info;  // lstat
};
// Every entry below root, depth first, sorted per folder, never following links.
std::vector<TreeEntry> walkTree(const std::string& root);

// realpath; none when the path does not resolve.
std::optional<std::string> resolvePath(const std::string& path);
// Lexical clean-up: repeated '/', "." and ".." removed where possible, no trailing '/'.
std::string standardizePath(const std::string& path);
std::string joinPath(const std::string& a, const std::string& b);
std::string dirName(const std::string& path);
std::string baseName(const std::string& path);
std::string extension(const std::string& path);  // without the dot, "" when none

}  // namespace platform::base
