#include "handrel/TextRoutines.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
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

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code points that join the character before them into one user-perceived character.
bool extendsCharacter(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0x200D || (c >= 0xE0100 && c <= 0xE01EF);
}

locale_t utf8Locale() {
    static locale_t loc = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l) l = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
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

std::string lowercased(std::string_view s) {
    std::string out;
    locale_t loc = utf8Locale();
    for (size_t i = 0; i < s.size();) {
        Cp c = decodeAt(s, i);
        char32_t lower = c.cp;
        if (c.cp < 0x80) {
            if (c.cp >= 'A' && c.cp <= 'Z') lower = c.cp + 32;
        } else if (loc) {
            lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c.cp), loc));
        }
        if (c.cp == 0xFFFD && c.len == 1)
            out.append(s.substr(i, 1));
        else
            append(out, lower);
        i += c.len;
    }
    return out;
}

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

std::string prefixCharacters(std::string_view s, size_t n) {
    size_t count = 0;
    size_t i = 0;
    bool joinNext = false;
    while (i < s.size()) {
        Cp c = decodeAt(s, i);
        bool extends = extendsCharacter(c.cp) || joinNext;
        joinNext = c.cp == 0x200D;
        // A CR LF pair is one character.
        if (!extends && c.cp == '\n' && i > 0 && s[i - 1] == '\r') extends = true;
        if (!extends) {
            if (count == n) break;
            ++count;
        }
        i += c.len;
    }
    return std::string(s.substr(0, i));
}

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

std::optional<int32_t> parseInt32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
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
