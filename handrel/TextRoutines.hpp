#pragma once
// Text helpers of the accessibility commands: Unicode white space, lower-casing, user-perceived characters,
// UTF-16 lengths and strict number parsing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

bool isUnicodeWhitespace(char32_t c);  // white space and line breaks
std::string lowercased(std::string_view s);
// Lower-cased, every run of white space and line breaks one space, none at either end.
std::string normalizedLabel(std::string_view s);
// Every run of white space and line breaks one space, none at either end (case kept).
std::string squashed(std::string_view s);
std::vector<std::string> splitOnWhitespace(std::string_view s);
std::vector<std::string> splitOnSpaces(std::string_view s);  // at " " only, empty pieces dropped
std::string trimmedWhitespace(std::string_view s);          // white space and line breaks
std::string trimmedSpacesAndTabs(std::string_view s);
// "AXButton" -> "button".
std::string roleName(std::string_view role);

// The first n user-perceived characters.
std::string prefixCharacters(std::string_view s, size_t n);
int64_t utf16Length(std::string_view s);
// The last n UTF-16 code units (the whole text when shorter).
std::string utf16Suffix(std::string_view s, int64_t n);

// A whole text as a floating-point number (decimal or exponent notation, "inf", "nan"); no surrounding space.
std::optional<double> parseDouble(std::string_view s);
// A decimal 32-bit integer with an optional leading sign; nothing else.
std::optional<int32_t> parseInt32(std::string_view s);
std::optional<int64_t> parseInt64(std::string_view s);
std::optional<uint32_t> parseUInt32(std::string_view s);
// Digits with an optional leading sign, of any length.
bool isDecimalInteger(std::string_view s);

// A number's standard text form: integers as they are, floating-point numbers with at least one decimal ("5.0").
std::string numberText(double d);

}  // namespace mv
