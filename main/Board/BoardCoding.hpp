#pragma once
// How the board's records read and write JSON: each record decodes strictly from a view of a parsed document
// (a failure makes it none) and encodes back under the same keys, leaving out the optional fields it lacks.
// Included by the records' sources and by callers that hold a record as a JSON value; heavy, keep it out of headers.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "main/Board/BoardBox.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "platform/base/JsonViewRecord.hpp"

namespace mv::board {

using platform::base::Json;
using platform::base::JsonView;
using platform::base::JsonViewRecord;

// The decoder of a record as a callable for JsonViewRecord's nested reads.
template <class T>
inline constexpr auto decoder = [](JsonView v) -> std::optional<T> { return T::decode(v); };

inline constexpr auto stringDecoder = [](JsonView v) -> std::optional<std::string> {
    if (auto s = v.string()) return std::string(*s);
    return std::nullopt;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
Json encodeValue(const T& v) {
    if constexpr (requires { v.encode(); }) {
        return v.encode();
    } else if constexpr (IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(encodeValue(e));
        return a;
    } else {
        return Json(v);
    }
}

// A required field: always written.
template <class T>
void put(Json& o, const char* key, const T& v) {
    o[key] = encodeValue(v);
}
// An optional field: written only when present.
template <class T>
void put(Json& o, const char* key, const std::optional<T>& v) {
    if (v) o[key] = encodeValue(*v);
}

template <class T>
void put(Json& o, const char* key, const BoardBox<T>& v) {
    if (v) o[key] = encodeValue(*v);
}

// A record held as a JSON value (a command's reply, say): written out and read again, as the service's text.
template <class T>
std::optional<T> decodeJson(const Json& value) {
    platform::base::JsonDocument doc;
    if (!doc.parse(platform::base::dump(value))) return std::nullopt;
    return T::decode(doc.root());
}

}  // namespace mv::board
