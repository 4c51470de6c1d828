#pragma once
// Typed user defaults, one file per domain under a folder that MIRRAVEL_DEFAULTS_DIR redirects (else
// $XDG_CONFIG_HOME/mirravel/defaults).
// Kinds stay apart: a flag is never a number, an integer is not a double. A set holds at once in this process
// (every instance of the domain reads it) and reaches the file on the domain's own writer thread: changes made
// while a write is under way go out together in the next, each write a whole file put in place atomically.
// Every write announces "defaults did change"; a value set to what it already is writes nothing. A write that
// fails (a full disk, a folder that cannot be made) keeps its changes pending: they are tried again with a
// growing pause until they land, once more at synchronize() and at the end, and read as not saved meanwhile. A change made
// by another process is read when the file's stamp moves, with this process's changes not yet written on top.
// A domain file that cannot be read (not JSON, not a file, past the size cap) is moved aside as
// "<file>.bad-<UTC time>" and logged, never written over. A record in it that reads as no value (a kind this
// version does not know, a broken one) is no value here and is written back as it stood, until its key is changed.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace platform::base {

enum class DefaultsType { boolean, integer, real, string, data, date, array, dictionary };

struct DefaultsValue {
    DefaultsType type = DefaultsType::string;
    Json value;  // bool, int64, double, string, raw bytes (data), seconds since 1970 (date), array, object

    static DefaultsValue boolean(bool v) { return {DefaultsType::boolean, v}; }
    static DefaultsValue integer(int64_t v) { return {DefaultsType::integer, v}; }
    static DefaultsValue real(double v) { return {DefaultsType::real, v}; }
    static DefaultsValue string(std::string v) { return {DefaultsType::string, std::move(v)}; }
    static DefaultsValue data(std::string bytes) { return {DefaultsType::data, std::move(bytes)}; }
    static DefaultsValue date(double unixSeconds) { return {DefaultsType::date, unixSeconds}; }
    static DefaultsValue array(Json a) { return {DefaultsType::array, std::move(a)}; }
    static DefaultsValue dictionary(Json o) { return {DefaultsType::dictionary, std::move(o)}; }
    bool operator==(const DefaultsValue&) const = default;
};

class Defaults {
public:
    // The application's own domain (the main bundle's identifier).
    static Defaults& standard();
    // A named suite, such as an application group shared with the widget. Instances live for the process.
    static Defaults& suite(const std::string& name);
    // The folder holding the domain files, as the environment names it at the call.
    static std::string folder();

    explicit Defaults(std::string domain);
    ~Defaults();   // waits for its changes to reach the file
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;
    const std::string& domain() const { return m_domain; }
    std::string filePath() const;

    std::optional<DefaultsValue> value(const std::string& key) const;
    std::optional<DefaultsType> type(const std::string& key) const;
    bool contains(const std::string& key) const { return value(key).has_value(); }
    std::vector<std::string> keys() const;

    // Each answers only for its own kind (registered defaults included).
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    std::optional<double> real(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;  // integer or real
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::string> data(const std::string& key) const;
    std::optional<double> date(const std::string& key) const;
    std::optional<Json> array(const std::string& key) const;
    std::optional<Json> dictionary(const std::string& key) const;
    bool holdsFlag(const std::string& key) const { return boolean(key).has_value(); }
    bool holdsNumber(const std::string& key) const { return number(key).has_value(); }

    // Named setters, so that a literal never lands in the wrong kind. Each returns false for a value of the wrong
    // form, and for one that is held here but known not to be in the file: the domain's writes are failing (it
    // is tried again) or an unreadable file stands there.
    bool set(const std::string& key, DefaultsValue v);
    bool setBool(const std::string& key, bool v) { return set(key, DefaultsValue::boolean(v)); }
    bool setInt(const std::string& key, int64_t v) { return set(key, DefaultsValue::integer(v)); }
    bool setDouble(const std::string& key, double v) { return set(key, DefaultsValue::real(v)); }
    bool setString(const std::string& key, std::string v) { return set(key, DefaultsValue::string(std::move(v))); }
    bool setData(const std::string& key, std::string bytes) { return set(key, DefaultsValue::data(std::move(bytes))); }
    bool setDate(const std::string& key, double s) { return set(key, DefaultsValue::date(s)); }
    bool setArray(const std::string& key, Json a);
    bool setDictionary(const std::string& key, Json o);
    bool remove(const std::string& key);
    bool removeAll();

    // Values answered while the key has none of its own; never written.
    void registerDefaults(std::map<std::string, DefaultsValue> values);
    // This process found the domain's file unreadable and moved it aside: settings that guard privacy should
    // read as their safe value rather than their default.
    bool foundUnreadable() const;
    // Writes what is pending now (a failed write is tried again at once, without its pause) and waits for it
    // (callers that flush before replacing the application or quitting). Whether every change made so far is in
    // the file.
    bool synchronize();
    // The same for every domain of this process; false when any is not in its file.
    static bool synchronizeAll();
    // False while a change of the key could not be written yet (it is pending and tried again).
    bool saved(const std::string& key) const;
    // Whether any change of this domain waits after a failed write; of any domain of the process.
    bool unsaved() const;
    static bool anyUnsaved();

    // "defaults did change": called after every write to any domain (equal values included), on the writer's thread.
    using Observer = std::function<void(Defaults& defaults, const std::string& key)>;
    class Subscription {
    public:
        Subscription() = default;
        explicit Subscription(uint64_t id) : m_id(id) {}
        Subscription(Subscription&& o) noexcept : m_id(o.m_id) { o.m_id = 0; }
        Subscription& operator=(Subscription&& o) noexcept;
        ~Subscription();
        void cancel();

    private:
        uint64_t m_id = 0;
    };
    [[nodiscard]] static Subscription onChange(Observer fn);

    // Called on a writer's thread before each write: a test holds writes there.
    static void setBeforeWriteForTesting(std::function<void()> hook);
    // The next `count` writes of any domain fail as on a full disk (a negative count: every write until reset).
    static void failWritesForTesting(int count);

    // Read-only look-up in another application's domain with the global domain (".GlobalPreferences") behind it;
    // both are files in folder(), written by tests or stand-ins.
    static std::optional<DefaultsValue> foreign(const std::string& domain, const std::string& key);

private:
    using Stored = std::shared_ptr<const DefaultsValue>;   // shared with a write under way, never changed
    using Changes = std::map<std::string, std::optional<Stored>>;   // none: removed

    // Reloads when the file at path is another than the one read (another process wrote it, the folder moved).
    void refresh(std::unique_lock<std::mutex>& lock, const std::string& path) const;
    // What a public call does first: waits for other instances' writes to path, then takes the lock and refreshes.
    std::unique_lock<std::mutex> enter(std::string& path) const;
    bool change(const std::string& key, std::optional<DefaultsValue> v, std::string& error);
    void writerLoop();
    void unlist(const std::string& path) const;   // off the list of instances with writes others wait for
    // Changes that could not be written to the folder left behind are given up, with a line in the log.
    void dropFailed(const char* why) const;
    void announce(const std::string& key);

    std::string m_domain;
    mutable std::mutex m_pathMutex;
    mutable std::optional<std::string> m_pathFolder;   // what m_path was made from
    mutable std::string m_path;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;   // the writer's wake-up, and a write's end
    mutable std::map<std::string, Stored> m_values;
    mutable std::map<std::string, Json> m_unknown;   // records read as no value, written back as they stood
    mutable Changes m_unsaved;   // made here, not in the file yet
    mutable Changes m_writing;   // on their way into it
    std::vector<Stored> m_retired;   // values replaced, for the writer to free
    mutable std::string m_loadedPath;
    mutable std::string m_loadedFolder;   // dirName(m_loadedPath)
    mutable std::optional<FileStamp> m_loadedStamp;
    mutable uint64_t m_seenGeneration = 0;   // of the folder, when the file was last looked at; 0: look again
    mutable uint64_t m_loads = 0;
    mutable bool m_foundUnreadable = false;
    mutable bool m_unreadableStays = false;   // could not be moved aside: nothing is written over it
    mutable bool m_listed = false;    // in the list others wait on before they read
    mutable bool m_failing = false;   // the last write failed: m_unsaved waits for m_retryAt
    std::chrono::steady_clock::time_point m_retryAt;
    std::chrono::milliseconds m_pause{0};   // before the next try after a failure
    uint64_t m_attempts = 0;    // writes tried to the end, for synchronize() to wait on
    bool m_writeNow = false;    // synchronize() asked for a try without the pause
    bool m_stopping = false;
    std::thread m_writer;
    std::map<std::string, DefaultsValue> m_registered;
};

// The largest domain file read; a larger one counts as unreadable.
inline constexpr int64_t kDefaultsFileCap = 16 << 20;

// The file form of one value ({"type": "...", "value": ...}; data as base64); exposed for stand-ins and tests.
Json encodeDefaultsValue(const DefaultsValue& v);
std::optional<DefaultsValue> decodeDefaultsValue(const Json& j);

}  // namespace platform::base
