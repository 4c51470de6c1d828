#include "platform/base/Env.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace platform::base {

namespace {

struct Layer {
    unsigned long id;
    std::map<std::string, std::optional<std::string>> values;
    bool hideRest;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::vector<Layer>& layers() {
    static std::vector<Layer> l;
    return l;
}
unsigned long nextId = 1;
std::atomic<uint64_t> g_overrides{1};

std::map<std::string, std::string> readEnviron() {
    std::map<std::string, std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        auto eq = kv.find('=');
        if (eq == std::string_view::npos) continue;
        out.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
    }
    return out;
}

const std::map<std::string, std::string>& launchEnv() {
    static const std::map<std::string, std::string> env = readEnviron();
    return env;
}
// Captured while the process starts, before anyone can change it.
[[maybe_unused]] const auto& g_launchCapture = launchEnv();

}  // namespace

std::optional<std::string> Env::get(std::string_view name) {
    std::string key(name);
    {
        std::lock_guard g(lock());
        auto& ls = layers();
        for (auto it = ls.rbegin(); it != ls.rend(); ++it) {
            auto f = it->values.find(key);
            if (f != it->values.end()) return f->second;
            if (it->hideRest) return std::nullopt;
        }
    }
    const char* v = std::getenv(key.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string Env::get(std::string_view name, std::string_view fallback) {
    auto v = get(name);
    return v ? *v : std::string(fallback);
}

std::optional<std::string> Env::nonEmpty(std::string_view name) {
    auto v = get(name);
    if (v && v->empty()) return std::nullopt;
    return v;
}

std::map<std::string, std::string> Env::all() {
    std::lock_guard g(lock());
    auto& ls = layers();
    // Find the lowest layer that still matters (the topmost hideRest cuts off everything below it).
    size_t start = 0;
    bool real = true;
    for (size_t i = ls.size(); i-- > 0;) {
        if (ls[i].hideRest) {
            start = i;
            real = false;
            break;
        }
    }
    std::map<std::string, std::string> out;
    if (real) out = readEnviron();
    for (size_t i = start; i < ls.size(); ++i) {
        for (auto& [k, v] : ls[i].values) {
            if (v) out[k] = *v;
            else out.erase(k);
        }
    }
    return out;
}

std::map<std::string, std::string> Env::withPrefix(std::string_view prefix) {
    std::map<std::string, std::string> out;
    for (auto& [k, v] : all())
        if (k.compare(0, prefix.size(), prefix) == 0) out.emplace(k, v);
    return out;
}

std::vector<std::string> Env::path() {
    std::vector<std::string> out;
    std::string p = get("PATH", "");
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        if (j > i) out.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

const std::map<std::string, std::string>& Env::launch() { return launchEnv(); }

uint64_t Env::overridesGeneration() { return g_overrides.load(std::memory_order_acquire); }

Env::Override::Override(std::string name, std::optional<std::string> value)
    : Override(std::map<std::string, std::optional<std::string>>{{std::move(name), std::move(value)}}) {}

Env::Override::Override(std::map<std::string, std::optional<std::string>> values, bool hideRest) {
    std::lock_guard g(lock());
    m_id = nextId++;
    layers().push_back(Layer{m_id, std::move(values), hideRest});
    g_overrides.fetch_add(1, std::memory_order_acq_rel);
}

Env::Override::~Override() {
    std::lock_guard g(lock());
    auto& ls = layers();
    ls.erase(std::remove_if(ls.begin(), ls.end(), [this](const Layer& l) { return l.id == m_id; }), ls.end());
    g_overrides.fetch_add(1, std::memory_order_acq_rel);
}

void Env::Override::set(const std::string& name, std::optional<std::string> value) {
    std::lock_guard g(lock());
    for (auto& l : layers())
        if (l.id == m_id) l.values[name] = std::move(value);
    g_overrides.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace platform::base
