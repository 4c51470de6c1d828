#include "tests/support/WorldProcesses.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace mv::testkit {
namespace {

// A process may end while its /proc files are read: the read then fails (ESRCH), and what was read stands.
// (A stream would throw from inside its buffer here.)
std::string readAll(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// `root` as a whole path or a path below it, not as the start of a longer name.
bool names(const std::string& text, const std::string& root) {
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 1)) {
        const size_t end = at + root.size();
        if (end == text.size() || text[end] == '/' || text[end] == '\0' || text[end] == ':') return true;
    }
    return false;
}

// 'Z' (a zombie) or 'X' (dead) counts as gone; so does a process whose entry has already vanished.
bool gone(int pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) return true;
    const char state = stat[paren + 2];
    return state == 'Z' || state == 'X';
}

int parentOf(int pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 4 >= stat.size()) return -1;
    return std::atoi(stat.c_str() + paren + 4);   // ") S 1234 …": state, then the parent
}

std::mutex& registryMutex() {
    static auto* m = new std::mutex;   // never destroyed: the exit handler runs after static destructors
    return *m;
}
std::vector<std::string>& registry() {
    static auto* r = new std::vector<std::string>;
    return *r;
}

}  // namespace

std::vector<int> processesNaming(const std::string& root) {
    std::vector<int> out;
    if (root.empty()) return out;
    const int self = ::getpid();
    const uid_t uid = ::getuid();
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != uid) continue;
        if (gone(static_cast<int>(pid))) continue;
        std::string cmdline = readAll(dir + "/cmdline");
        // A child of ours caught in the middle of its exec shows an empty command line and environment for a
        // moment (the kernel sets them up after letting the parent go on): read again until they are there.
        if (cmdline.empty() && parentOf(static_cast<int>(pid)) == self) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (cmdline.empty() && !gone(static_cast<int>(pid)) && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                cmdline = readAll(dir + "/cmdline");
            }
        }
        if (names(cmdline, root) || names(readAll(dir + "/environ"), root)) out.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
    return out;
}

std::vector<int> endProcessesNaming(const std::string& root) {
    std::vector<int> pids = processesNaming(root);
    const pid_t ownGroup = ::getpgrp();
    for (int pid : pids) {
        // A service leads a session of its own: whatever it started goes with it.
        if (::getpgid(pid) == pid && pid != ownGroup) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::all_of(pids.begin(), pids.end(), gone) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pids;
}

void endAtExit(const std::string& root) {
    std::lock_guard lock(registryMutex());
    registry().push_back(root);
}

void forgetAtExit(const std::string& root) {
    std::lock_guard lock(registryMutex());
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), root), r.end());
}

void endTreesAtExit() {
    std::vector<std::string> roots;
    {
        std::lock_guard lock(registryMutex());
        roots.swap(registry());
    }
    for (const auto& root : roots) {
        endProcessesNaming(root);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}

std::string firstLine(int fd, double seconds) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    return line;
}

}  // namespace mv::testkit
