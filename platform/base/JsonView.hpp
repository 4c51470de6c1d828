#pragma once
// Fast reading of large JSON documents straight into records: the text is parsed once into a compact
// document (simdjson underneath) and read through small views, with no tree of values built. Kinds follow the
// same strict rules as Json.hpp (a bool is not a number, 1.5 is not an integer, null is not missing).
// A view is valid while its document lives and is not parsed again. Main thread or one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/JsonFwd.hpp"

namespace platform::base {

class JsonView {
public:
    enum class Kind { null, boolean, integer, real, string, array, object };

    JsonView();  // a null value
    static JsonView emptyArray();
    static JsonView emptyObject();
    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }
    bool isObject() const { return kind() == Kind::object; }
    bool isArray() const { return kind() == Kind::array; }
    bool isString() const { return kind() == Kind::string; }
    bool isBoolean() const { return kind() == Kind::boolean; }
    bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }

    std::optional<bool> boolean() const;
    // A number with no fractional part that fits int64 (as strictInt in Json.hpp).
    std::optional<int64_t> strictInt() const;
    // Any number as double; a bool is not a number.
    std::optional<double> number() const;
    // Points into the document.
    std::optional<std::string_view> string() const;

    // Object members: present (null included), else none; none also when this is no object. The first of
    // repeated keys answers.
    std::optional<JsonView> member(std::string_view key) const;
    // Elements of an array or members of an object; 0 for anything else.
    size_t size() const;

    class Elements;
    class Members;
    Elements elements() const;  // empty unless an array
    Members members() const;    // empty unless an object

    // A copy as a JSON value, for writing it out again.
    Json toJson() const;
    // Compact JSON text of this value.
    std::string text() const;

    // The storage of the underlying element (opaque here).
    struct Raw {
        alignas(8) unsigned char bytes[16];
    };
    explicit JsonView(const Raw& raw) : m_raw(raw) {}
    const Raw& raw() const { return m_raw; }

private:
    Raw m_raw;
};

class JsonView::Elements {
public:
    class iterator {
    public:
        JsonView operator*() const;
        iterator& operator++();
        bool operator!=(const iterator& o) const;
        bool operator==(const iterator& o) const { return !(*this != o); }
        Raw raw;
    };
    iterator begin() const { return m_begin; }
    iterator end() const { return m_end; }
    iterator m_begin, m_end;
};

class JsonView::Members {
public:
    class iterator {
    public:
        std::pair<std::string_view, JsonView> operator*() const;
        iterator& operator++();
        bool operator!=(const iterator& o) const;
        bool operator==(const iterator& o) const { return !(*this != o); }
        Raw raw;
    };
    iterator begin() const { return m_begin; }
    iterator end() const { return m_end; }
    iterator m_begin, m_end;
};

class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Parses one whole JSON value (copied into the document's own buffer; trailing garbage, invalid UTF-8 and
    // nesting deeper than 512 are refused). False on failure, with error() telling why. Views of an earlier
    // parse are invalid afterwards.
    bool parse(std::string_view text);
    bool ok() const;
    const std::string& error() const;
    // The parsed value; null when nothing parsed.
    JsonView root() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace platform::base
