#include "platform/base/JsonView.hpp"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include <simdjson.h>

#include "platform/base/Json.hpp"

namespace platform::base {

namespace {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) <= sizeof(JsonView::Raw) && alignof(dom::element) <= 8);
static_assert(sizeof(dom::array::iterator) <= sizeof(JsonView::Raw) && alignof(dom::array::iterator) <= 8);
static_assert(sizeof(dom::object::iterator) <= sizeof(JsonView::Raw) && alignof(dom::object::iterator) <= 8);
static_assert(std::is_trivially_copyable_v<dom::element> && std::is_trivially_destructible_v<dom::element>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);

constexpr size_t kViewMaxDepth = 512;   // as parse() in Json.hpp
constexpr double kViewTwo63 = 9223372036854775808.0;

template <class T>
JsonView::Raw viewPack(const T& value) {
    JsonView::Raw raw{};
    std::memcpy(raw.bytes, &value, sizeof(T));
    return raw;
}

template <class T>
T viewUnpack(const JsonView::Raw& raw) {
    T value;
    std::memcpy(static_cast<void*>(&value), raw.bytes, sizeof(T));
    return value;
}

dom::element viewElement(const JsonView& v) { return viewUnpack<dom::element>(v.raw()); }

// The values a default view and empty ranges point at: null, an empty array and an empty object.
struct ViewBlanks {
    dom::parser parser;
    simdjson::padded_string text{std::string_view("[null,[],{}]")};
    dom::element null, array, object;
    ViewBlanks() {
        dom::element root = parser.parse(text).value_unsafe();
        dom::array all = root.get_array().value_unsafe();
        auto it = all.begin();
        null = *it;
        array = *++it;
        object = *++it;
    }
};

const ViewBlanks& viewBlanks() {
    static const ViewBlanks* b = new ViewBlanks();   // lives for the process
    return *b;
}

}  // namespace

JsonView::JsonView() : m_raw(viewPack(viewBlanks().null)) {}
JsonView JsonView::emptyArray() { return JsonView(viewPack(viewBlanks().array)); }
JsonView JsonView::emptyObject() { return JsonView(viewPack(viewBlanks().object)); }

JsonView::Kind JsonView::kind() const {
    switch (viewElement(*this).type()) {
        case dom::element_type::ARRAY: return Kind::array;
        case dom::element_type::OBJECT: return Kind::object;
        case dom::element_type::INT64:
        case dom::element_type::UINT64: return Kind::integer;
        case dom::element_type::DOUBLE: return Kind::real;
        case dom::element_type::STRING: return Kind::string;
        case dom::element_type::BOOL: return Kind::boolean;
        case dom::element_type::NULL_VALUE: return Kind::null;
    }
    return Kind::null;
}

std::optional<bool> JsonView::boolean() const {
    bool b;
    if (viewElement(*this).get_bool().get(b)) return std::nullopt;
    return b;
}

std::optional<int64_t> JsonView::strictInt() const {
    dom::element e = viewElement(*this);
    switch (e.type()) {
        case dom::element_type::INT64: return e.get_int64().value_unsafe();
        case dom::element_type::UINT64: {
            uint64_t u = e.get_uint64().value_unsafe();
            if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        case dom::element_type::DOUBLE: {
            double d = e.get_double().value_unsafe();
            if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
            if (d < -kViewTwo63 || d >= kViewTwo63) return std::nullopt;
            return static_cast<int64_t>(d);
        }
        default: return std::nullopt;
    }
}

std::optional<double> JsonView::number() const {
    dom::element e = viewElement(*this);
    switch (e.type()) {
        case dom::element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
        case dom::element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
        case dom::element_type::DOUBLE: return e.get_double().value_unsafe();
        default: return std::nullopt;
    }
}

std::optional<std::string_view> JsonView::string() const {
    std::string_view s;
    if (viewElement(*this).get_string().get(s)) return std::nullopt;
    return s;
}

std::optional<JsonView> JsonView::member(std::string_view key) const {
    dom::object o;
    if (viewElement(*this).get_object().get(o)) return std::nullopt;
    // The first member with the key, compared exactly (at_key would unescape nothing either).
    for (auto field : o)
        if (field.key == key) return JsonView(viewPack(field.value));
    return std::nullopt;
}

size_t JsonView::size() const {
    dom::element e = viewElement(*this);
    dom::array a;
    if (!e.get_array().get(a)) return a.size();
    dom::object o;
    if (!e.get_object().get(o)) return o.size();
    return 0;
}

JsonView::Elements JsonView::elements() const {
    dom::array a;
    if (viewElement(*this).get_array().get(a)) a = viewBlanks().array.get_array().value_unsafe();
    Elements r;
    r.m_begin.raw = viewPack(a.begin());
    r.m_end.raw = viewPack(a.end());
    return r;
}

JsonView::Members JsonView::members() const {
    dom::object o;
    if (viewElement(*this).get_object().get(o)) o = viewBlanks().object.get_object().value_unsafe();
    Members r;
    r.m_begin.raw = viewPack(o.begin());
    r.m_end.raw = viewPack(o.end());
    return r;
}

JsonView JsonView::Elements::iterator::operator*() const { return JsonView(viewPack(*viewUnpack<dom::array::iterator>(raw))); }

JsonView::Elements::iterator& JsonView::Elements::iterator::operator++() {
    auto it = viewUnpack<dom::array::iterator>(raw);
    ++it;
    raw = viewPack(it);
    return *this;
}

bool JsonView::Elements::iterator::operator!=(const iterator& o) const {
    return viewUnpack<dom::array::iterator>(raw) != viewUnpack<dom::array::iterator>(o.raw);
}

std::pair<std::string_view, JsonView> JsonView::Members::iterator::operator*() const {
    auto it = viewUnpack<dom::object::iterator>(raw);
    return {it.key(), JsonView(viewPack(it.value()))};
}

JsonView::Members::iterator& JsonView::Members::iterator::operator++() {
    auto it = viewUnpack<dom::object::iterator>(raw);
    ++it;
    raw = viewPack(it);
    return *this;
}

bool JsonView::Members::iterator::operator!=(const iterator& o) const {
    return viewUnpack<dom::object::iterator>(raw) != viewUnpack<dom::object::iterator>(o.raw);
}

Json JsonView::toJson() const {
    switch (kind()) {
        case Kind::null: return nullptr;
        case Kind::boolean: return *boolean();
        case Kind::integer: {
            dom::element e = viewElement(*this);
            if (e.type() == dom::element_type::UINT64) return e.get_uint64().value_unsafe();
            return e.get_int64().value_unsafe();
        }
        case Kind::real: return *number();
        case Kind::string: return std::string(*string());
        case Kind::array: {
            Json out = Json::array();
            for (JsonView v : elements()) out.push_back(v.toJson());
            return out;
        }
        case Kind::object: {
            Json out = Json::object();
            for (auto [k, v] : members())
                if (!out.contains(k)) out[std::string(k)] = v.toJson();   // the first of repeated keys, as member()
            return out;
        }
    }
    return nullptr;
}

std::string JsonView::text() const { return simdjson::minify(viewElement(*this)); }

struct JsonDocument::Impl {
    dom::parser parser;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    dom::element root = viewBlanks().null;
    bool ok = false;
    std::string error;
};

JsonDocument::JsonDocument() : m(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

bool JsonDocument::parse(std::string_view text) {
    Impl& d = *m;
    d.ok = false;
    d.root = viewBlanks().null;
    const size_t need = text.size() + simdjson::SIMDJSON_PADDING;
    if (d.capacity < need) {
        d.buffer.reset(new (std::nothrow) char[need]);
        d.capacity = d.buffer ? need : 0;
        if (!d.buffer) {
            d.error = "out of memory";
            return false;
        }
    }
    std::memcpy(d.buffer.get(), text.data(), text.size());
    std::memset(d.buffer.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    if (d.parser.max_depth() != kViewMaxDepth || d.parser.capacity() < text.size()) {
        if (auto e = d.parser.allocate(std::max<size_t>(text.size(), 4096), kViewMaxDepth)) {
            d.error = simdjson::error_message(e);
            return false;
        }
    }
    dom::element root;
    if (auto e = d.parser.parse(d.buffer.get(), text.size(), false).get(root)) {
        d.error = simdjson::error_message(e);
        return false;
    }
    d.root = root;
    d.ok = true;
    d.error.clear();
    return true;
}

bool JsonDocument::ok() const { return m->ok; }
const std::string& JsonDocument::error() const { return m->error; }
JsonView JsonDocument::root() const { return JsonView(viewPack(m->root)); }

}  // namespace platform::base
