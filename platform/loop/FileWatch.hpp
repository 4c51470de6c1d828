#pragma once
// Events of one folder (inotify), delivered on the main thread. An atomic rename-over shows as a move
// into the folder, so it fires like any other write.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::loop {

struct FileEvent {
    std::string name;        // the entry within the folder; empty for the folder itself
    uint32_t mask = 0;       // IN_* bits
    bool created() const;
    bool deleted() const;
    bool movedFrom() const;
    bool movedTo() const;
    bool closedWrite() const;
    bool folderGone() const; // the folder itself was moved or deleted; the watch has ended
    bool overflowed() const; // the kernel's queue overflowed: events were lost, look again
};

class FileWatch {
public:
    FileWatch() = default;
    FileWatch(FileWatch&&) noexcept;
    FileWatch& operator=(FileWatch&&) noexcept;
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    ~FileWatch();

    // Watches IN_CREATE, IN_DELETE, IN_MOVED_FROM/TO, IN_MOVE_SELF, IN_DELETE_SELF and IN_CLOSE_WRITE.
    // The folder is created (0755) when missing if `create` is set. Inactive when it cannot be watched.
    static FileWatch folder(const std::string& path, std::function<void(const FileEvent&)> fn, bool create = true);

    bool isActive() const;
    void cancel();                 // closes the descriptor
    const std::string& path() const;

private:
    struct State;
    std::shared_ptr<State> m;
};

}  // namespace platform::loop
