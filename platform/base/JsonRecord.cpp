#include "platform/base/JsonRecord.hpp"

#include "platform/base/Date.hpp"

namespace platform::base {

namespace {
const Json& noMembers() {
    static const Json e = Json::object();
    return e;
}
const Json& emptyArray() {
    static const Json e = Json::array();
    return e;
}
}  // namespace

JsonRecord::JsonRecord(const Json& value, Mode mode) : m_value(&value), m_mode(mode) {
    if (!value.is_object()) fail("not an object");
}

void JsonRecord::fail(const std::string& why) {
    if (m_ok) m_error = why;
    m_ok = false;
}

const Json* JsonRecord::present(const std::string& key, bool required) {
    const Json* m = nonNull(*m_value, key);
    if (!m && required) fail((has(*m_value, key) ? "null key \"" : "missing key \"") + key + "\"");
    return m;
}

void JsonRecord::wrongKind(const std::string& key) {
    if (m_mode == Mode::strict) fail("wrong kind of \"" + key + "\"");
}

std::string JsonRecord::requiredString(const std::string& key) {
    auto* m = present(key, true);
    if (m && m->is_string()) return m->get<std::string>();
    if (m) fail("wrong kind of \"" + key + "\"");
    return {};
}

int64_t JsonRecord::requiredInt(const std::string& key) {
    auto* m = present(key, true);
    if (m)
        if (auto v = strictInt(*m)) return *v;
    if (m) fail("wrong kind of \"" + key + "\"");
    return 0;
}

double JsonRecord::requiredNumber(const std::string& key) {
    auto* m = present(key, true);
    if (m)
        if (auto v = number(*m)) return *v;
    if (m) fail("wrong kind of \"" + key + "\"");
    return 0;
}

bool JsonRecord::requiredBool(const std::string& key) {
    auto* m = present(key, true);
    if (m && m->is_boolean()) return m->get<bool>();
    if (m) fail("wrong kind of \"" + key + "\"");
    return false;
}

const Json& JsonRecord::requiredObject(const std::string& key) {
    auto* m = present(key, true);
    if (m && m->is_object()) return *m;
    if (m) fail("wrong kind of \"" + key + "\"");
    return noMembers();
}

const Json& JsonRecord::requiredArray(const std::string& key) {
    auto* m = present(key, true);
    if (m && m->is_array()) return *m;
    if (m) fail("wrong kind of \"" + key + "\"");
    return emptyArray();
}

std::vector<std::string> JsonRecord::requiredStringArray(const std::string& key) {
    auto* m = present(key, true);
    if (m)
        if (auto v = stringArray(*m)) return *v;
    if (m) fail("wrong kind of \"" + key + "\"");
    return {};
}

std::optional<std::string> JsonRecord::optionalString(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return std::nullopt;
    if (m->is_string()) return m->get<std::string>();
    wrongKind(key);
    return std::nullopt;
}

std::optional<int64_t> JsonRecord::optionalInt(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return std::nullopt;
    if (auto v = strictInt(*m)) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<double> JsonRecord::optionalNumber(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return std::nullopt;
    if (auto v = number(*m)) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<bool> JsonRecord::optionalBool(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return std::nullopt;
    if (m->is_boolean()) return m->get<bool>();
    wrongKind(key);
    return std::nullopt;
}

const Json* JsonRecord::optionalObject(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return nullptr;
    if (m->is_object()) return m;
    wrongKind(key);
    return nullptr;
}

const Json* JsonRecord::optionalArray(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return nullptr;
    if (m->is_array()) return m;
    wrongKind(key);
    return nullptr;
}

std::optional<std::vector<std::string>> JsonRecord::optionalStringArray(const std::string& key) {
    auto* m = present(key, false);
    if (!m) return std::nullopt;
    if (auto v = stringArray(*m)) return v;
    wrongKind(key);
    return std::nullopt;
}

std::optional<double> JsonRecord::optionalISODate(const std::string& key) {
    auto s = optionalString(key);
    if (!s) return std::nullopt;
    if (auto t = parseISO(*s)) return t;
    wrongKind(key);
    return std::nullopt;
}

double JsonRecord::requiredISODate(const std::string& key) {
    std::string s = requiredString(key);
    if (!m_ok) return 0;
    if (auto t = parseISO(s)) return *t;
    fail("bad date in \"" + key + "\"");
    return 0;
}

}  // namespace platform::base
