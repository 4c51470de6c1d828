#include "procket/ProcFs.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::procket {

namespace {

bool isDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

std::optional<uint64_t> toU64(std::string_view s) {
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t d = uint64_t(c - '0');
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::vector<std::string_view> splitBlanks(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads a whole file through an already opened descriptor; more than limit bytes counts as unreadable.
std::optional<std::string> readAll(int fd, size_t limit) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + size_t(n) > limit) return std::nullopt;
        out.append(buf, size_t(n));
    }
    return out;
}

// Numeric entries of a directory in the order the kernel lists them; nothing when the walk fails midway.
std::optional<std::vector<int32_t>> numericEntries(int dirFd) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return std::nullopt;
    }
    std::vector<int32_t> ids;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                ::closedir(dir);
                return std::nullopt;
            }
            break;
        }
        if (!isDigits(e->d_name)) continue;
        auto v = toU64(e->d_name);
        if (!v || *v > uint64_t(INT32_MAX)) continue;
        ids.push_back(int32_t(*v));
    }
    ::closedir(dir);
    return ids;
}

} // namespace

bool validUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::optional<StatFields> parseStat(std::string_view text) {
    // The command name in parentheses may hold anything, so the fields start after the last ')'.
    auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    auto f = splitBlanks(text.substr(close + 1));
    // f[0] is field 3 (state); field k is f[k - 3].
    if (f.size() < 20) return std::nullopt;
    auto ppid = toU64(f[1]);
    auto ut = toU64(f[11]);
    auto st = toU64(f[12]);
    auto start = toU64(f[19]);
    if (!ppid || !ut || !st || !start || *ppid > UINT32_MAX) return std::nullopt;
    return StatFields{uint32_t(*ppid), *ut, *st, *start};
}

std::optional<uint64_t> parseField(std::string_view text, std::string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(pos, end - pos);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            auto f = splitBlanks(line.substr(key.size() + 1));
            if (f.size() != 1) return std::nullopt;
            return toU64(f[0]);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

std::optional<Uids> parseStatusUids(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(pos, end - pos);
        if (line.substr(0, 4) == "Uid:") {
            auto f = splitBlanks(line.substr(4));
            if (f.size() < 2) return std::nullopt;
            auto r = toU64(f[0]);
            auto e = toU64(f[1]);
            if (!r || !e || *r > UINT32_MAX || *e > UINT32_MAX) return std::nullopt;
            return Uids{uint32_t(*r), uint32_t(*e)};
        }
        pos = end + 1;
    }
    return std::nullopt;
}

std::optional<uint64_t> parseBootTime(std::string_view procStat) {
    size_t pos = 0;
    while (pos < procStat.size()) {
        size_t end = procStat.find('\n', pos);
        if (end == std::string_view::npos) end = procStat.size();
        auto line = procStat.substr(pos, end - pos);
        if (line.substr(0, 6) == "btime ") {
            auto f = splitBlanks(line.substr(6));
            if (f.size() != 1) return std::nullopt;
            return toU64(f[0]);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> parseCmdline(std::string_view raw) {
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t nul = raw.find('\0', pos);
        if (nul == std::string_view::npos) return std::nullopt; // a last string without its end
        if (args.size() == 1000) return std::nullopt;
        std::string_view arg = raw.substr(pos, nul - pos);
        if (!validUtf8(arg)) return std::nullopt;
        args.emplace_back(arg);
        pos = nul + 1;
    }
    if (args.empty()) return std::nullopt;
    return args;
}

std::optional<uint64_t> inodeOf(std::string_view target, std::string_view kind) {
    if (target.size() < kind.size() + 4 || target.substr(0, kind.size()) != kind) return std::nullopt;
    auto rest = target.substr(kind.size());
    if (rest.substr(0, 2) != ":[" || rest.back() != ']') return std::nullopt;
    return toU64(rest.substr(2, rest.size() - 3));
}

int32_t parsePid(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    const int64_t cap = int64_t(INT32_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > cap) v = cap;
    }
    if (negative) return v >= cap ? INT32_MIN : int32_t(-v);
    return v >= cap ? INT32_MAX : int32_t(v);
}

ProcFs::ProcFs(const char* root) { dirFd_ = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

ProcFs::~ProcFs() {
    if (dirFd_ >= 0) ::close(dirFd_);
}

std::optional<std::vector<int32_t>> ProcFs::listPids() const {
    if (dirFd_ < 0) return std::nullopt;
    int fd = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return numericEntries(fd);
}

std::optional<std::string> ProcFs::readRelative(const std::string& path, size_t limit) const {
    if (dirFd_ < 0) return std::nullopt;
    int fd = ::openat(dirFd_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    auto out = readAll(fd, limit);
    ::close(fd);
    return out;
}

std::optional<std::string> ProcFs::readFile(int32_t pid, const char* name, size_t limit) const {
    return readRelative(std::to_string(pid) + "/" + name, limit);
}

std::optional<std::string> ProcFs::readSystemFile(const char* name, size_t limit) const {
    return readRelative(name, limit);
}

std::optional<std::string> ProcFs::readThreadFile(int32_t pid, int32_t tid, const char* name, size_t limit) const {
    return readRelative(std::to_string(pid) + "/task/" + std::to_string(tid) + "/" + name, limit);
}

std::optional<std::string> ProcFs::readLink(int32_t pid, const char* name, size_t bufferSize) const {
    if (dirFd_ < 0 || bufferSize < 2) return std::nullopt;
    std::string path = std::to_string(pid) + "/" + name;
    std::string buf(bufferSize, '\0');
    ssize_t n = ::readlinkat(dirFd_, path.c_str(), buf.data(), buf.size());
    // A full buffer may hold a cut-off path.
    if (n <= 0 || size_t(n) >= buf.size()) return std::nullopt;
    buf.resize(size_t(n));
    return buf;
}

std::optional<std::vector<int32_t>> ProcFs::threads(int32_t pid) const {
    if (dirFd_ < 0) return std::nullopt;
    std::string path = std::to_string(pid) + "/task";
    int fd = ::openat(dirFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return numericEntries(fd);
}

std::optional<std::vector<Descriptor>> ProcFs::descriptors(int32_t pid, size_t maxEntries) const {
    if (dirFd_ < 0) return std::nullopt;
    std::string path = std::to_string(pid) + "/fd";
    int fd = ::openat(dirFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto numbers = numericEntries(fd);
    if (!numbers || numbers->size() > maxEntries) return std::nullopt;
    std::vector<Descriptor> out;
    out.reserve(numbers->size());
    for (int32_t n : *numbers) {
        std::string name = "fd/" + std::to_string(n);
        auto target = readLink(pid, name.c_str(), 4096);
        if (!target) return std::nullopt; // closed while being read: the table is moving
        out.push_back({n, std::move(*target)});
    }
    std::sort(out.begin(), out.end(), [](const Descriptor& a, const Descriptor& b) { return a.fd < b.fd; });
    return out;
}

std::optional<uint64_t> ProcFs::pipeQueued(int32_t pid, int fd, uint64_t inode) const {
    if (dirFd_ < 0) return std::nullopt;
    // First a handle that opens nothing, to check that the descriptor still names that pipe; only then the
    // pipe itself, through the handle, so the descriptor cannot be swapped for a device in between.
    std::string path = std::to_string(pid) + "/fd/" + std::to_string(fd);
    int handle = ::openat(dirFd_, path.c_str(), O_PATH | O_CLOEXEC);
    if (handle < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(handle, &st) != 0 || !S_ISFIFO(st.st_mode) || uint64_t(st.st_ino) != inode) {
        ::close(handle);
        return std::nullopt;
    }
    // Read-only and non-blocking: never becomes a writer (that would hide an end of file), never waits,
    // and is never read from.
    std::string again = "self/fd/" + std::to_string(handle);
    int own = ::openat(dirFd_, again.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ::close(handle);
    if (own < 0) return std::nullopt;
    std::optional<uint64_t> out;
    int queued = 0;
    if (::ioctl(own, FIONREAD, &queued) == 0 && queued >= 0) out = uint64_t(queued);
    ::close(own);
    return out;
}

} // namespace mv::procket
