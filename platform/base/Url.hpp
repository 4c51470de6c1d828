#pragma once
// URL components (RFC 3986), parsed strictly: a text with a space, a stray '%' or another character outside the
// URL alphabet does not form a URL. Components keep the text as written (the scheme's case included).
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

struct Url {
    std::optional<std::string> scheme;    // as written
    std::optional<std::string> user;      // percent-encoded, as written
    std::optional<std::string> password;
    std::optional<std::string> host;      // as written; IPv6 literals keep their brackets
    std::optional<std::string> portText;  // the text after ':' when present (may be empty)
    std::string path;                     // percent-encoded, as written
    std::optional<std::string> query;     // present even when empty ("?")
    std::optional<std::string> fragment;  // present even when empty ("#")

    // Absolute URLs and relative references; none when the text does not form a URL.
    static std::optional<Url> parse(std::string_view text);
    static bool isValid(std::string_view text) { return parse(text).has_value(); }

    bool hasAuthority() const { return host.has_value(); }
    std::optional<int> port() const;                   // none when absent, empty or not a number
    std::optional<std::string> decodedPath() const;    // none when an escape is malformed
    std::string toString() const;                      // rebuilt from the components
};

std::optional<std::string> percentDecode(std::string_view s);
// Escapes every byte outside the unreserved set and the bytes in keep.
std::string percentEncode(std::string_view s, std::string_view keep = "");

}  // namespace platform::base
