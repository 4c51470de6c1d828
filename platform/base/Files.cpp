#include "platform/base/Files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/base/Log.hpp"
#include "platform/base/Uuid.hpp"

namespace platform::base {

namespace {

FileInfo query(const std::string& path, bool follow) {
    FileInfo info;
    struct statx sx {};
    int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return info;
    info.exists = true;
    mode_t fmt = sx.stx_mode & S_IFMT;
    info.isDir = fmt == S_IFDIR;
    info.isRegular = fmt == S_IFREG;
    info.isSymlink = fmt == S_IFLNK;
    info.mode = sx.stx_mode & 07777;
    info.isExecutable = info.isRegular && (sx.stx_mode & 0111) != 0;
    info.uid = sx.stx_uid;
    info.size = static_cast<int64_t>(sx.stx_size);
    info.mtimeNs = static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000LL + sx.stx_mtime.tv_nsec;
    info.ctimeNs = static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1000000000LL + sx.stx_ctime.tv_nsec;
    info.inode = sx.stx_ino;
    info.links = sx.stx_nlink;
    info.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    if (sx.stx_mask & STATX_BTIME)
        info.birthNs = static_cast<int64_t>(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
    return info;
}

void setError(Error* error, int err, const std::string& context) {
    if (error) *error = Error::posix(err, context);
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

bool copyContents(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        if (!writeAll(out, std::string_view(buf, static_cast<size_t>(r)))) return false;
    }
}

}  // namespace

FileInfo stat(const std::string& path) { return query(path, true); }
FileInfo lstat(const std::string& path) { return query(path, false); }
bool exists(const std::string& path) { return query(path, true).exists; }
bool isDir(const std::string& path) { return query(path, true).isDir; }
bool isRegular(const std::string& path) { return query(path, true).isRegular; }
bool isExecutable(const std::string& path) { return isRegular(path) && ::access(path.c_str(), X_OK) == 0; }
bool isWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

FileStamp stampOf(const FileInfo& info) {
    if (!info.exists) return {};
    return {true, info.device, info.inode, info.size, info.mtimeNs, info.ctimeNs};
}

namespace {

FileStamp stampOf(const struct ::stat& st) {
    // The device as statx tells it, so a stamp from a path and one from an open file compare.
    return {true,
            (static_cast<uint64_t>(major(st.st_dev)) << 32) | minor(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
}

int64_t monotonicNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One line for a file found too large, not one every time a poll finds it again, nor one for every version a
// writer makes of it: at most one a minute for each path.
void logTooLarge(const std::string& path, const FileStamp& stamp, int64_t maxBytes) {
    constexpr int64_t kQuietNs = 60'000'000'000;
    static std::mutex mutex;
    static std::vector<std::pair<std::string, int64_t>> told;   // the latest few paths, and when
    {
        std::lock_guard g(mutex);
        const int64_t now = monotonicNs();
        auto it = std::find_if(told.begin(), told.end(), [&](const auto& t) { return t.first == path; });
        if (it != told.end() && now - it->second < kQuietNs) return;
        if (it != told.end()) told.erase(it);
        if (told.size() >= 32) told.erase(told.begin());
        told.emplace_back(path, now);
    }
    Log::line("files", path + " is larger than " + std::to_string(maxBytes) + " bytes (" +
                           std::to_string(stamp.size) + "); not read");
}

// Reads `fd` to its end and closes it; none on a read error or once more than `maxBytes` came (a file that grows
// while it is read counts as too large).
FileRead::Status readAllAndClose(int fd, size_t sizeHint, int64_t maxBytes, std::string& out) {
    if (sizeHint > 0) out.reserve(sizeHint);
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return FileRead::Status::failed;
        }
        if (r == 0) break;
        if (static_cast<int64_t>(out.size()) + r > maxBytes) {
            ::close(fd);
            return FileRead::Status::tooLarge;
        }
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return FileRead::Status::read;
}

}  // namespace

FileRead readStamped(const std::string& path, int64_t maxBytes) { return readStamped(path, maxBytes, true); }

FileRead readStamped(const std::string& path, int64_t maxBytes, bool logLarge) {
    FileRead result;
    // Non-blocking open: a FIFO standing where a file should be must not hang the reader. The checks are made
    // on the open file itself, so nothing renamed in after a look at the path slips through.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.status = errno == ENOENT || errno == ENOTDIR ? FileRead::Status::missing : FileRead::Status::failed;
        if (result.status == FileRead::Status::failed) result.stamp = stampOf(stat(path));
        return result;
    }
    struct ::stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        result.status = FileRead::Status::failed;
        return result;
    }
    result.stamp = stampOf(st);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = FileRead::Status::notRegular;
        return result;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        result.status = FileRead::Status::tooLarge;
    } else {
        result.status = readAllAndClose(fd, static_cast<size_t>(st.st_size), maxBytes, result.bytes);
    }
    if (result.status == FileRead::Status::tooLarge && logLarge) logTooLarge(path, result.stamp, maxBytes);
    if (!result.ok()) result.bytes.clear();
    return result;
}

std::optional<std::string> readFile(const std::string& path, int64_t maxBytes) {
    FileRead r = readStamped(path, maxBytes);
    if (!r.ok()) return std::nullopt;
    return std::move(r.bytes);
}

std::optional<std::string> readRegular(const std::string& path, int64_t maxBytes) { return readFile(path, maxBytes); }

namespace {
// A stamp is trusted only once the file has stood still this long: a second write within the file system's time
// granularity could keep the stamp of the first.
constexpr int64_t kSettledNs = 50'000'000;
// Times that come in whole seconds may come from a file system that keeps no finer ones (two-second steps the
// coarsest): a write a second later can keep the same stamp.
constexpr int64_t kCoarseSettledNs = 2'050'000'000;

int64_t realNowNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

bool stampSettled(const FileStamp& stamp, int64_t nowNs) {
    if (!stamp.exists) return true;
    const bool coarse = stamp.mtimeNs % 1'000'000'000 == 0 && stamp.ctimeNs % 1'000'000'000 == 0;
    const int64_t step = coarse ? kCoarseSettledNs : kSettledNs;
    // One stamped well ahead of the clock (set so, or the clock stepped back) is no write of just now either.
    auto apart = [&](int64_t ns) { return nowNs - ns > step || ns - nowNs > step; };
    return apart(stamp.mtimeNs) && apart(stamp.ctimeNs);
}

bool WatchedFile::changed(const std::string& path) {
    if (m_looked && m_settled && path == m_path && stampOf(stat(path)) == m_last.stamp) return false;
    m_looked = true;
    m_path = path;
    m_last = readStamped(path, m_maxBytes, m_logLarge);
    m_settled = stampSettled(m_last.stamp, realNowNs());
    return true;
}

std::optional<std::string> readRegularNoFollow(const std::string& path, int64_t maxBytes, bool soleLink) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes || (soleLink && st.st_nlink != 1)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    if (readAllAndClose(fd, static_cast<size_t>(st.st_size), maxBytes, bytes) != FileRead::Status::read) return std::nullopt;
    return bytes;
}

std::optional<std::string> readRange(const std::string& path, int64_t offset, size_t maxBytes) {
    // Another process's file: a FIFO or a device standing there is no file, and never waited for.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Grown as it is read, not made the most asked at once: a large cap costs nothing on a small file (and files
    // of /proc tell no size).
    std::string out;
    if (offset >= 0 && st.st_size > offset)
        out.reserve(static_cast<size_t>(std::min<uint64_t>(maxBytes, static_cast<uint64_t>(st.st_size - offset))));
    char buf[65536];
    size_t got = 0;
    while (got < maxBytes) {
        ssize_t r = ::pread(fd, buf, std::min(sizeof buf, maxBytes - got), static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return out;
}

std::optional<StagedFile> StagedFile::write(const std::string& path, std::string_view bytes, mode_t mode, Error* error,
                                            const std::string& tempName) {
    return stage(path, bytes, mode, error, tempName, true);
}

std::optional<StagedFile> StagedFile::writeUnsynced(const std::string& path, std::string_view bytes, mode_t mode,
                                                    Error* error) {
    return stage(path, bytes, mode, error, {}, false);
}

std::optional<StagedFile> StagedFile::stage(const std::string& path, std::string_view bytes, mode_t mode, Error* error,
                                            const std::string& tempName, bool sync) {
    std::string dir = dirName(path);
    std::string temp = joinPath(dir, tempName.empty() ? "." + baseName(path) + "." + Uuid::make() + ".tmp" : tempName);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (fd < 0) {
        setError(error, errno, "create " + temp);
        return std::nullopt;
    }
    bool ok = ::fchmod(fd, mode & 07777) == 0 && writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        setError(error, err, "write " + path);
        return std::nullopt;
    }
    return StagedFile(std::move(temp), path);
}

StagedFile::~StagedFile() {
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

StagedFile& StagedFile::operator=(StagedFile&& o) noexcept {
    if (this != &o) {
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
        m_temp = std::move(o.m_temp);
        m_path = std::move(o.m_path);
        o.m_temp.clear();
    }
    return *this;
}

bool StagedFile::put(Error* error) {
    if (m_temp.empty()) {
        setError(error, EINVAL, "write " + m_path);
        return false;
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        setError(error, errno, "write " + m_path);
        return false;   // the destructor removes the temporary
    }
    m_temp.clear();
    return true;
}

bool writeAtomic(const std::string& path, std::string_view bytes, mode_t mode, Error* error,
                 const std::string& tempName) {
    auto staged = StagedFile::write(path, bytes, mode, error, tempName);
    return staged && staged->put(error);
}

bool writeAtomicUnsynced(const std::string& path, std::string_view bytes, mode_t mode, Error* error) {
    auto staged = StagedFile::writeUnsynced(path, bytes, mode, error);
    return staged && staged->put(error);
}

bool writeAtomicIn(const std::string& dir, const std::string& name, std::string_view bytes, mode_t mode,
                   mode_t dirMode, Error* error) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        setError(error, EINVAL, "name " + name);
        return false;
    }
    if (!lstat(dir).exists && ::mkdir(dir.c_str(), dirMode & 07777) != 0 && errno != EEXIST) {
        setError(error, errno, "create " + dir);
        return false;
    }
    auto info = lstat(dir);
    if (!info.exists || info.isSymlink || !info.isDir) {
        setError(error, ENOTDIR, info.isSymlink ? "refused a symbolic link at " + dir : "not a folder: " + dir);
        return false;
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) {
        setError(error, errno, "open " + dir);
        return false;
    }
    const std::string temp = "." + name + "." + Uuid::make() + ".tmp";
    bool ok = ::fchmod(dfd, dirMode & 07777) == 0;
    int err = errno;
    int fd = -1;
    if (ok) {
        fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
        if (fd < 0) {
            ok = false;
            err = errno;
        }
    }
    if (ok) {
        ok = ::fchmod(fd, mode & 07777) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
        err = errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::renameat(dfd, temp.c_str(), dfd, name.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (fd >= 0) ::unlinkat(dfd, temp.c_str(), 0);
        setError(error, err, "write " + joinPath(dir, name));
    }
    ::close(dfd);
    return ok;
}

bool writeExclusive(const std::string& path, std::string_view bytes, mode_t mode, Error* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (fd < 0) {
        setError(error, errno, "create " + path);
        return false;
    }
    bool ok = ::fchmod(fd, mode & 07777) == 0 && writeAll(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        setError(error, err, "write " + path);
    }
    return ok;
}

int openAppend(const std::string& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode & 07777);
}

int openFresh(const std::string& path, mode_t mode, Error* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (fd < 0) {
        setError(error, errno, "open " + path);
        return -1;
    }
    ::fchmod(fd, mode & 07777);  // exact mode, past the umask
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

bool makeDirs(const std::string& path, mode_t mode, bool forceMode) {
    if (path.empty()) return false;
    std::string clean = standardizePath(path);
    std::vector<std::string> toMake;
    std::string p = clean;
    while (!p.empty() && p != "/" && p != "." && !isDir(p)) {
        if (lstat(p).exists && !isDir(p)) return false;  // something else stands there
        toMake.push_back(p);
        p = dirName(p);
    }
    for (auto it = toMake.rbegin(); it != toMake.rend(); ++it) {
        if (::mkdir(it->c_str(), mode & 07777) != 0) {
            if (errno != EEXIST || !isDir(*it)) return false;
            continue;
        }
        ::chmod(it->c_str(), mode & 07777);  // exact mode, past the umask
    }
    if (forceMode && toMake.empty()) return ::chmod(clean.c_str(), mode & 07777) == 0;
    return isDir(clean);
}

bool setMode(const std::string& path, mode_t mode) { return ::chmod(path.c_str(), mode & 07777) == 0; }

mode_t currentUmask() {
    // The kernel reports it; setting and restoring it would race with other threads creating files.
    if (auto status = readRegular("/proc/self/status", 1 << 16)) {
        auto at = status->find("\nUmask:");
        if (at != std::string::npos) {
            mode_t mask = 0;
            size_t i = at + 7;
            while (i < status->size() && ((*status)[i] == ' ' || (*status)[i] == '\t')) ++i;
            bool any = false;
            for (; i < status->size() && (*status)[i] >= '0' && (*status)[i] <= '7'; ++i, any = true)
                mask = static_cast<mode_t>(mask * 8 + ((*status)[i] - '0'));
            if (any) return mask & 0777;
        }
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::optional<mode_t> mode(const std::string& path) {
    auto info = stat(path);
    if (!info.exists) return std::nullopt;
    return info.mode;
}

bool setMTime(const std::string& path, int64_t mtimeNs) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    int64_t sec = mtimeNs / 1000000000LL, ns = mtimeNs % 1000000000LL;
    if (ns < 0) {
        ns += 1000000000LL;
        sec -= 1;
    }
    times[1].tv_sec = static_cast<time_t>(sec);
    times[1].tv_nsec = static_cast<long>(ns);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool remove(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == EISDIR || errno == EPERM) return ::rmdir(path.c_str()) == 0;
    return false;
}

bool removeTree(const std::string& path) {
    auto info = lstat(path);
    if (!info.exists) return true;
    if (info.isDir) {
        for (auto& name : listDir(path)) removeTree(joinPath(path, name));
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
    return !lstat(path).exists;
}

bool rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool exchange(const std::string& a, const std::string& b, Error* error) {
#ifndef RENAME_EXCHANGE
    constexpr unsigned RENAME_EXCHANGE = 2;
#endif
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    setError(error, errno, "exchange " + a + " and " + b);
    return false;
}

bool renameNoReplace(const std::string& from, const std::string& to, Error* error) {
#ifndef RENAME_NOREPLACE
    constexpr unsigned RENAME_NOREPLACE = 1;
#endif
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without it: a hard link fails the same way when `to` exists.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        err = errno;
    }
    setError(error, err, "rename " + from + " to " + to);
    return false;
}

std::optional<std::string> moveAside(const std::string& path, const std::string& aside) {
    std::string dir = dirName(aside), name = baseName(aside), ext;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        ext = name.substr(dot);
        name.resize(dot);
    }
    for (int n = 1; n <= 1000; ++n) {
        std::string to = n == 1 ? aside : joinPath(dir, name + " " + std::to_string(n) + ext);
        Error e;
        if (renameNoReplace(path, to, &e)) return to;
        if (e.code != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool copyRegularChunked(const std::string& from, const std::string& to, int64_t limit, mode_t mode,
                        const std::function<void(int64_t)>& progress) {
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct ::stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 20);
    int64_t total = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        total += n;
        if (total > limit) {
            ok = false;
            break;
        }
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
        if (progress) progress(total);
    }
    // A file that shrank or vanished under the copy is no whole copy: ending short of the size it had at the
    // start is a shrink even when the reads reached its new end.
    struct ::stat after {};
    if (ok && (::fstat(in, &after) != 0 || after.st_nlink == 0 || total != after.st_size || total < st.st_size))
        ok = false;
    if (ok && ::fsync(out) != 0) ok = false;
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

std::optional<int64_t> availableBytes(const std::string& path) {
    struct ::statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

bool copyFile(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct ::stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyContents(in, out) && ::fchmod(out, st.st_mode & 07777) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool copyTree(const std::string& from, const std::string& to) {
    auto info = lstat(from);
    if (!info.exists) return false;
    if (info.isSymlink) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink(from.c_str(), buf, sizeof buf - 1);
        if (n < 0) return false;
        return ::symlink(std::string(buf, static_cast<size_t>(n)).c_str(), to.c_str()) == 0;
    }
    if (info.isDir) {
        if (::mkdir(to.c_str(), 0700) != 0 && errno != EEXIST) return false;
        bool ok = true;
        for (auto& name : listDir(from)) ok = copyTree(joinPath(from, name), joinPath(to, name)) && ok;
        return ::chmod(to.c_str(), info.mode) == 0 && ok;
    }
    if (info.isRegular) return copyFile(from, to);
    return false;  // devices, sockets and fifos are not copied
}

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> out;
    DIR* d = ::opendir(path.c_str());
    if (!d) return out;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
void walk(const std::string& root, const std::string& rel, std::vector<TreeEntry>& out) {
    for (auto& name : listDir(rel.empty() ? root : joinPath(root, rel))) {
        std::string r = rel.empty() ? name : rel + "/" + name;
        auto info = lstat(joinPath(root, r));
        out.push_back({r, info});
        if (info.isDir) walk(root, r, out);
    }
}
}  // namespace

std::vector<TreeEntry> walkTree(const std::string& root) {
    std::vector<TreeEntry> out;
    walk(root, "", out);
    return out;
}

std::optional<std::string> resolvePath(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string out = r;
    ::free(r);
    return out;
}

std::string standardizePath(const std::string& path) {
    if (path.empty()) return path;
    bool absolute = path[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    if (out.empty()) out = ".";
    return out;
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (b[0] == '/') return a.back() == '/' ? a + b.substr(1) : a + b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::string dirName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string baseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string extension(const std::string& path) {
    std::string b = baseName(path);
    auto dot = b.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return b.substr(dot + 1);
}

std::optional<FileLock> FileLock::acquire(const std::string& lockPath, double maxWaitSeconds) {
    // Never follows a link standing in its place, never waits on a FIFO.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const long stepNs = 2'000'000;
    for (double waited = 0;; waited += stepNs / 1e9) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= maxWaitSeconds) break;
        timespec ts{0, stepNs};
        ::nanosleep(&ts, nullptr);
    }
    ::close(fd);
    return std::nullopt;
}

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    if (this != &o) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = o.m_fd;
        o.m_fd = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);   // closing the last descriptor lets the lock go
}

}  // namespace platform::base
