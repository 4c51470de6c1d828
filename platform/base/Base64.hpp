#pragma once
// Standard-alphabet base64. Decoding is strict: padding required, any other byte (line breaks included) fails.
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);
std::string hexEncode(std::string_view bytes);                     // lower case
std::optional<std::string> hexDecode(std::string_view text);       // either case, even length

}  // namespace platform::base
