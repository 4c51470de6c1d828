#pragma once
// Decoding records from the objects of a JsonDocument, field by field, with the rules of JsonRecord:
//   strict:  a missing required key, a null one or one of the wrong kind fails the record; an optional key may be
//            missing or null (absent) but a wrong kind fails; unknown keys are ignored.
//   lenient: optional keys of the wrong kind (a nested record that fails included) read as absent; required keys
//            still fail the record.
// Reading goes on after a failure (answers are then defaults), so a decoder reads straight through and checks ok().
// Nested records and lists take a decoder: any callable from a JsonView to std::optional<T>.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/JsonView.hpp"

namespace platform::base {

class JsonViewRecord {
public:
    enum class Mode { strict, lenient };
    explicit JsonViewRecord(JsonView value, Mode mode = Mode::strict);

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }  // the first failure, "missing key \"id\"" and the like
    JsonView json() const { return m_value; }
    Mode mode() const { return m_mode; }
    void fail(std::string_view why);
    void failKey(std::string_view what, std::string_view key);   // "<what> \"key\""

    std::string requiredString(std::string_view key);
    int64_t requiredInt(std::string_view key);    // a number without fraction that fits int64
    double requiredNumber(std::string_view key);  // any number, never a bool
    bool requiredBool(std::string_view key);
    JsonView requiredObject(std::string_view key);   // an empty object after a failure
    JsonView requiredArray(std::string_view key);    // an empty array after a failure
    std::vector<std::string> requiredStringArray(std::string_view key);

    std::optional<std::string> optionalString(std::string_view key);
    std::optional<int64_t> optionalInt(std::string_view key);
    std::optional<double> optionalNumber(std::string_view key);
    std::optional<bool> optionalBool(std::string_view key);
    std::optional<JsonView> optionalObject(std::string_view key);
    std::optional<JsonView> optionalArray(std::string_view key);
    std::optional<std::vector<std::string>> optionalStringArray(std::string_view key);
    // Present and not null, of any kind.
    std::optional<JsonView> optionalValue(std::string_view key);

    // A nested record; a failing one fails this record.
    template <class T, class Decode>
    T requiredRecord(std::string_view key, Decode&& decode) {
        if (auto v = presentValue(key, true))
            if (auto t = decode(*v)) return std::move(*t);
        if (m_ok) failKey("bad", key);
        return T{};
    }
    template <class T, class Decode>
    std::optional<T> optionalRecord(std::string_view key, Decode&& decode) {
        auto v = presentValue(key, false);
        if (!v) return std::nullopt;
        if (auto t = decode(*v)) return t;
        wrongKind(key);
        return std::nullopt;
    }
    // Arrays of records: one element that fails fails the whole list.
    template <class T, class Decode>
    std::vector<T> requiredList(std::string_view key, Decode&& decode) {
        auto v = presentValue(key, true);
        if (!v) return {};
        if (auto list = decodeList<T>(*v, decode)) return std::move(*list);
        failKey("bad", key);
        return {};
    }
    template <class T, class Decode>
    std::optional<std::vector<T>> optionalList(std::string_view key, Decode&& decode) {
        auto v = presentValue(key, false);
        if (!v) return std::nullopt;
        if (auto list = decodeList<T>(*v, decode)) return list;
        wrongKind(key);
        return std::nullopt;
    }
    // Every element of an array through the decoder; none when it is no array or any element fails.
    template <class T, class Decode>
    static std::optional<std::vector<T>> decodeList(JsonView array, Decode&& decode) {
        if (!array.isArray()) return std::nullopt;
        std::vector<T> out;
        out.reserve(array.size());
        for (JsonView e : array.elements()) {
            auto t = decode(e);
            if (!t) return std::nullopt;
            out.push_back(std::move(*t));
        }
        return out;
    }

    // A string that must be one of the named values.
    template <class E>
    E requiredEnum(std::string_view key, std::initializer_list<std::pair<const char*, E>> values) {
        std::string s = requiredString(key);
        for (auto& [name, v] : values)
            if (s == name) return v;
        if (m_ok) failKey("unknown value of", key);
        return values.begin()->second;
    }

private:
    std::optional<JsonView> presentValue(std::string_view key, bool required);
    std::optional<JsonView> find(std::string_view key);
    void wrongKind(std::string_view key);

    // The object's members, read once; a look-up starts after the last one found, so keys asked in the order
    // they were written are found at once. Larger objects fall back to JsonView::member.
    static constexpr size_t kInline = 40;
    struct Member {   // left uninitialised until filled
        const char* key;
        size_t size;
        JsonView::Raw value;
    };
    Member m_members[kInline];
    size_t m_count = 0;
    size_t m_next = 0;
    bool m_inline = false;

    JsonView m_value;
    Mode m_mode;
    bool m_ok = true;
    std::string m_error;
};

}  // namespace platform::base
