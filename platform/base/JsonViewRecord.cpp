#include "platform/base/JsonViewRecord.hpp"

#include <cstdint>
#include <cstring>

namespace platform::base {

JsonViewRecord::JsonViewRecord(JsonView value, Mode mode) : m_value(value), m_mode(mode) {
    if (!value.isObject()) {
        fail("not an object");
        return;
    }
    if (value.size() > kInline) return;
    // Repeated keys (rare) keep the plain look-up, which answers with the first of them.
    uint64_t seen[4] = {0, 0, 0, 0};
    for (auto [key, v] : value.members()) {
        // A cheap mark of the key; two keys with one mark are compared in full.
        const unsigned char first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
        const unsigned char last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
        const unsigned bit = (key.size() * 31u + first * 7u + last) & 255u;
        if (seen[bit >> 6] & (1ull << (bit & 63)))
            for (size_t j = 0; j < m_count; ++j)
                if (std::string_view(m_members[j].key, m_members[j].size) == key) return;
        seen[bit >> 6] |= 1ull << (bit & 63);
        m_members[m_count++] = Member{key.data(), key.size(), v.raw()};
    }
    m_inline = true;
}

std::optional<JsonView> JsonViewRecord::find(std::string_view key) {
    if (!m_inline) return m_value.member(key);
    for (size_t n = 0; n < m_count; ++n) {
        size_t i = m_next + n;
        if (i >= m_count) i -= m_count;
        const Member& m = m_members[i];
        if (m.size != key.size() || (m.size && m.key[0] != key[0]) || std::memcmp(m.key, key.data(), m.size) != 0) continue;
        m_next = i + 1;
        return JsonView(m.value);
    }
    return std::nullopt;
}

void JsonViewRecord::fail(std::string_view why) {
    if (m_ok) m_error = std::string(why);
    m_ok = false;
}

void JsonViewRecord::failKey(std::string_view what, std::string_view key) {
    if (m_ok) m_error = std::string(what) + " \"" + std::string(key) + "\"";
    m_ok = false;
}

std::optional<JsonView> JsonViewRecord::presentValue(std::string_view key, bool required) {
    auto m = find(key);
    if (m && !m->isNull()) return m;
    if (required) failKey(m ? "null key" : "missing key", key);
    return std::nullopt;
}

void JsonViewRecord::wrongKind(std::string_view key) {
    if (m_mode == Mode::strict) failKey("wrong kind of", key);
}

std::string JsonViewRecord::requiredString(std::string_view key) {
    auto m = presentValue(key, true);
    if (!m) return {};
    if (auto s = m->string()) return std::string(*s);
    failKey("wrong kind of", key);
    return {};
}

int64_t JsonViewRecord::requiredInt(std::string_view key) {
    auto m = presentValue(key, true);
    if (!m) return 0;
    if (auto v = m->strictInt()) return *v;
    failKey("wrong kind of", key);
    return 0;
}

double JsonViewRecord::requiredNumber(std::string_view key) {
    auto m = presentValue(key, true);
    if (!m) return 0;
    if (auto v = m->number()) return *v;
    failKey("wrong kind of", key);
    return 0;
}

bool JsonViewRecord::requiredBool(std::string_view key) {
    auto m = presentValue(key, true);
    if (!m) return false;
    if (auto v = m->boolean()) return *v;
    failKey("wrong kind of", key);
    return false;
}

JsonView JsonViewRecord::requiredObject(std::string_view key) {
    auto m = presentValue(key, true);
    if (m && m->isObject()) return *m;
    if (m) failKey("wrong kind of", key);
    return JsonView::emptyObject();
}

JsonView JsonViewRecord::requiredArray(std::string_view key) {
    auto m = presentValue(key, true);
    if (m && m->isArray()) return *m;
    if (m) failKey("wrong kind of", key);
    return JsonView::emptyArray();
}

std::vector<std::string> JsonViewRecord::requiredStringArray(std::string_view key) {
    auto m = presentValue(key, true);
    if (!m) return {};
    auto list = decodeList<std::string>(*m, [](JsonView e) -> std::optional<std::string> {
        if (auto s = e.string()) return std::string(*s);
        return std::nullopt;
    });
    if (list) return std::move(*list);
    failKey("wrong kind of", key);
    return {};
}

std::optional<std::string> JsonViewRecord::optionalString(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (auto s = m->string()) return std::string(*s);
    wrongKind(key);
    return std::nullopt;
}

std::optional<int64_t> JsonViewRecord::optionalInt(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (auto v = m->strictInt()) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<double> JsonViewRecord::optionalNumber(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (auto v = m->number()) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<bool> JsonViewRecord::optionalBool(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (auto v = m->boolean()) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<JsonView> JsonViewRecord::optionalObject(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (m->isObject()) return m;
    wrongKind(key);
    return std::nullopt;
}

std::optional<JsonView> JsonViewRecord::optionalArray(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    if (m->isArray()) return m;
    wrongKind(key);
    return std::nullopt;
}

std::optional<std::vector<std::string>> JsonViewRecord::optionalStringArray(std::string_view key) {
    auto m = presentValue(key, false);
    if (!m) return std::nullopt;
    auto list = decodeList<std::string>(*m, [](JsonView e) -> std::optional<std::string> {
        if (auto s = e.string()) return std::string(*s);
        return std::nullopt;
    });
    if (list) return list;
    wrongKind(key);
    return std::nullopt;
}

std::optional<JsonView> JsonViewRecord::optionalValue(std::string_view key) { return presentValue(key, false); }

}  // namespace platform::base
