#pragma once
// Typed user defaults, one file per domain under a folder that MIRRAVEL_DEFAULTS_DIR redirects (else
// $XDG_CONFIG_HOME/mirravel/defaults).
// Kinds stay apart: a flag is never a number, an integer is not a double. Writes are synchronous and atomic;
// every write announces "defaults did change"; a value set to what it already is writes nothing.
// A domain file that cannot be read (not JSON, not a file, past the size cap) is moved aside as
// "<file>.bad-<UTC time>" and logged, never written over.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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
    // The folder holding the domain files, read afresh from the environment.
    static std::string folder();

    explicit Defaults(std::string domain);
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

    // Named setters, so that a literal never lands in the wrong kind. Each returns whether it was stored.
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
    // Writes are synchronous already; kept for callers that flush before replacing the application.
    bool synchronize() { return true; }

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

    // Read-only look-up in another application's domain with the global domain (".GlobalPreferences") behind it;
    // both are files in folder(), written by tests or stand-ins.
    static std::optional<DefaultsValue> foreign(const std::string& domain, const std::string& key);

private:
    void refresh() const;  // reload when the file changed or the folder moved
    bool writeLocked(std::string& error);
    void announce(const std::string& key);

    std::string m_domain;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, DefaultsValue> m_values;
    mutable std::string m_loadedPath;
    mutable std::optional<FileStamp> m_loadedStamp;
    mutable bool m_foundUnreadable = false;
    mutable bool m_unreadableStays = false;   // could not be moved aside: nothing is written over it
    std::map<std::string, DefaultsValue> m_registered;
};

// The largest domain file read; a larger one counts as unreadable.
inline constexpr int64_t kDefaultsFileCap = 16 << 20;

// The file form of one value ({"type": "...", "value": ...}; data as base64); exposed for stand-ins and tests.
Json encodeDefaultsValue(const DefaultsValue& v);
std::optional<DefaultsValue> decodeDefaultsValue(const Json& j);

}  // namespace platform::base
