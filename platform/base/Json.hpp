#pragma once
// JSON values with the strict helpers records need: kinds never blur (a bool is not 0/1, a fraction is not an
// integer), a key present as null is not a missing key, and parsing never throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/JsonFwd.hpp"
#include "platform/base/JsonMap.hpp"

namespace platform::base {

// Any top-level value; nullopt when the text is not JSON (trailing garbage included). Never throws.
// Nesting deeper than 512 arrays or objects is refused. Of repeated keys the first counts, as in JsonView.
std::optional<Json> parse(std::string_view text);

// A number with no fractional part that fits int64: 3 -> 3, 1.0 -> 1, 1.5 / bool / string / 1e30 -> none.
std::optional<int64_t> strictInt(const Json& v);
// A number, truncated toward zero when it has a fraction (1.9 -> 1); bool / string / non-finite / out of range -> none.
std::optional<int64_t> truncInt(const Json& v);
// Any number (integer or float) as double; a bool is not a number.
std::optional<double> number(const Json& v);
// Only a real JSON boolean.
std::optional<bool> boolean(const Json& v);
// Only a JSON string.
std::optional<std::string> string(const Json& v);

// Member access on an object. Every one answers "none" when v is not an object.
bool has(const Json& v, std::string_view key);                     // present, even if null
bool isNull(const Json& v, std::string_view key);                  // present and null
const Json* member(const Json& v, std::string_view key);           // present (null included) or nullptr
const Json* nonNull(const Json& v, std::string_view key);          // present and not null, or nullptr
std::optional<std::string> str(const Json& v, std::string_view key);
std::optional<int64_t> strictInt(const Json& v, std::string_view key);
std::optional<int64_t> truncInt(const Json& v, std::string_view key);
std::optional<double> number(const Json& v, std::string_view key);
std::optional<bool> boolean(const Json& v, std::string_view key);
const Json* object(const Json& v, std::string_view key);           // present and an object
const Json* array(const Json& v, std::string_view key);            // present and an array

// Exact containers: every element of the right kind, else none.
std::optional<std::vector<std::string>> stringArray(const Json& v);
std::optional<std::vector<int64_t>> intArray(const Json& v);

// Writers. Invalid UTF-8 in strings is replaced by U+FFFD rather than throwing.
std::string dump(const Json& v);                       // compact, member order kept
std::string dumpPretty(const Json& v);                 // two-space indent, member order kept
std::string dumpSortedPretty(const Json& v);           // two-space indent, keys sorted at every level (own files)
std::string dumpSortedCompact(const Json& v);          // no white space, keys sorted at every level
// The helper-line form: sorted at every level, no white space, "/" written as "\/", non-ASCII raw,
// integers and floats kept apart, non-finite numbers written as null.
std::string dumpSortedCompactEscapingSlash(const Json& v);
// False when some number anywhere in v is NaN or infinite (JSON cannot express it; the writers put null).
bool allFinite(const Json& v);
// A copy with object keys sorted at every level (arrays keep their order).
Json sortedKeys(const Json& v);

// A number as decimal text: 12 -> "12", 1.5 -> "1.5", 2.0 -> "2". Non-numbers -> none.
std::optional<std::string> numberText(const Json& v);

// Rewrites that keep unknown members: copies every member of patch into target (null in patch sets null).
void mergeMembers(Json& target, const Json& patch);

}  // namespace platform::base
