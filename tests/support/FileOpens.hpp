#pragma once
// Counts how often files are opened, to show that a reader leaves an unchanged file alone.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace mvtest {

class FileOpens {
public:
    FileOpens() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The watch's id, or -1.
    int watch(const std::string& path) { return fd_ < 0 ? -1 : ::inotify_add_watch(fd_, path.c_str(), IN_OPEN); }
    void unwatch(int wd) { ::inotify_rm_watch(fd_, wd); }

    // Opens seen since the last call.
    int take() {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t got; (got = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                n += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
        return n;
    }

private:
    int fd_;
};

}  // namespace mvtest
