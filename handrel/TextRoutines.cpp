#include "handrel/TextRoutines.hpp"

#include "platform/base/Text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mv {

namespace {

struct Cp {
    char32_t cp;
    size_t len;
};

Cp decodeAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) return {c, 1};
    if ((c >> 5) == 0x6 && cont(1)) return {static_cast<char32_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)), 2};
    if ((c >> 4) == 0xE && cont(1) && cont(2))
        return {static_cast<char32_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)), 3};
    if ((c >> 3) == 0x1E && cont(1) && cont(2) && cont(3))
        return {static_cast<char32_t>(((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                                      (s[i + 3] & 0x3F)),
                4};
    return {0xFFFD, 1};
}

template <class Keep>
std::vector<std::string> split(std::string_view s, Keep isSeparator) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size();) {
        Cp c = decodeAt(s, i);
        if (isSeparator(c.cp)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.append(s.substr(i, c.len));
        }
        i += c.len;
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ' ';
        out += parts[i];
    }
    return out;
}

}  // namespace

bool isUnicodeWhitespace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string lowercased(std::string_view s) { return platform::base::Text::lowercase(s); }

std::vector<std::string> splitOnWhitespace(std::string_view s) { return split(s, isUnicodeWhitespace); }
std::vector<std::string> splitOnSpaces(std::string_view s) {
    return split(s, [](char32_t c) { return c == ' '; });
}
std::string squashed(std::string_view s) { return join(splitOnWhitespace(s)); }
std::string normalizedLabel(std::string_view s) { return squashed(lowercased(s)); }

std::string trimmedWhitespace(std::string_view s) {
    size_t start = 0, end = s.size();
    while (start < end) {
        Cp c = decodeAt(s, start);
        if (!isUnicodeWhitespace(c.cp)) break;
        start += c.len;
    }
    // Walk back over whole sequences.
    while (end > start) {
        size_t k = end - 1;
        while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        Cp c = decodeAt(s, k);
        if (!isUnicodeWhitespace(c.cp)) break;
        end = k;
    }
    return std::string(s.substr(start, end - start));
}

std::string trimmedSpacesAndTabs(std::string_view s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    size_t z = s.find_last_not_of(" \t");
    return std::string(s.substr(a, z - a + 1));
}

std::string roleName(std::string_view role) {
    if (role.substr(0, 2) == "AX") role.remove_prefix(2);
    return lowercased(role);
}

std::string prefixCharacters(std::string_view s, size_t n) { return platform::base::Text::graphemePrefix(s, n); }

int64_t utf16Length(std::string_view s) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size();) {
        Cp c = decodeAt(s, i);
        n += c.cp >= 0x10000 ? 2 : 1;
        i += c.len;
    }
    return n;
}

std::string utf16Suffix(std::string_view s, int64_t n) {
    int64_t total = utf16Length(s);
    if (total <= n) return std::string(s);
    int64_t skip = total - n;
    size_t i = 0;
    int64_t u = 0;
    while (i < s.size() && u < skip) {
        Cp c = decodeAt(s, i);
        u += c.cp >= 0x10000 ? 2 : 1;
        i += c.len;
    }
    return std::string(s.substr(i));
}

std::optional<double> parseDouble(std::string_view s) {
    if (s.empty() || isUnicodeWhitespace(static_cast<unsigned char>(s.front()))) return std::nullopt;
    std::string text(s);
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return d;
}

std::optional<int64_t> parseInt64(std::string_view s) {
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || (plus && s.front() == '-')) return std::nullopt;
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool isDecimalInteger(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<int32_t> parseInt32(std::string_view s) {
    auto v = parseInt64(s);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<uint32_t> parseUInt32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string numberText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

}  // namespace mv
