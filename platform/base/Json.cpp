#include "platform/base/Json.hpp"

#include <algorithm>
#include <cmath>

namespace platform::base {

namespace {
constexpr double kTwo63 = 9223372036854775808.0;  // 2^63, exact in a double

const Json* find(const Json& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Deeply nested input would overflow the stack of the recursive writers; no record of ours nests this deep.
constexpr int kMaxDepth = 512;

bool withinDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::string dumpWith(const Json& v, int indent) {
    return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The writer's own form with every object's keys in order, written straight from v: a sorted copy of a large
// value first would cost as much again in time and memory. indent < 0 is the compact form.
void dumpSortedInto(const Json& v, int indent, int level, std::string& out) {
    const bool pretty = indent >= 0;
    auto newline = [&](int depth) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<size_t>(indent * depth), ' ');
    };
    if (v.is_object()) {
        if (v.empty()) return void(out += "{}");
        std::vector<std::pair<std::string_view, const Json*>> members;
        members.reserve(v.size());
        for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
        auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(members.begin(), members.end(), byKey)) std::sort(members.begin(), members.end(), byKey);
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i) out += ',';
            newline(level + 1);
            out += dumpWith(Json(std::string(members[i].first)), -1);
            out += pretty ? ": " : ":";
            dumpSortedInto(*members[i].second, indent, level + 1, out);
        }
        newline(level);
        return void(out += '}');
    }
    if (v.is_array()) {
        if (v.empty()) return void(out += "[]");
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            dumpSortedInto(e, indent, level + 1, out);
        }
        newline(level);
        return void(out += ']');
    }
    out += dumpWith(v, -1);
}

std::string dumpSorted(const Json& v, int indent) {
    std::string out;
    dumpSortedInto(v, indent, 0, out);
    return out;
}
}  // namespace


namespace {

// Builds the value as the parser reads it, keeping the first of repeated keys (as JsonView does, so the two
// readers of one file never read it apart): the value of a key met again in the same object is read and left
// out. nlohmann's own parser keeps the last, and its callback form costs a pass over the array for every
// object in it.
class FirstKeys {
public:
    explicit FirstKeys(Json& root) : m_root(root) {}
    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        if (m_skipping > 0) return true;
        auto [at, fresh] = m_open.back()->get_ref<Json::object_t&>().emplace(std::move(k), Json());
        if (fresh) m_slot = &at->second;
        else m_skipNext = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    Json* place(Json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json& top = *m_open.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *m_slot = std::move(v);
        return m_slot;
    }
    bool skipped() {
        if (m_skipping > 0) return true;
        if (!m_skipNext) return false;
        m_skipNext = false;
        return true;
    }
    bool put(Json&& v) {
        if (!skipped()) place(std::move(v));
        return true;
    }
    bool open(Json&& v) {
        if (skipped()) ++m_skipping;
        else m_open.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        if (m_skipping > 0) --m_skipping;
        else m_open.pop_back();
        return true;
    }

    Json& m_root;
    std::vector<Json*> m_open;   // the arrays and objects being read, outermost first
    Json* m_slot = nullptr;   // the member the key just read made, for its value
    bool m_skipNext = false;
    int m_skipping = 0;   // depth inside a value left out
};

}  // namespace

std::optional<Json> parse(std::string_view text) {
    // A raw NUL is never valid JSON; the parser would take it for the end and pass a zero-padded file.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    if (!withinDepth(text)) return std::nullopt;
    Json v;
    FirstKeys builder(v);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return v;
}

std::optional<int64_t> strictInt(const Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
        if (d < -kTwo63 || d >= kTwo63) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<int64_t> truncInt(const Json& v) {
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < -kTwo63 || d >= kTwo63) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return strictInt(v);
}

std::optional<double> number(const Json& v) {
    if (v.is_number_float()) return v.get<double>();
    if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
    return std::nullopt;
}

std::optional<bool> boolean(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return std::nullopt;
}

std::optional<std::string> string(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

bool has(const Json& v, std::string_view key) { return find(v, key) != nullptr; }
bool isNull(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m && m->is_null();
}
const Json* member(const Json& v, std::string_view key) { return find(v, key); }
const Json* nonNull(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m && !m->is_null() ? m : nullptr;
}
std::optional<std::string> str(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m ? string(*m) : std::nullopt;
}
std::optional<int64_t> strictInt(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m ? strictInt(*m) : std::nullopt;
}
std::optional<int64_t> truncInt(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m ? truncInt(*m) : std::nullopt;
}
std::optional<double> number(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m ? number(*m) : std::nullopt;
}
std::optional<bool> boolean(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m ? boolean(*m) : std::nullopt;
}
const Json* object(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m && m->is_object() ? m : nullptr;
}
const Json* array(const Json& v, std::string_view key) {
    auto* m = find(v, key);
    return m && m->is_array() ? m : nullptr;
}

std::optional<std::vector<std::string>> stringArray(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (auto& e : v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::vector<int64_t>> intArray(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<int64_t> out;
    for (auto& e : v) {
        auto i = strictInt(e);
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

bool allFinite(const Json& v) {
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_structured())
        for (auto& e : v)
            if (!allFinite(e)) return false;
    return true;
}

Json sortedKeys(const Json& v) {
    if (v.is_object()) {
        std::vector<std::string> keys;
        for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        Json out = Json::object();
        for (auto& k : keys) out[k] = sortedKeys(v.at(k));
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (auto& e : v) out.push_back(sortedKeys(e));
        return out;
    }
    return v;
}

std::string dump(const Json& v) { return dumpWith(v, -1); }
std::string dumpPretty(const Json& v) { return dumpWith(v, 2); }
std::string dumpSortedPretty(const Json& v) { return dumpSorted(v, 2); }
std::string dumpSortedCompact(const Json& v) { return dumpSorted(v, -1); }

std::string dumpSortedCompactEscapingSlash(const Json& v) {
    // A '/' can only occur inside strings (keys or values) of the compact form.
    std::string s = dumpSortedCompact(v), out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> numberText(const Json& v) {
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d > -kTwo63 && d < kTwo63)
            return std::to_string(static_cast<int64_t>(d));
        return v.dump();
    }
    return std::nullopt;
}

void mergeMembers(Json& target, const Json& patch) {
    if (!patch.is_object()) return;
    if (!target.is_object()) target = Json::object();
    for (auto it = patch.begin(); it != patch.end(); ++it) target[it.key()] = it.value();
}

}  // namespace platform::base
