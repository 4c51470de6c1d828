#include "platform/loop/FileWatch.hpp"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

bool FileEvent::created() const { return mask & IN_CREATE; }
bool FileEvent::deleted() const { return mask & IN_DELETE; }
bool FileEvent::movedFrom() const { return mask & IN_MOVED_FROM; }
bool FileEvent::movedTo() const { return mask & IN_MOVED_TO; }
bool FileEvent::closedWrite() const { return mask & IN_CLOSE_WRITE; }
bool FileEvent::folderGone() const { return mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED); }
bool FileEvent::overflowed() const { return mask & IN_Q_OVERFLOW; }

struct FileWatch::State : std::enable_shared_from_this<FileWatch::State> {
    std::string path;
    int fd = -1;
    FdWatch watch;
    std::function<void(const FileEvent&)> fn;

    void close() {
        watch.cancel();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void readable() {
        alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        auto keep = shared_from_this();
        for (;;) {
            if (fd < 0) return;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            std::vector<FileEvent> events;
            for (ssize_t off = 0; off < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + off);
                FileEvent e;
                e.mask = ev->mask;
                if (ev->len) e.name = std::string(ev->name, strnlen(ev->name, ev->len));
                events.push_back(std::move(e));
                off += ssize_t(sizeof(inotify_event) + ev->len);
            }
            for (auto& e : events) {
                if (fd < 0) return;        // cancelled by an earlier event's handler
                auto copy = fn;
                if (copy) copy(e);
            }
        }
    }
};

FileWatch::FileWatch(FileWatch&&) noexcept = default;

FileWatch& FileWatch::operator=(FileWatch&& o) noexcept {
    if (this != &o) {
        cancel();
        m = std::move(o.m);
    }
    return *this;
}

FileWatch::~FileWatch() { cancel(); }

FileWatch FileWatch::folder(const std::string& path, std::function<void(const FileEvent&)> fn, bool create) {
    FileWatch w;
    w.m = std::make_shared<State>();
    w.m->path = path;
    w.m->fn = std::move(fn);
    if (create) {
        // mkdir -p
        for (size_t i = 1; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
    }
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return w;
    uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF |
                    IN_CLOSE_WRITE | IN_ONLYDIR;
    if (inotify_add_watch(fd, path.c_str(), mask) < 0) {
        ::close(fd);
        return w;
    }
    w.m->fd = fd;
    std::weak_ptr<State> weak = w.m;
    w.m->watch = RunLoop::main().watchFd(fd, EPOLLIN, [weak](uint32_t) {
        if (auto s = weak.lock()) s->readable();
    });
    return w;
}

bool FileWatch::isActive() const { return m && m->fd >= 0; }

void FileWatch::cancel() {
    if (m) m->close();
}

const std::string& FileWatch::path() const {
    static const std::string none;
    return m ? m->path : none;
}

}  // namespace platform::loop
