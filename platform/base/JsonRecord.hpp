#pragma once
// Decoding records from JSON objects, field by field.
//   strict:  a missing required key, a null one or one of the wrong kind fails the record; an optional key may be
//            missing or null (absent) but a wrong kind fails; unknown keys are ignored.
//   lenient: optional keys of the wrong kind read as absent; required keys still fail the record.
// Reading goes on after a failure (answers are then defaults), so a decoder reads straight through and checks ok().
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Json.hpp"

namespace platform::base {

class JsonRecord {
public:
    enum class Mode { strict, lenient };
    explicit JsonRecord(const Json& value, Mode mode = Mode::strict);
    JsonRecord(Json&&, Mode = Mode::strict) = delete;  // the record only points at the value

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }  // the first failure, "missing key \"id\"" and the like
    const Json& json() const { return *m_value; }
    void fail(const std::string& why);

    std::string requiredString(const std::string& key);
    int64_t requiredInt(const std::string& key);       // a number without fraction
    double requiredNumber(const std::string& key);     // any number, never a bool
    bool requiredBool(const std::string& key);
    const Json& requiredObject(const std::string& key);
    const Json& requiredArray(const std::string& key);
    std::vector<std::string> requiredStringArray(const std::string& key);

    std::optional<std::string> optionalString(const std::string& key);
    std::optional<int64_t> optionalInt(const std::string& key);
    std::optional<double> optionalNumber(const std::string& key);
    std::optional<bool> optionalBool(const std::string& key);
    const Json* optionalObject(const std::string& key);
    const Json* optionalArray(const std::string& key);
    std::optional<std::vector<std::string>> optionalStringArray(const std::string& key);
    // ISO-8601 text (with or without fraction) to seconds since 1970.
    std::optional<double> optionalISODate(const std::string& key);
    double requiredISODate(const std::string& key);

    // A string that must be one of the named values.
    template <class E>
    E requiredEnum(const std::string& key, std::initializer_list<std::pair<const char*, E>> values) {
        std::string s = requiredString(key);
        for (auto& [name, v] : values)
            if (s == name) return v;
        if (m_ok) fail("unknown value of \"" + key + "\"");
        return values.begin()->second;
    }
    template <class E>
    std::optional<E> optionalEnum(const std::string& key, std::initializer_list<std::pair<const char*, E>> values) {
        auto s = optionalString(key);
        if (!s) return std::nullopt;
        for (auto& [name, v] : values)
            if (*s == name) return v;
        wrongKind(key);
        return std::nullopt;
    }

private:
    const Json* present(const std::string& key, bool required);
    void wrongKind(const std::string& key);

    const Json* m_value;
    Mode m_mode;
    bool m_ok = true;
    std::string m_error;
};

}  // namespace platform::base
