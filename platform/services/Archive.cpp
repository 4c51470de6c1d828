#include "platform/services/Archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/base/Files.hpp"
#include "platform/services/Crypto.hpp"

namespace platform::services::Archive {

namespace {

constexpr size_t kMaxName = 4096;

struct ArchiveReader {
    struct archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// The member's name as relative components, or false when it is absolute, climbs with "..", or is empty.
bool splitName(const std::string& raw, std::vector<std::string>& parts) {
    parts.clear();
    if (raw.empty() || raw.size() > kMaxName || raw.front() == '/') return false;
    if (raw.find('\0') != std::string::npos) return false;
    size_t pos = 0;
    while (pos <= raw.size()) {
        size_t slash = raw.find('/', pos);
        if (slash == std::string::npos) slash = raw.size();
        std::string part = raw.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.push_back(std::move(part));
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

// Opens (making when missing) each folder of `parts` below `root`, never through a link. -1 when a component
// is taken by anything but a folder.
int openFolders(int root, const std::vector<std::string>& parts, size_t count) {
    int cur = ::dup(root);
    for (size_t i = 0; i < count && cur >= 0; ++i) {
        if (::mkdirat(cur, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
            ::close(cur);
            return -1;
        }
        int next = ::openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(cur);
        cur = next;
    }
    return cur;
}

void emptyFolder(const std::string& dir) {
    for (const auto& name : base::listDir(dir)) base::removeTree(base::joinPath(dir, name));
}

}  // namespace

const char* name(Refusal refusal) {
    switch (refusal) {
        case Refusal::none: return "none";
        case Refusal::unreadable: return "unreadable";
        case Refusal::badDestination: return "bad destination";
        case Refusal::badName: return "bad name";
        case Refusal::link: return "link";
        case Refusal::special: return "special file";
        case Refusal::duplicate: return "duplicate";
        case Refusal::tooLarge: return "too large";
        case Refusal::tooMany: return "too many members";
        case Refusal::writeFailed: return "write failed";
        case Refusal::cancelled: return "cancelled";
    }
    return "?";
}

Result unpack(const std::string& archivePath, const std::string& destination, const Options& options) {
    Result result;
    auto refuse = [&](Refusal r, std::string detail, bool clean = true) {
        result.refusal = r;
        result.detail = std::move(detail);
        result.members.clear();
        if (clean) emptyFolder(destination);
        return result;
    };

    Fd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat rootStat {};
    if (root.fd < 0 || ::fstat(root.fd, &rootStat) != 0 || rootStat.st_uid != ::geteuid())
        return refuse(Refusal::badDestination, destination, false);
    ::fchmod(root.fd, 0700);

    Fd in(::open(archivePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat inStat {};
    if (in.fd < 0 || ::fstat(in.fd, &inStat) != 0 || !S_ISREG(inStat.st_mode))
        return refuse(Refusal::unreadable, archivePath);
    int flags = ::fcntl(in.fd, F_GETFL);
    if (flags >= 0) ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);

    ArchiveReader reader;
    struct archive* a = reader.a;
    archive_read_support_format_tar(a);
    // Only filters built into the library: the "all" set would start outside programs for some.
    archive_read_support_filter_none(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    if (archive_read_open_fd(a, in.fd, 1 << 16) != ARCHIVE_OK) return refuse(Refusal::unreadable, archive_error_string(a) ? archive_error_string(a) : "");

    const auto& limits = options.limits;
    std::vector<std::string> parts;
    std::vector<char> buf(1 << 16);
    // Every header counts, the archive's own top folder ("./") too: a compressed archive can repeat one
    // skipped entry past any member cap.
    int64_t headers = 0;
    for (;;) {
        if (options.cancel && options.cancel->load()) return refuse(Refusal::cancelled, "");
        struct archive_entry* entry = nullptr;
        int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            const char* e = archive_error_string(a);
            return refuse(Refusal::unreadable, e ? e : "");
        }
        const char* rawName = archive_entry_pathname(entry);
        std::string raw = rawName ? rawName : "";
        if (static_cast<int64_t>(result.members.size()) >= limits.maxMembers || ++headers > limits.maxMembers + 1)
            return refuse(Refusal::tooMany, raw);
        if (archive_entry_hardlink(entry) != nullptr) return refuse(Refusal::link, raw);
        mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) return refuse(Refusal::link, raw);
        if (type != AE_IFREG && type != AE_IFDIR) return refuse(Refusal::special, raw);
        if (!splitName(raw, parts)) return refuse(Refusal::badName, raw);
        if (parts.empty()) {
            if (type == AE_IFDIR) continue;   // the archive's own top folder, "./"
            return refuse(Refusal::badName, raw);
        }
        Member member;
        member.path = joined(parts);
        // Past the system's path limit a member could be written (folder by folder) but never listed, checked
        // or removed by its path again.
        if (destination.size() + 1 + member.path.size() >= PATH_MAX) return refuse(Refusal::badName, raw);
        member.folder = type == AE_IFDIR;
        if (member.folder) {
            Fd dir(openFolders(root.fd, parts, parts.size()));
            if (dir.fd < 0) return refuse(Refusal::duplicate, raw);
            result.members.push_back(std::move(member));
            continue;
        }
        int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        if (declared < 0 || declared > limits.maxTotalBytes - result.bytes) return refuse(Refusal::tooLarge, raw);
        Fd parent(openFolders(root.fd, parts, parts.size() - 1));
        if (parent.fd < 0) return refuse(Refusal::duplicate, raw);
        Fd out(::openat(parent.fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return refuse(errno == EEXIST ? Refusal::duplicate : Refusal::writeFailed, raw);
        Crypto::Sha256 hash;
        for (;;) {
            if (options.cancel && options.cancel->load()) return refuse(Refusal::cancelled, raw);
            la_ssize_t got = archive_read_data(a, buf.data(), buf.size());
            if (got < 0) {
                const char* e = archive_error_string(a);
                return refuse(Refusal::unreadable, e ? e : raw);
            }
            if (got == 0) break;
            if (got > limits.maxTotalBytes - result.bytes) return refuse(Refusal::tooLarge, raw);
            const char* p = buf.data();
            size_t left = static_cast<size_t>(got);
            while (left > 0) {
                ssize_t put = ::write(out.fd, p, left);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return refuse(Refusal::writeFailed, raw);
                p += put;
                left -= static_cast<size_t>(put);
            }
            if (options.hashFiles) hash.update(std::string_view(buf.data(), static_cast<size_t>(got)));
            result.bytes += got;
            member.size += got;
        }
        if (::close(out.fd) != 0) {
            out.fd = -1;
            return refuse(Refusal::writeFailed, raw);
        }
        out.fd = -1;
        if (options.hashFiles) member.sha256 = hash.hexDigest();
        result.members.push_back(std::move(member));
        if (options.progress) options.progress(result.bytes);
    }
    return result;
}

}  // namespace platform::services::Archive
