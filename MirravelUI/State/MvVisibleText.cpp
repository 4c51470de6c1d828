#include "MirravelUI/State/MvVisibleText.hpp"

#include <fmt/format.h>

namespace mv {

namespace {

// The code point at `i` and its length in bytes; length 0 for a byte that starts no valid UTF-8 sequence.
std::pair<char32_t, size_t> decodeAt(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    size_t n = 0;
    char32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07, min = 0x10000;
    else return {0, 0};
    if (i + n > s.size()) return {0, 0};
    for (size_t k = 1; k < n; ++k) {
        const auto x = static_cast<unsigned char>(s[i + k]);
        if ((x & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (x & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, n};
}

}  // namespace

bool MvVisibleText::hides(char32_t c) {
    if (c == '\t' || c == '\n') return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    switch (c) {
    case 0x00AD: case 0x034F: case 0x061C: case 0x115F: case 0x1160: case 0x17B4: case 0x17B5: case 0x180E:
    case 0x200E: case 0x200F: case 0x2028: case 0x2029: case 0x3164: case 0xFEFF: case 0xFFA0:
        return true;
    default: break;
    }
    return (c >= 0x200B && c <= 0x200D) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

MvVisibleText::Shown MvVisibleText::shownAt(std::string_view text, size_t at, std::string* out, bool oneLine) {
    auto [c, n] = decodeAt(text, at);
    if (n == 0) {
        if (out) *out += fmt::format("\u27E80x{:02X}\u27E9", static_cast<unsigned char>(text[at]));
        return {1, true, 0};
    }
    const bool escape = hides(c) || (oneLine && c == '\n');
    if (out) {
        if (escape) *out += fmt::format("\u27E8U+{:04X}\u27E9", static_cast<uint32_t>(c));
        else out->append(text.substr(at, n));
    }
    return {n, escape, c};
}

bool MvVisibleText::hasHidden(std::string_view text, bool oneLine) {
    for (size_t i = 0; i < text.size();) {
        auto [c, n] = decodeAt(text, i);
        if (n == 0 || hides(c) || (oneLine && c == '\n')) return true;
        i += n;
    }
    return false;
}

std::string MvVisibleText::escaped(std::string_view text, bool oneLine) {
    if (!hasHidden(text, oneLine)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) i += shownAt(text, i, &out, oneLine).length;
    return out;
}

std::string MvVisibleText::replaced(std::string_view text, char with) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [c, n] = decodeAt(text, i);
        if (n == 0 || hides(c) || c == '\n' || c == '\t') {
            out += with;
            i += n == 0 ? 1 : n;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace mv
