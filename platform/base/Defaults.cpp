#include "platform/base/Defaults.hpp"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/base/Base64.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Places.hpp"

extern char** environ;

namespace platform::base {

namespace {

const char* typeName(DefaultsType t) {
    switch (t) {
        case DefaultsType::boolean: return "bool";
        case DefaultsType::integer: return "int";
        case DefaultsType::real: return "double";
        case DefaultsType::string: return "string";
        case DefaultsType::data: return "data";
        case DefaultsType::date: return "date";
        case DefaultsType::array: return "array";
        case DefaultsType::dictionary: return "dictionary";
    }
    return "string";
}

bool consistent(const DefaultsValue& v) {
    switch (v.type) {
        case DefaultsType::boolean: return v.value.is_boolean();
        case DefaultsType::integer: return v.value.is_number_integer() && strictInt(v.value).has_value();
        case DefaultsType::real:
        case DefaultsType::date: return v.value.is_number();
        case DefaultsType::string:
        case DefaultsType::data: return v.value.is_string();
        case DefaultsType::array: return v.value.is_array();
        case DefaultsType::dictionary: return v.value.is_object();
    }
    return false;
}

std::mutex g_observersMutex;
uint64_t g_nextObserver = 1;
std::map<uint64_t, Defaults::Observer>& observers() {
    static std::map<uint64_t, Defaults::Observer> m;
    return m;
}

std::string safeName(const std::string& domain) {
    std::string s = domain;
    for (auto& c : s)
        if (c == '/' || c == '\0') c = '_';
    if (s.empty() || s == "." || s == "..") s = "_" + s;
    return s;
}

struct Loaded {
    std::map<std::string, std::shared_ptr<const DefaultsValue>> values;
    std::map<std::string, Json> unknown;   // records that read as no value, as they stand
    bool readable = true;   // missing counts as readable: there is nothing to keep
    FileStamp stamp;
};

Loaded loadFile(const std::string& path) {
    Loaded out;
    FileRead r = readStamped(path, kDefaultsFileCap);
    out.stamp = r.stamp;
    if (r.status == FileRead::Status::missing) return out;
    std::optional<Json> j;
    if (r.ok()) j = parse(r.bytes);
    if (!j || !j->is_object()) {
        out.readable = false;
        return out;
    }
    for (auto it = j->begin(); it != j->end(); ++it) {
        if (auto v = decodeDefaultsValue(it.value()))
            out.values.insert_or_assign(it.key(), std::make_shared<const DefaultsValue>(std::move(*v)));
        else
            out.unknown.insert_or_assign(it.key(), std::move(it.value()));
    }
    return out;
}

// The domain files some instance has changes for that are not written yet, with the instance: another instance
// of the same domain waits for them before it reads, so every instance in the process sees every set at once.
// Never destroyed: a writer may still finish while the process ends.
struct Unwritten {
    std::mutex mutex;
    std::condition_variable done;
    std::multimap<std::string, const void*> paths;
    std::atomic<size_t> count{0};   // paths.size(), for a reader to pass by without the lock while none wait
    void add(const std::string& path, const void* self) {
        paths.emplace(path, self);
        count.store(paths.size(), std::memory_order_release);
    }
    void erase(std::multimap<std::string, const void*>::iterator it) {
        paths.erase(it);
        count.store(paths.size(), std::memory_order_release);
    }
};
Unwritten& unwritten() {
    static auto* u = new Unwritten;
    return *u;
}

std::mutex g_beforeWriteMutex;
std::function<void()> g_beforeWrite;
int g_failWrites = 0;

// The pause after a failed write, doubled after each further failure up to the last.
constexpr std::chrono::milliseconds kFirstPause{250}, kLastPause{15000};

// Every instance alive, for synchronizeAll() and anyUnsaved(); an instance leaves it only in its destructor.
struct Instances {
    std::mutex mutex;
    std::set<Defaults*> all;
};
Instances& instances() {
    static auto* i = new Instances;
    return *i;
}

void beforeWrite() {
    std::function<void()> hook;
    {
        std::lock_guard g(g_beforeWriteMutex);
        hook = g_beforeWrite;
    }
    if (hook) hook();
}

bool failThisWrite() {
    std::lock_guard g(g_beforeWriteMutex);
    if (g_failWrites == 0) return false;
    if (g_failWrites > 0) --g_failWrites;
    return true;
}

void waitForOtherWriters(const std::string& path, const void* self) {
    auto& u = unwritten();
    // Nothing pending anywhere: a set that returned before this call would have put its path in first.
    if (u.count.load(std::memory_order_acquire) == 0) return;
    std::unique_lock g(u.mutex);
    u.done.wait(g, [&] {
        auto [from, to] = u.paths.equal_range(path);
        for (auto it = from; it != to; ++it)
            if (it->second != self) return false;
        return true;
    });
}

std::string badSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return std::string(".bad-") + buf;
}

}  // namespace

Json encodeDefaultsValue(const DefaultsValue& v) {
    Json j = Json::object();
    j["type"] = typeName(v.type);
    j["value"] = v.type == DefaultsType::data ? Json(base64Encode(v.value.get<std::string>())) : v.value;
    return j;
}

std::optional<DefaultsValue> decodeDefaultsValue(const Json& j) {
    auto t = str(j, "type");
    auto* val = member(j, "value");
    if (!t || !val) return std::nullopt;
    for (auto type : {DefaultsType::boolean, DefaultsType::integer, DefaultsType::real, DefaultsType::string,
                      DefaultsType::data, DefaultsType::date, DefaultsType::array, DefaultsType::dictionary}) {
        if (*t != typeName(type)) continue;
        DefaultsValue v{type, *val};
        if (type == DefaultsType::data) {
            auto bytes = val->is_string() ? base64Decode(val->get<std::string>()) : std::nullopt;
            if (!bytes) return std::nullopt;
            v.value = *bytes;
        }
        if (!consistent(v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

namespace {

// The variables the folder is worked out from, in the order they decide.
constexpr const char* kFolderVariables[] = {"MIRRAVEL_DEFAULTS_DIR", "XDG_CONFIG_HOME", "HOME"};

// One of the process's own variables as found: its entry ("NAME=value") and where it stood, or none. Whether it
// still stands there unchanged is told by that one entry, where getenv reads through the table.
struct EnvEntry {
    char** table = nullptr;   // environ when looked at
    size_t slot = 0;
    const char* at = nullptr;   // none: the variable was not set
    std::string text;           // the entry's text then (a putenv'd text can change in place)

    static EnvEntry find(const char* name) {
        EnvEntry e;
        e.table = environ;
        const size_t n = std::strlen(name);
        for (size_t i = 0; environ && environ[i]; ++i)
            if (std::strncmp(environ[i], name, n) == 0 && environ[i][n] == '=') {
                e.slot = i;
                e.at = environ[i];
                e.text = environ[i];
                break;
            }
        return e;
    }
    bool holds(const char* name) const {
        if (!at) return !std::getenv(name);
        return environ == table && environ[slot] == at && text == at;
    }
};

// The folder as last worked out on this thread, with what it came from: the overrides' generation and the
// process's own values of the variable that decided and of those before it. A folder found through the account's
// home (no HOME) is not kept.
struct FolderSeen {
    uint64_t overrides = 0;   // 0: nothing kept
    size_t decided = 0;       // the variables that count: those up to the one that decided
    EnvEntry entries[std::size(kFolderVariables)];
    std::string folder;
};

const std::string& currentFolder() {
    thread_local FolderSeen seen;
    const uint64_t overrides = Env::overridesGeneration();
    if (seen.overrides == overrides) {
        bool same = true;
        for (size_t i = 0; i < seen.decided && same; ++i) same = seen.entries[i].holds(kFolderVariables[i]);
        if (same) return seen.folder;
    }
    FolderSeen now;
    now.overrides = overrides;   // taken before the look: a change meanwhile is looked at next time
    for (size_t i = 0; i < std::size(kFolderVariables); ++i) now.entries[i] = EnvEntry::find(kFolderVariables[i]);
    if (auto d = Env::nonEmpty("MIRRAVEL_DEFAULTS_DIR")) {
        now.folder = *d;
        now.decided = 1;
    } else {
        auto xdg = Env::nonEmpty("XDG_CONFIG_HOME");
        if (xdg && (*xdg)[0] == '/') now.decided = 2;
        else if (Env::nonEmpty("HOME")) now.decided = 3;
        else now.overrides = 0;
        now.folder = joinPath(Places::configHome(), "mirravel/defaults");
    }
    seen = std::move(now);
    return seen.folder;
}

}  // namespace

std::string Defaults::folder() { return currentFolder(); }

Defaults& Defaults::standard() {
    // Kept while the main bundle is the same one: suites live for the process.
    thread_local uint64_t seenBundle = 0;
    thread_local Defaults* seen = nullptr;
    const uint64_t bundle = Bundle::mainGeneration();   // before the look: a change meanwhile is looked at next time
    if (seen && seenBundle == bundle) return *seen;
    seen = &suite(Bundle::main().identifier());
    seenBundle = bundle;
    return *seen;
}

Defaults& Defaults::suite(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<Defaults>> all;
    std::lock_guard g(m);
    auto& slot = all[name];
    if (!slot) slot = std::make_unique<Defaults>(name);
    return *slot;
}

namespace {

// The folders of the domain files, watched by one inotify queue of the process: every change in a folder is queued
// by the kernel before the call that made it returns, so a reader that finds the queue empty, and the folder's
// name still leading to the folder watched, knows that no file there changed since it last looked, without looking
// at the file itself. Each change gives the folder a new generation; a reader keeps the generation it last looked at.
class FolderWatches {
public:
    static FolderWatches& shared() {
        static auto* w = new FolderWatches;   // lives for the process
        return *w;
    }
    // The folder's generation after every queued change; 0 when it cannot be watched (then the file is looked at).
    uint64_t generation(const std::string& folder) {
        std::lock_guard g(m_mutex);
        if (m_fd < 0 && !m_failed) {
            m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            m_failed = m_fd < 0;
        }
        if (m_fd < 0) return 0;
        drain();
        auto it = m_folders.find(folder);
        // A watch stays on the folder it was put on, while the name may have come to lead to another: a link
        // pointed elsewhere, a folder above moved or replaced. Then the one the name leads to is watched.
        const FileInfo now = stat(folder);
        if (it != m_folders.end() && (!now.isDir || now.device != it->second.device || now.inode != it->second.inode)) {
            ::inotify_rm_watch(m_fd, it->second.wd);
            m_names.erase(it->second.wd);
            m_folders.erase(it);
            it = m_folders.end();
        }
        if (it == m_folders.end()) {
            if (!now.isDir) return 0;
            // Looked at before the watch is put on: a folder put in between is told by the next look.
            const int wd = ::inotify_add_watch(m_fd, folder.c_str(),
                                               IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (wd < 0) return 0;
            // The same folder by another name shares its watch: only one name is told, so the other is looked at.
            if (auto named = m_names.find(wd); named != m_names.end() && named->second != folder) return 0;
            m_names[wd] = folder;
            it = m_folders.emplace(folder, Folder{wd, ++m_next, now.device, now.inode}).first;
        }
        return it->second.generation;
    }

private:
    struct Folder {
        int wd;
        uint64_t generation;
        uint64_t device, inode;   // of the folder watched
    };
    void drain() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {   // changes were lost: every folder is looked at again
                    for (auto& [name, f] : m_folders) f.generation = ++m_next;
                    continue;
                }
                auto named = m_names.find(e->wd);
                if (named == m_names.end()) continue;
                auto f = m_folders.find(named->second);
                if (f == m_folders.end()) continue;
                f->second.generation = ++m_next;
                // The watch ended (the folder went or moved): watched afresh at the next look.
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    if (!(e->mask & IN_IGNORED)) ::inotify_rm_watch(m_fd, e->wd);
                    m_folders.erase(f);
                    m_names.erase(named);
                }
            }
        }
    }

    std::mutex m_mutex;
    int m_fd = -1;
    bool m_failed = false;
    uint64_t m_next = 0;
    std::map<std::string, Folder> m_folders;
    std::unordered_map<int, std::string> m_names;
};

}  // namespace

Defaults::Defaults(std::string domain) : m_domain(std::move(domain)) {
    auto& i = instances();
    std::lock_guard g(i.mutex);
    i.all.insert(this);
}

Defaults::~Defaults() {
    {
        auto& i = instances();
        std::lock_guard g(i.mutex);
        i.all.erase(this);
    }
    {
        std::lock_guard g(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable()) m_writer.join();
}

void Defaults::unlist(const std::string& path) const {
    if (!m_listed) return;
    m_listed = false;
    auto& u = unwritten();
    {
        std::lock_guard g(u.mutex);
        for (auto [it, end] = u.paths.equal_range(path); it != end; ++it)
            if (it->second == this) {
                u.erase(it);
                break;
            }
    }
    u.done.notify_all();
}

void Defaults::dropFailed(const char* why) const {
    if (!m_failing) return;
    std::string keys;
    for (const auto& [key, v] : m_unsaved) keys += (keys.empty() ? "" : ", ") + key;
    Log::line("defaults", "changes of " + m_domain + " that could not be written are given up (" + why + "): " + keys);
    m_unsaved.clear();
    m_failing = false;
    unlist(m_loadedPath);
    m_changed.notify_all();
}

std::string Defaults::filePath() const {
    const std::string& folder = currentFolder();
    std::lock_guard g(m_pathMutex);
    if (m_pathFolder != folder) {
        m_path = joinPath(folder, safeName(m_domain) + ".json");
        m_pathFolder = folder;
    }
    return m_path;
}

std::unique_lock<std::mutex> Defaults::enter(std::string& path) const {
    path = filePath();
    waitForOtherWriters(path, this);
    std::unique_lock lock(m_mutex);
    refresh(lock, path);
    return lock;
}

void Defaults::refresh(std::unique_lock<std::mutex>& lock, const std::string& path) const {
    // Changes made while the folder was another go to that folder's file first; those it cannot take stay
    // behind with it.
    if (path != m_loadedPath) {
        m_changed.wait(lock, [&] { return m_writing.empty() && (m_unsaved.empty() || m_failing); });
        dropFailed("the settings folder changed");
    }
    if (path == m_loadedPath && m_loadedStamp) {
        // Nothing changed in the folder since the file was last looked at: it is the one read. Taken before the
        // look, so that a change made after it is seen next time.
        const uint64_t generation = FolderWatches::shared().generation(m_loadedFolder);
        if (generation && m_seenGeneration == generation) return;
        const FileStamp now = stampOf(stat(path));
        // A link is followed by the look but not by the watch: its file is looked at every time.
        auto looked = [&] { m_seenGeneration = lstat(path).isSymlink ? 0 : generation; };
        if (now == *m_loadedStamp) return looked();
        // The file (or its whole folder) removed under a running process is no wish to forget the settings: they
        // stay, and the next write makes the folder again and puts them all back.
        if (!now.exists && m_loadedStamp->exists) {
            Log::line("defaults", path + " was removed; its settings are kept and written again with the next change");
            m_loadedStamp = now;
            return looked();
        }
    }
    m_seenGeneration = 0;
    Loaded loaded = loadFile(path);
    m_values = std::move(loaded.values);
    m_unknown = std::move(loaded.unknown);
    // What this process changed and has not written yet stays on top of what another wrote.
    for (const Changes* changes : {&m_writing, &m_unsaved})
        for (const auto& [key, v] : *changes) {
            m_unknown.erase(key);
            if (v) m_values.insert_or_assign(key, *v);
            else m_values.erase(key);
        }
    ++m_loads;
    m_loadedPath = path;
    m_loadedFolder = dirName(path);
    m_loadedStamp = loaded.stamp;
    m_unreadableStays = false;
    if (loaded.readable) return;
    // The person's settings are kept for a look later; this process goes on as if there were none.
    m_foundUnreadable = true;
    const std::string aside = path + badSuffix();
    if (renameNoReplace(path, aside)) {
        Log::line("defaults", "unreadable defaults file moved aside to " + aside);
        m_loadedStamp = FileStamp{};
    } else {
        Log::line("defaults", "unreadable defaults file " + path + " could not be moved aside; not written over");
        m_unreadableStays = true;
    }
}

bool Defaults::foundUnreadable() const {
    std::string path;
    auto lock = enter(path);
    return m_foundUnreadable;
}

std::optional<DefaultsValue> Defaults::value(const std::string& key) const {
    std::string path;
    auto lock = enter(path);
    if (auto it = m_values.find(key); it != m_values.end()) return *it->second;
    if (auto it = m_registered.find(key); it != m_registered.end()) return it->second;
    return std::nullopt;
}

std::optional<DefaultsType> Defaults::type(const std::string& key) const {
    auto v = value(key);
    return v ? std::optional<DefaultsType>(v->type) : std::nullopt;
}

std::vector<std::string> Defaults::keys() const {
    std::string path;
    auto lock = enter(path);
    std::vector<std::string> out;
    for (auto& [k, v] : m_values) out.push_back(k);
    return out;
}

std::optional<bool> Defaults::boolean(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::boolean) return std::nullopt;
    return v->value.get<bool>();
}
std::optional<int64_t> Defaults::integer(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::integer) return std::nullopt;
    return strictInt(v->value);
}
std::optional<double> Defaults::real(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::real) return std::nullopt;
    return base::number(v->value);
}
std::optional<double> Defaults::number(const std::string& key) const {
    auto v = value(key);
    if (!v || (v->type != DefaultsType::real && v->type != DefaultsType::integer)) return std::nullopt;
    return base::number(v->value);
}
std::optional<std::string> Defaults::string(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::string) return std::nullopt;
    return v->value.get<std::string>();
}
std::optional<std::string> Defaults::data(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::data) return std::nullopt;
    return v->value.get<std::string>();
}
std::optional<double> Defaults::date(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::date) return std::nullopt;
    return base::number(v->value);
}
std::optional<Json> Defaults::array(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::array) return std::nullopt;
    return v->value;
}
std::optional<Json> Defaults::dictionary(const std::string& key) const {
    auto v = value(key);
    if (!v || v->type != DefaultsType::dictionary) return std::nullopt;
    return v->value;
}

bool Defaults::change(const std::string& key, std::optional<DefaultsValue> v, std::string& error) {
    std::optional<Stored> made;
    auto it = m_values.find(key);
    // A record of the key that read as no value goes with the key's change.
    const bool unknown = m_unknown.erase(key) > 0;
    if (v) {
        if (it != m_values.end() && *it->second == *v) return true;   // nothing changed: nothing to write
        made = std::make_shared<const DefaultsValue>(std::move(*v));
    } else if (it == m_values.end() && !unknown) {
        return true;
    }
    // The value replaced is freed by the writer, not the caller: a large one is many small pieces.
    if (it != m_values.end()) {
        if (m_writer.joinable() && !m_unreadableStays) m_retired.push_back(std::move(it->second));
        if (made) it->second = *made;
        else m_values.erase(it);
    } else if (made) {
        m_values.emplace(key, *made);
    }
    if (m_unreadableStays) {
        error = "an unreadable file stands there";
        return false;
    }
    // Other instances wait for a write under way before they read; not for one that keeps failing.
    if (!m_listed && !m_failing) {
        auto& u = unwritten();
        std::lock_guard g(u.mutex);
        u.add(m_loadedPath, this);
        m_listed = true;
    }
    m_unsaved.insert_or_assign(key, std::move(made));
    if (!m_writer.joinable()) m_writer = std::thread([this] { writerLoop(); });
    m_changed.notify_all();
    return true;
}

void Defaults::writerLoop() {
    // Below the threads people wait for: a large domain's write costs a core for a while.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock lock(m_mutex);
    int refolded = 0;
    bool lastTry = false;   // the end came while writes were failing: one more, then what is left is lost
    for (;;) {
        // Changes that could not be written wait for their pause, unless synchronize() or the end asks sooner.
        for (;;) {
            if (m_unsaved.empty()) {
                if (m_stopping) return;
                m_changed.wait(lock);
                continue;
            }
            if (!m_failing || m_writeNow) break;
            if (m_stopping) {
                if (!lastTry) {
                    lastTry = true;
                    break;
                }
                dropFailed("the process is ending");
                return;
            }
            if (std::chrono::steady_clock::now() >= m_retryAt) break;
            m_changed.wait_until(lock, m_retryAt);
        }
        const bool asked = m_writeNow;   // a write done again at once below still answers it
        m_writeNow = false;
        // Every change so far goes out in this write; the values are shared, not copied, while it is under way.
        m_writing = std::move(m_unsaved);
        m_unsaved.clear();
        std::vector<Stored> retired = std::move(m_retired);
        m_retired.clear();
        const std::string path = m_loadedPath;
        const uint64_t loads = m_loads;
        std::vector<std::pair<std::string, Stored>> values(m_values.begin(), m_values.end());
        std::map<std::string, Json> unknown = m_unknown;   // mostly none
        lock.unlock();

        retired.clear();
        beforeWrite();
        // A record this process cannot read (another version's kind, a broken one) is the person's: it goes back
        // as it stood.
        Json file = Json::object();
        for (auto& [key, raw] : unknown) file[key] = std::move(raw);
        unknown.clear();
        for (const auto& [key, v] : values) file[key] = encodeDefaultsValue(*v);
        values.clear();
        std::string error;
        Error e;
        std::optional<StagedFile> staged;
        const std::string dir = dirName(path);
        if (!makeDirs(dir, 0700)) error = "cannot create " + dir;
        else if (failThisWrite()) error = "No space left on device";
        else if (!(staged = StagedFile::write(path, dumpSortedPretty(file) + "\n", 0600, &e))) error = e.description;
        file = Json();

        lock.lock();
        if (staged && (m_loads != loads || !m_loadedStamp || stampOf(stat(path)) != *m_loadedStamp)) {
            // Another process wrote the file meanwhile: read it, these changes on top, and write again.
            m_seenGeneration = 0;   // looked at, whatever its folder's queue says
            refresh(lock, path);
            for (auto& [key, v] : m_writing) m_unsaved.try_emplace(key, std::move(v));
            m_writing.clear();
            m_writeNow = m_writeNow || asked || m_failing;
            continue;
        }
        if (staged && m_unreadableStays) error = "an unreadable file stands there";
        else if (staged && !staged->put(&e)) error = e.description;
        else if (staged) m_loadedStamp = stampOf(stat(path));
        // The folder removed between the staging and the rename took the staged file with it: once more.
        if (!error.empty() && !m_unreadableStays && !isDir(dir) && refolded++ == 0) {
            for (auto& [key, v] : m_writing) m_unsaved.try_emplace(key, std::move(v));
            m_writing.clear();
            m_writeNow = m_writeNow || asked || m_failing;
            continue;
        }
        refolded = 0;
        ++m_attempts;
        if (error.empty()) {
            if (m_failing) Log::line("defaults", "saved " + m_domain + " after an earlier write failed");
            m_failing = false;
            m_pause = std::chrono::milliseconds(0);
            m_writing.clear();
        } else {
            // Kept, under the changes made meanwhile, and tried again after a pause that grows.
            if (!m_failing) Log::line("defaults", "could not save " + m_domain + " (tried again until it is): " + error);
            m_failing = !m_unreadableStays;
            for (auto& [key, v] : m_writing) m_unsaved.try_emplace(key, std::move(v));
            m_writing.clear();
            if (m_unreadableStays) m_unsaved.clear();   // never written over; each set says so
            m_pause = std::min(kLastPause, m_pause.count() ? m_pause * 2 : kFirstPause);
            m_retryAt = std::chrono::steady_clock::now() + m_pause;
        }
        // Nobody waits on a write that keeps failing: other instances read the file as it stands.
        if (m_unsaved.empty() || m_failing) unlist(path);
        m_changed.notify_all();
    }
}

bool Defaults::synchronize() {
    std::unique_lock lock(m_mutex);
    if (m_unsaved.empty() && m_writing.empty()) return !m_unreadableStays;
    // The write under way may hold only part of what was changed so far: the one after it holds the rest.
    const uint64_t target = m_attempts + (m_writing.empty() ? 1 : 2);
    m_writeNow = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
        return (m_unsaved.empty() && m_writing.empty()) || (m_attempts >= target && m_writing.empty() && !m_writeNow);
    });
    return (m_unsaved.empty() && m_writing.empty()) || !m_failing;
}

bool Defaults::saved(const std::string& key) const {
    std::string path;
    auto lock = enter(path);
    return !m_failing || (!m_unsaved.count(key) && !m_writing.count(key));
}

bool Defaults::unsaved() const {
    std::lock_guard g(m_mutex);
    return m_failing;
}

bool Defaults::anyUnsaved() {
    auto& i = instances();
    std::lock_guard g(i.mutex);
    for (auto* d : i.all)
        if (d->unsaved()) return true;
    return false;
}

void Defaults::failWritesForTesting(int count) {
    std::lock_guard g(g_beforeWriteMutex);
    g_failWrites = count;
}

void Defaults::setBeforeWriteForTesting(std::function<void()> hook) {
    std::lock_guard g(g_beforeWriteMutex);
    g_beforeWrite = std::move(hook);
}

bool Defaults::synchronizeAll() {
    // Held while each is written, so that none ends meanwhile; a writer never makes or ends an instance.
    auto& i = instances();
    std::lock_guard g(i.mutex);
    bool all = true;
    for (auto* d : i.all) all = d->synchronize() && all;
    return all;
}

bool Defaults::set(const std::string& key, DefaultsValue v) {
    if (!consistent(v)) return false;
    std::string error;
    bool ok, held;
    {
        std::string path;
        auto lock = enter(path);
        ok = change(key, std::move(v), error);
        held = ok && m_failing;
    }
    if (!ok) Log::line("defaults", "could not save " + m_domain + ": " + error);
    // Held and tried again behind the writes that failed (logged once, by the writer): not in the file yet.
    if (held) ok = false;
    announce(key);
    return ok;
}

bool Defaults::setArray(const std::string& key, Json a) {
    if (!a.is_array()) return false;
    return set(key, DefaultsValue::array(std::move(a)));
}

bool Defaults::setDictionary(const std::string& key, Json o) {
    if (!o.is_object()) return false;
    return set(key, DefaultsValue::dictionary(std::move(o)));
}

bool Defaults::remove(const std::string& key) {
    std::string error;
    bool ok, held;
    {
        std::string path;
        auto lock = enter(path);
        ok = change(key, std::nullopt, error);
        held = ok && m_failing;
    }
    if (!ok) Log::line("defaults", "could not save " + m_domain + ": " + error);
    // Held and tried again behind the writes that failed (logged once, by the writer): not in the file yet.
    if (held) ok = false;
    announce(key);
    return ok;
}

bool Defaults::removeAll() {
    std::string error;
    bool ok = true, held;
    {
        std::string path;
        auto lock = enter(path);
        std::vector<std::string> keys;
        for (const auto& [key, v] : m_values) keys.push_back(key);
        for (const auto& key : keys) ok = change(key, std::nullopt, error) && ok;
        held = ok && m_failing;
    }
    if (!ok) Log::line("defaults", "could not save " + m_domain + ": " + error);
    // Held and tried again behind the writes that failed (logged once, by the writer): not in the file yet.
    if (held) ok = false;
    announce("");
    return ok;
}

void Defaults::registerDefaults(std::map<std::string, DefaultsValue> values) {
    std::lock_guard g(m_mutex);
    for (auto& [k, v] : values)
        if (consistent(v)) m_registered[k] = std::move(v);
}

void Defaults::announce(const std::string& key) {
    std::vector<Observer> copy;
    {
        std::lock_guard g(g_observersMutex);
        for (auto& [id, fn] : observers()) copy.push_back(fn);
    }
    for (auto& fn : copy) fn(*this, key);
}

Defaults::Subscription Defaults::onChange(Observer fn) {
    std::lock_guard g(g_observersMutex);
    uint64_t id = g_nextObserver++;
    observers()[id] = std::move(fn);
    return Subscription(id);
}

Defaults::Subscription& Defaults::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        cancel();
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

Defaults::Subscription::~Subscription() { cancel(); }

void Defaults::Subscription::cancel() {
    if (!m_id) return;
    std::lock_guard g(g_observersMutex);
    observers().erase(m_id);
    m_id = 0;
}

std::optional<DefaultsValue> Defaults::foreign(const std::string& domain, const std::string& key) {
    for (auto& d : {domain, std::string(".GlobalPreferences")}) {
        const std::string path = joinPath(folder(), safeName(d) + ".json");
        waitForOtherWriters(path, nullptr);
        auto values = loadFile(path).values;
        if (auto it = values.find(key); it != values.end()) return *it->second;
    }
    return std::nullopt;
}

}  // namespace platform::base
