#pragma once
// Cheap forward declaration of the JSON value for headers; include Json.hpp where values are built or read.
#include <functional>
#include <memory>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace platform::base {
template <class Key, class T, class IgnoredLess, class Allocator>
struct JsonMap;
using Json = nlohmann::basic_json<JsonMap>;
}
