#include "procket/Scanner.hpp"

#include "procket/ProcFs.hpp"
#include "procket/UnixSockets.hpp"

#include <cstdio>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace mv::procket {

namespace {

constexpr size_t kStatusLimit = 64 * 1024;
constexpr size_t kStatLimit = 4096;
constexpr size_t kArgumentAreaLimit = 1024 * 1024;
constexpr size_t kDescriptorLimit = 16777215 / 8;
constexpr size_t kPathBuffer = 4096;

const char* const kHosts[] = {"cursor", "claude-code", "codex"};

// The two counters of the activity stamp are 32-bit; larger counts wrap, as a stamp only has to change.
int32_t wrap32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

std::optional<std::string> activityOf(const ProcFs& proc, int32_t pid) {
    auto stat = proc.readFile(pid, "stat", kStatLimit);
    if (!stat) return std::nullopt;
    auto fields = parseStat(*stat);
    if (!fields) return std::nullopt;
    // Read and write calls of every thread, the finished ones included.
    auto io = proc.readFile(pid, "io", kStatusLimit);
    if (!io) return std::nullopt;
    auto reads = parseField(*io, "syscr");
    auto writes = parseField(*io, "syscw");
    if (!reads || !writes) return std::nullopt;
    // Context switches of the live threads: a thread that waits for anything, or is put off the processor,
    // adds one.
    auto tids = proc.threads(pid);
    if (!tids || tids->empty()) return std::nullopt;
    uint64_t switches = 0;
    bool any = false;
    for (int32_t tid : *tids) {
        auto status = proc.readThreadFile(pid, tid, "status", kStatusLimit);
        if (!status) continue; // the thread has ended
        auto voluntary = parseField(*status, "voluntary_ctxt_switches");
        auto forced = parseField(*status, "nonvoluntary_ctxt_switches");
        if (!voluntary || !forced) return std::nullopt;
        switches += *voluntary + *forced;
        any = true;
    }
    if (!any) return std::nullopt;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%llu:%llu:%d:%d", static_cast<unsigned long long>(fields->utime),
                  static_cast<unsigned long long>(fields->stime), wrap32(*reads + *writes), wrap32(switches));
    return std::string(buf);
}

struct Tally {
    int32_t sockets = 0;
    int channels = 0;
    uint64_t queued = 0;
};

// Sockets held, and the bytes waiting on standard input and output; nothing when the table is unusable.
std::optional<Tally> tallyDescriptors(const ProcFs& proc, UnixSockets& unix, int32_t pid, const ScanHooks& hooks) {
    auto first = proc.descriptors(pid, kDescriptorLimit);
    if (hooks.betweenTableReads) hooks.betweenTableReads(pid);
    auto second = proc.descriptors(pid, kDescriptorLimit);
    if (!first || !second || first->empty() || *first != *second) return std::nullopt;

    Tally t;
    for (const auto& d : *first) {
        if (auto inode = inodeOf(d.target, "socket")) {
            if (d.fd > 2) {
                ++t.sockets;
                continue;
            }
            bool available = false;
            auto info = unix.find(*inode, available);
            if (!available) return std::nullopt; // cannot tell an unnamed local socket from another socket
            std::optional<UnixSocketInfo> peer;
            if (info && info->peer != 0) peer = unix.findCached(info->peer);
            bool unnamed = info && !info->named && !(peer && peer->named);
            if (!unnamed) {
                ++t.sockets;
            } else if (info->datagram && d.fd <= 1) {
                // The kernel reports only the first waiting datagram, so the bytes waiting cannot be counted:
                // the channel is left uncounted, and with it "stdioQueued".
            } else if (d.fd == 0) {
                ++t.channels;
                t.queued += info->received;
            } else if (d.fd == 1) {
                // What this process wrote and its reader has not taken yet waits in the peer's queue.
                ++t.channels;
                t.queued += peer ? peer->received : 0;
            }
        } else if (auto pipe = inodeOf(d.target, "pipe"); pipe && d.fd <= 1) {
            if (auto bytes = proc.pipeQueued(pid, d.fd, *pipe)) {
                ++t.channels;
                t.queued += *bytes;
            }
        }
    }
    return t;
}

bool isHost(const std::string& s) {
    for (const char* h : kHosts)
        if (s == h) return true;
    return false;
}

} // namespace

std::string Identity::birth() const {
    return std::to_string(startSeconds) + ":" + std::to_string(startMicros);
}

double Identity::startedAt() const {
    return static_cast<double>(startSeconds) * 1000.0 + static_cast<double>(startMicros) / 1000.0;
}

nlohmann::json Identity::toJson() const {
    return nlohmann::json{{"pid", pid},     {"ppid", ppid},         {"uid", uid},
                          {"executable", executable}, {"birth", birth()}, {"startedAt", startedAt()}};
}

Scanner::Scanner(const ProcFs& proc) : proc_(proc), uid_(::getuid()), ticksPerSecond_(::sysconf(_SC_CLK_TCK)) {}

std::optional<uint64_t> Scanner::bootTime() {
    // Read once, so every stamp of one run rests on the same boot time.
    if (!bootTimeRead_) {
        bootTimeRead_ = true;
        if (auto stat = proc_.readSystemFile("stat", 1024 * 1024)) bootTime_ = parseBootTime(*stat);
    }
    return bootTime_;
}

std::optional<Identity> Scanner::identity(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto exe = proc_.readLink(pid, "exe", kPathBuffer);
    if (!exe) return std::nullopt;
    return identityWithPath(pid, std::move(*exe));
}

std::optional<Identity> Scanner::identityWithPath(int32_t pid, std::string executable) {
    if (ticksPerSecond_ <= 0) return std::nullopt;
    auto status = proc_.readFile(pid, "status", kStatusLimit);
    if (!status) return std::nullopt;
    auto ids = parseStatusUids(*status);
    if (!ids || ids->real != uid_ || ids->effective != uid_) return std::nullopt;
    // /proc answers for a thread's id too; only a thread-group leader is a process.
    auto tgid = parseField(*status, "Tgid");
    if (!tgid || *tgid != static_cast<uint64_t>(pid)) return std::nullopt;
    if (!validUtf8(executable)) return std::nullopt;
    auto stat = proc_.readFile(pid, "stat", kStatLimit);
    if (!stat) return std::nullopt;
    auto fields = parseStat(*stat);
    auto boot = bootTime();
    if (!fields || !boot) return std::nullopt;
    const auto hz = static_cast<uint64_t>(ticksPerSecond_);
    Identity id;
    id.pid = pid;
    id.ppid = fields->ppid;
    id.uid = ids->effective;
    id.executable = std::move(executable);
    id.startSeconds = *boot + fields->startTicks / hz;
    id.startMicros = (fields->startTicks % hz) * 1000000 / hz;
    return id;
}

std::optional<nlohmann::json> Scanner::scan(const std::string& executable, const std::string& script,
                                            const ScanHooks& hooks) {
    auto pids = proc_.listPids();
    if (!pids) return std::nullopt;
    UnixSockets unix;
    auto out = nlohmann::json::array();
    for (int32_t pid : *pids) {
        // The path first: a process is read in depth only once its executable matched.
        auto exe = proc_.readLink(pid, "exe", kPathBuffer);
        if (!exe || *exe != executable) continue;
        auto before = identityWithPath(pid, std::move(*exe));
        if (!before) continue;

        std::vector<std::string> argv;
        if (auto raw = proc_.readFile(pid, "cmdline", kArgumentAreaLimit))
            if (auto parsed = parseCmdline(*raw)) argv = std::move(*parsed);
        if (argv.size() != 5 || argv[0] != executable || argv[1] != script || argv[2] != "stdio" ||
            argv[3] != "--host" || !isHost(argv[4]))
            continue;

        auto entry = before->toJson();
        entry["argv"] = argv;
        entry["host"] = argv[4];
        if (before->ppid <= uint32_t(INT32_MAX))
            if (auto parent = identity(int32_t(before->ppid))) entry["parent"] = parent->toJson();
        if (auto cwd = proc_.readLink(pid, "cwd", kPathBuffer); cwd && validUtf8(*cwd)) entry["cwd"] = *cwd;
        if (auto activity = activityOf(proc_, pid)) entry["activity"] = *activity;
        if (auto t = tallyDescriptors(proc_, unix, pid, hooks)) {
            entry["sockets"] = t->sockets;
            if (t->channels == 2) entry["stdioQueued"] = t->queued;
        }

        if (hooks.beforeBirthCheck) hooks.beforeBirthCheck(pid);
        // The process may have ended, or its pid may name another process by now.
        auto after = identity(pid);
        if (!after || after->birth() != before->birth()) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

Outcome run(const std::vector<std::string>& args, const ScanHooks& hooks) {
    const bool isIdentity = args.size() == 2 && args[0] == "identity";
    const bool isScan = args.size() == 3 && args[0] == "scan";
    if (!isIdentity && !isScan) return {2, {}};

    ProcFs proc;
    Scanner scanner(proc);
    nlohmann::json result;
    if (isIdentity) {
        auto id = scanner.identity(parsePid(args[1]));
        result = id ? id->toJson() : nlohmann::json(nullptr);
    } else {
        if (!proc.open()) return {1, {}};
        auto entries = scanner.scan(args[1], args[2], hooks);
        if (!entries) return {1, {}};
        result = std::move(*entries);
    }
    try {
        return {0, result.dump()};
    } catch (const nlohmann::json::exception&) {
        return {1, {}};
    }
}

} // namespace mv::procket
