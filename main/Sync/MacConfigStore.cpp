#include "main/Sync/MacConfigStore.hpp"

#include <cstring>

#include <cerrno>
#include <cmath>
#include <limits>

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"

namespace mv::MacConfigStore {
namespace pb = platform::base;
namespace loop = platform::loop;

namespace {

constexpr const char* kKnownKeys[] = {"version", "revision", "agent_use", "auto_cover",
                                      "mirror_days", "reports", "updated_at", "updated_by"};
// A settings file larger than this is unreadable: a few members, never parsed on the main thread past a few
// milliseconds.
constexpr int64_t kFileCap = 256 << 10;
// A file rewritten by another process this many times in a row while we change it: give up.
constexpr int kAttempts = 8;

// Swaps back in a row while the other writer keeps putting files in between them: give up on the rest.
constexpr int kSwapsBack = 64;

std::function<void()>& beforeReplace() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& afterSwap() {
    static std::function<void()> hook;
    return hook;
}

std::optional<std::string> twoUpper(const std::string& s) {
    // The region is asked for at every reload of the settings and is the same each time.
    thread_local std::optional<std::pair<std::string, std::optional<std::string>>> last;
    if (last && last->first == s) return last->second;
    std::optional<std::string> out;
    if (pb::Text::graphemeCount(s) == 2) out = pb::Text::uppercase(s);
    last.emplace(s, out);
    return out;
}

// The file as found: whether anything stands there, its bytes, and its JSON object.
struct Disk {
    bool exists = false;
    std::optional<std::string> bytes;
    std::optional<pb::Json> object;
};

// What the last file a plain read found read as, kept while its stamp holds: the model looks again at every change
// in the run folder and every few seconds, and a file that did not parse is not parsed again until it changed.
struct Seen {
    std::string path;
    pb::FileStamp stamp;
    Reading reading;
};
std::optional<Seen>& lastSeen() {
    static std::optional<Seen> seen;
    return seen;
}

// Written well before now (or stamped ahead of the clock), by the file system's step: a second write would give
// another stamp.
bool settled(const pb::FileStamp& s) {
    return pb::stampSettled(s, static_cast<int64_t>(loop::SystemClock::shared().now() * 1e9));
}

// `settledStamp`: set to the stamp of the regular file read when it is the very one looked at and stands still.
Disk readDisk(std::optional<pb::FileStamp>* settledStamp = nullptr) {
    Disk d;
    const std::string path = filePath();
    const pb::FileInfo there = pb::lstat(path);
    d.exists = there.exists;
    // Only the file itself: a link standing in its place is not followed, so another file never passes for it.
    if (!d.exists || !there.isRegular) return d;
    const pb::FileStamp stamp = pb::stampOf(there);
    pb::FileRead r = pb::readStamped(path, kFileCap);
    if (r.ok()) {
        if (auto parsed = pb::parse(r.bytes); parsed && parsed->is_object()) d.object = std::move(*parsed);
        d.bytes = std::move(r.bytes);
    }
    if (settledStamp && r.stamp == stamp && settled(stamp)) *settledStamp = stamp;
    return d;
}

std::optional<bool> flag(const pb::Json& o, const char* key) { return pb::boolean(o, key); }

// The counter stops at the largest integer rather than wrap; a count written beyond it reads as that.
constexpr int64_t kLargestRevision = std::numeric_limits<int64_t>::max();

bool beyondLargest(const pb::Json& n) {
    if (n.is_number_unsigned()) return n.get<uint64_t>() > static_cast<uint64_t>(kLargestRevision);
    if (!n.is_number_float()) return false;
    const double d = n.get<double>();
    return std::isfinite(d) && std::trunc(d) == d && d >= 0x1p63;
}

std::optional<Values> valuesFrom(const std::optional<pb::Json>& object) {
    if (!object) return std::nullopt;
    const pb::Json& o = *object;
    if (pb::strictInt(o, "version") != 1 || (pb::member(o, "version") && pb::member(o, "version")->is_boolean()))
        return std::nullopt;
    // A member of another kind than its own is not read as its default: the file is one we cannot use (agents
    // may not use the Mac), and is not written over unread. A flag 0 or 1 is no consent.
    for (const char* key : {"agent_use", "auto_cover", "reports"})
        if (const pb::Json* f = pb::member(o, key); f && !f->is_boolean()) return std::nullopt;
    Values v;
    v.agentUse = flag(o, "agent_use").value_or(true);
    v.autoCover = flag(o, "auto_cover").value_or(true);
    v.reports = flag(o, "reports");
    v.mirrorDays = 7;
    if (const pb::Json* days = pb::member(o, "mirror_days")) {
        auto n = days->is_boolean() ? std::nullopt : pb::strictInt(*days);
        if (!n) return std::nullopt;
        // A whole number of days other than the three offered reads as the first.
        if (*n == 14 || *n == 30) v.mirrorDays = *n;
    }
    if (const pb::Json* rev = pb::member(o, "revision")) {
        auto n = rev->is_boolean() ? std::nullopt : pb::strictInt(*rev);
        if (!n && !beyondLargest(*rev)) return std::nullopt;
        v.revision = std::max<int64_t>(0, n.value_or(kLargestRevision));
    }
    return v;
}

bool newerFormat(const Disk& d) {
    if (!d.object) return false;
    const pb::Json* version = pb::member(*d.object, "version");
    if (!version || version->is_boolean()) return false;
    auto n = pb::strictInt(*version);
    return n && *n > 1;
}

int64_t legacyScopeDays() {
    auto text = pb::readFile(pb::joinPath(KernelPaths::supportDir(), "scope.json"), kFileCap);
    if (!text) return 7;
    auto json = pb::parse(*text);
    if (!json || !json->is_object()) return 7;
    auto days = pb::truncInt(*json, "historyDays");
    if (!days) return 7;
    if (*days >= 30) return 30;
    if (*days >= 14) return 14;
    return 7;
}

enum class WriteResult { written, moved, failed };

bool sameAsBase(const std::string& path, const Disk& base) {
    const pb::FileInfo there = pb::lstat(path);
    return there.exists == base.exists && (there.isRegular ? pb::readFile(path, kFileCap) : std::nullopt) == base.bytes;
}

// Puts the file at `temp` in place of what `base` found. A plain rename could silently drop a file another
// process renamed in after our last look; the swap hands back the file it displaced, so such a file is seen,
// put back at once, and the change redone on top of it.
WriteResult replace(const std::string& temp, const std::string& path, const std::string& data, const Disk& base) {
    if (!base.exists) {
        // Only while there still is none: a file that came meanwhile is left alone and the change redone.
        pb::Error error;
        if (pb::renameNoReplace(temp, path, &error)) return WriteResult::written;
        pb::remove(temp);
        return error.code == EEXIST ? WriteResult::moved : WriteResult::failed;
    }
    if (const pb::FileInfo there = pb::lstat(path); there.exists && !there.isRegular) {
        // Nothing to hand back (a folder stays, a pipe or link is replaced): the check before has to do.
        if (pb::rename(temp, path)) return WriteResult::written;
        pb::remove(temp);
        return WriteResult::failed;
    }
    pb::Error error;
    if (!pb::exchange(temp, path, &error)) {
        bool put = false;
        if (error.code == ENOENT) {
            // The file went away since our look: ours goes in only while there still is none.
            put = pb::renameNoReplace(temp, path);
        } else if (error.code == EINVAL || error.code == ENOSYS) {
            // No swapping on this file system: the check before has to do.
            put = pb::rename(temp, path);
        }
        if (!put) pb::remove(temp);
        return put ? WriteResult::written : error.code == ENOENT ? WriteResult::moved : WriteResult::failed;
    }
    if (pb::readFile(temp, kFileCap) == base.bytes) {
        pb::remove(temp);
        return WriteResult::written;
    }
    // We displaced another writer's file: it goes back. Each swap hands back what stood at `path`; anything but
    // the file we put there came in over it meanwhile, is newer than the one we hold, and goes back instead, so
    // the file left standing is the last one the other writer put there, as if we had never written. Files are
    // told apart by their bytes: an inode number is free for reuse once the other writer replaced that file.
    std::optional<std::string> placed = data;   // what we last put at `path`
    for (int swap = 0; swap < kSwapsBack; ++swap) {
        if (afterSwap()) afterSwap()();
        std::optional<std::string> theirs = pb::readFile(temp, kFileCap);
        if (!pb::exchange(temp, path)) {
            // Nothing stands there any more: theirs goes back only while that is so.
            if (!pb::renameNoReplace(temp, path)) pb::remove(temp);
            return WriteResult::moved;
        }
        if (pb::readFile(temp, kFileCap) == placed) break;
        placed = std::move(theirs);
    }
    pb::remove(temp);
    return WriteResult::moved;
}

// Writes `v` over the file, as long as the file still is what `base` found.
WriteResult write(const Values& v, pb::Json extra, const std::string& by, const Disk& base, std::string* why = nullptr) {
    pb::Json o = extra.is_object() ? std::move(extra) : pb::Json::object();
    o["version"] = 1;
    o["revision"] = v.revision;
    o["agent_use"] = v.agentUse;
    o["auto_cover"] = v.autoCover;
    o["mirror_days"] = v.mirrorDays;
    if (v.reports) o["reports"] = *v.reports;
    o["updated_at"] = pb::isoUTCMillis(platform::loop::Clock::current().now());
    o["updated_by"] = by;
    const std::string data = pb::dumpSortedPretty(o);

    const std::string run = KernelPaths::runDir();
    pb::makeDirs(run);
    const std::string tmp = pb::joinPath(run, ".mac-config." + pb::Uuid::make() + ".tmp");
    pb::Error error;
    if (!pb::writeExclusive(tmp, data, 0600, &error)) {
        if (why) *why = error.code ? std::strerror(error.code) : error.description;
        return WriteResult::failed;
    }

    const std::string path = filePath();
    if (!sameAsBase(path, base)) {
        pb::remove(tmp);
        return WriteResult::moved;
    }
    if (beforeReplace()) beforeReplace()();
    const WriteResult r = replace(tmp, path, data, base);
    if (r == WriteResult::failed && why) *why = "the file could not be put in place";
    return r;
}

// Only when there is no file. The migrated values, whether or not they could be written.
Values migrate(pb::Defaults& legacy) {
    Values v;
    v.autoCover = legacy.boolean("autoCover").value_or(legacy.boolean("coverOnWild").value_or(true));
    // Settings that could not be read are not taken for consent: no typing into sessions, the screen covered.
    if (legacy.foundUnreadable()) {
        v.agentUse = false;
        v.autoCover = true;
    }
    v.mirrorDays = legacyScopeDays();
    v.revision = 1;
    // Written only while there still is no file; the older setting goes only once the new file holds it.
    if (write(v, pb::Json::object(), "migration", Disk{}) == WriteResult::written) legacy.remove("coverOnWild");
    return v;
}

Reading currentLocked(pb::Defaults& legacy) {
    auto& seen = lastSeen();
    seen.reset();
    std::optional<pb::FileStamp> stamp;
    Disk d = readDisk(&stamp);
    Reading r;
    if (auto v = valuesFrom(d.object)) r = {*v, false};
    else if (d.exists) r = {unusableFileValues(), true};
    else return {migrate(legacy), false};
    // Kept only for the very file looked at, once it stands still.
    if (stamp) seen = Seen{filePath(), *stamp, r};
    return r;
}

// The other writer waits at most this long for us, and we for it; past it the swap-back guard still holds.
constexpr double kFileLockWait = 0.04;

std::optional<pb::FileLock> lockFile() {
    pb::makeDirs(KernelPaths::runDir());
    return pb::FileLock::acquire(lockPath(), kFileLockWait);
}

}  // namespace

Values unusableFileValues() {
    Values v;
    v.agentUse = false;
    return v;
}

std::string filePath() { return pb::joinPath(KernelPaths::runDir(), "mac-config.json"); }

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::string lockPath() { return pb::joinPath(KernelPaths::runDir(), ".mac-config.lock"); }

Values current(pb::Defaults& legacy) { return read(legacy).values; }

Reading read(pb::Defaults& legacy) {
    std::lock_guard guard(lock());
    const std::string path = filePath();
    const pb::FileInfo there = pb::lstat(path);
    // The file read last, not changed since: it reads the same.
    if (auto& seen = lastSeen(); seen && there.isRegular && seen->stamp == pb::stampOf(there) && seen->path == path)
        return seen->reading;
    // A migration writes the first file: under the file lock like any write.
    if (!there.exists) {
        auto held = lockFile();
        return currentLocked(legacy);
    }
    return currentLocked(legacy);
}

std::optional<Values> update(pb::Defaults& legacy, const std::string& by, const std::function<void(Values&)>& change,
                             Unreadable unreadable, WriteFailure* failure) {
    std::lock_guard guard(lock());
    auto held = lockFile();
    WriteFailure scratch;
    WriteFailure& f = failure ? *failure : scratch;
    f = {"another program kept changing it", true};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Disk d = readDisk();
        // Refused, not failed: such a file is left as it stands whatever is tried.
        f = {"a newer version of Vond wrote it", false};
        if (newerFormat(d)) return std::nullopt;
        f = {"it can't be read", false};
        // A file that could not be read is the person's or another program's: left as it is, unless the
        // person's own change of a setting replaces it.
        if (d.exists && !valuesFrom(d.object) && unreadable == Unreadable::keep) return std::nullopt;
        std::optional<Values> migrated;
        if (!d.exists) {
            migrated = migrate(legacy);
            d = readDisk();
            if (newerFormat(d)) return std::nullopt;
        }
        // A migration that could not be written still gives the values to change.
        Values now;
        if (auto v = valuesFrom(d.object)) now = *v;
        else if (d.exists) now = unusableFileValues();
        else now = *migrated;
        Values next = now;
        change(next);
        if (next == now) return now;
        next.revision = now.revision < kLargestRevision ? now.revision + 1 : kLargestRevision;

        pb::Json extra = d.object ? *d.object : pb::Json::object();
        for (const char* key : kKnownKeys) extra.erase(key);
        f = {"another program kept changing it", true};
        switch (write(next, std::move(extra), by, d, &f.why)) {
            case WriteResult::written: return next;
            case WriteResult::failed: return std::nullopt;
            case WriteResult::moved: continue;   // another writer got in first: redo the change on its file
        }
    }
    return std::nullopt;
}

std::optional<std::string> macRegion() {
    if (auto v = pb::Env::nonEmpty("MIRRAVEL_MAC_REGION")) return twoUpper(*v);
    if (auto r = pb::Locale::regionCode()) return twoUpper(*r);
    return std::nullopt;
}

const std::set<std::string>& reportsOffRegions() {
    static const std::set<std::string> regions = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
                                                  "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
                                                  "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB"};
    return regions;
}

void setBeforeReplaceForTesting(std::function<void()> hook) { beforeReplace() = std::move(hook); }

void setBeforeSwapBackForTesting(std::function<void()> hook) { afterSwap() = std::move(hook); }

}  // namespace mv::MacConfigStore
