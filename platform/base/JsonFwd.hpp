#pragma once
// Cheap forward declaration of the JSON value for headers; include Json.hpp where values are built or read.
#include <nlohmann/json_fwd.hpp>

namespace platform::base {
using Json = nlohmann::ordered_json;
}
