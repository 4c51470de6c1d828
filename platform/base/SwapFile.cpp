#include "platform/base/SwapFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/base/Files.hpp"

namespace platform::base {

namespace {

void swapError(Error* error, int err, const std::string& context) {
    if (error) *error = Error::posix(err, context);
}

// The spare opened for writing, made anew unless it is a plain file of ours that nothing else links to.
int openSwapSpare(const std::string& spare, mode_t mode) {
    int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd >= 0) {
        struct stat st {};
        // A write lease is had only while no one else has the file open: a reader still holding the version
        // before last (or a mapping of it) keeps it whole, and the spare is made anew instead. Its break (an
        // open of the spare within the instant it is held) is told by a signal that is ignored unless handled.
        ::fcntl(fd, F_SETSIG, SIGURG);
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        ::close(fd);
    }
    // Never written through, and only a file, a link or an empty folder is taken away.
    if (!remove(spare) && lstat(spare).exists) return -1;
    fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Over what the spare held: written from the start, then cut to the new length.
bool writeSpareWhole(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

}  // namespace

bool writeBySwap(const std::string& path, std::string_view bytes, const std::string& spareName, mode_t mode,
                 Error* error) {
    mode &= 07777;
    const std::string spare = joinPath(dirName(path), spareName);
    int fd = openSwapSpare(spare, mode);
    // A spare that cannot be had (a folder in its place): written as any other file, through a temporary.
    if (fd < 0) return writeAtomicUnsynced(path, bytes, mode, error);
    bool ok = writeSpareWhole(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(spare.c_str());
        swapError(error, err, "write " + path);
        return false;
    }
    // Trading places only with a plain file: a folder, link or pipe there is never taken in as the next spare.
    if (const FileInfo there = lstat(path); there.exists && there.isRegular && exchange(spare, path)) return true;
    if (rename(spare, path)) return true;
    err = errno;
    ::unlink(spare.c_str());
    swapError(error, err, "rename " + spare + " to " + path);
    return false;
}

}  // namespace platform::base
