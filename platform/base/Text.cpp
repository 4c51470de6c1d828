#include "platform/base/Text.hpp"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <unicode/utf16.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace platform::base {

namespace {

icu::UnicodeString toICU(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string fromICU(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Calls fn(codepoint, start, end) for each character; invalid bytes come as U+FFFD.
template <class F>
void eachCodePoint(std::string_view s, F fn) {
    int32_t i = 0, n = static_cast<int32_t>(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) c = 0xFFFD;
        if (!fn(static_cast<char32_t>(c), static_cast<size_t>(start), static_cast<size_t>(i))) return;
    }
}

// Byte offsets of grapheme boundaries in valid UTF-8 (0 and size included), at most `most` after 0: the walk stops
// there, so the first few of a text of megabytes cost what those of a short one do.
std::vector<size_t> graphemeBounds(std::string_view valid, size_t most = std::numeric_limits<size_t>::max()) {
    std::vector<size_t> out{0};
    if (valid.empty()) return out;
    // ASCII needs no break iterator (dear to make, and asked for many times a second): every byte is a
    // grapheme of its own, except that CR LF is one. A boundary depends on the character after it (a combining
    // mark joins what is before it), so the walk goes on in ASCII only while that one is ASCII too.
    if (static_cast<unsigned char>(valid[0]) < 0x80) {
        for (size_t i = 1; out.size() <= most; ++i) {
            if (i == valid.size()) {
                out.push_back(i);
                return out;
            }
            if (static_cast<unsigned char>(valid[i]) >= 0x80) break;
            if (!(valid[i - 1] == '\r' && valid[i] == '\n')) out.push_back(i);
        }
        if (out.size() > most) return out;
        out.assign(1, 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        if (ut) utext_close(ut);
        // Without ICU data fall back to code points.
        out.clear();
        eachCodePoint(valid, [&](char32_t, size_t a, size_t) {
            out.push_back(a);
            return out.size() <= most;
        });
        if (out.size() <= most) out.push_back(valid.size());
        return out;
    }
    it->setText(ut, status);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE && out.size() <= most; b = it->next())
        out.push_back(static_cast<size_t>(b));
    utext_close(ut);
    return out;
}

// The first n graphemes of a text (as decodeUtf8Lossy makes it) and whether it has more, decoding and walking only
// a part of it a few times as long as they are: a boundary is settled by the characters up to it, so one found
// well before where the part was cut holds for the whole text too.
std::pair<std::string, bool> firstGraphemes(std::string_view raw, size_t n) {
    size_t part = std::min(raw.size(), 4 * (n + 1) + 64);
    for (;;) {
        const bool whole = part >= raw.size();
        std::string s = Text::decodeUtf8Lossy(raw.substr(0, part));
        auto b = graphemeBounds(s, n + 1);
        if (whole) {
            if (b.size() > n + 1) return {s.substr(0, b[n]), true};
            return {std::move(s), false};
        }
        // A character cut at the end decodes as a replacement there: at most its few bytes are not the text's.
        if (b.size() > n + 1 && b[n] + 4 <= s.size()) return {s.substr(0, b[n]), true};
        part = raw.size() / 4 < part ? raw.size() : part * 4;
    }
}

}  // namespace

bool Text::isWhitespaceOrNewline(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

std::string Text::trim(std::string_view raw) {
    std::string s = decodeUtf8Lossy(raw);
    size_t first = std::string::npos, last = 0;
    eachCodePoint(s, [&](char32_t c, size_t a, size_t b) {
        if (!isWhitespaceOrNewline(c)) {
            if (first == std::string::npos) first = a;
            last = b;
        }
        return true;
    });
    if (first == std::string::npos) return {};
    return s.substr(first, last - first);
}

std::string Text::trimBlanks(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

std::string Text::collapseWhitespace(std::string_view raw) {
    std::string s = decodeUtf8Lossy(raw), out;
    bool pending = false;
    eachCodePoint(s, [&](char32_t c, size_t a, size_t b) {
        if (isWhitespaceOrNewline(c)) {
            pending = !out.empty();
        } else {
            if (pending) out += ' ';
            pending = false;
            out.append(s, a, b - a);
        }
        return true;
    });
    return out;
}

std::vector<std::string> Text::graphemes(std::string_view raw) {
    std::string s = decodeUtf8Lossy(raw);
    auto b = graphemeBounds(s);
    std::vector<std::string> out;
    for (size_t i = 1; i < b.size(); ++i) out.push_back(s.substr(b[i - 1], b[i] - b[i - 1]));
    return out;
}

size_t Text::graphemeCount(std::string_view raw) {
    const std::string s = decodeUtf8Lossy(raw);
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        size_t n = s.size();
        for (size_t i = 1; i < s.size(); ++i) n -= s[i - 1] == '\r' && s[i] == '\n';
        return n;
    }
    return graphemeBounds(s).size() - 1;
}

std::string Text::graphemePrefix(std::string_view raw, size_t n) { return firstGraphemes(raw, n).first; }

std::string Text::truncateGraphemes(std::string_view raw, size_t n, std::string_view suffix) {
    auto [head, more] = firstGraphemes(raw, n);
    if (more) head += suffix;
    return head;
}

size_t Text::utf16Length(std::string_view s) {
    size_t n = 0;
    eachCodePoint(s, [&](char32_t c, size_t, size_t) {
        n += c > 0xFFFF ? 2 : 1;
        return true;
    });
    return n;
}

size_t Text::utf8OffsetOfUtf16(std::string_view s, size_t n) {
    size_t units = 0, offset = 0;
    eachCodePoint(s, [&](char32_t c, size_t, size_t b) {
        size_t w = c > 0xFFFF ? 2 : 1;
        if (units + w > n) return false;
        units += w;
        offset = b;
        return true;
    });
    return offset;
}

std::string Text::utf16Prefix(std::string_view raw, size_t n) {
    std::string s = decodeUtf8Lossy(raw);
    return s.substr(0, utf8OffsetOfUtf16(s, n));
}

std::vector<std::string> Text::utf16Chunks(std::string_view raw, size_t n) {
    std::string s = decodeUtf8Lossy(raw);
    std::vector<std::string> out;
    if (n == 0) return out;
    std::string cur;
    size_t units = 0;
    eachCodePoint(s, [&](char32_t c, size_t a, size_t b) {
        size_t w = c > 0xFFFF ? 2 : 1;
        if (units + w > n && !cur.empty()) {
            out.push_back(cur);
            cur.clear();
            units = 0;
        }
        cur.append(s, a, b - a);
        units += w;
        return true;
    });
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::u16string Text::toUtf16(std::string_view s) {
    auto u = toICU(s);
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

std::string Text::fromUtf16(std::u16string_view s) {
    icu::UnicodeString u(reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()));
    return fromICU(u);
}

std::string Text::lowercase(std::string_view s) { return fromICU(toICU(s).toLower(icu::Locale::getRoot())); }
std::string Text::uppercase(std::string_view s) { return fromICU(toICU(s).toUpper(icu::Locale::getRoot())); }
std::string Text::foldCase(std::string_view s) { return fromICU(toICU(s).foldCase()); }

std::string Text::capitalizeFirst(std::string_view raw) {
    std::string s = decodeUtf8Lossy(raw);
    auto g = graphemeBounds(s);
    if (g.size() < 2) return s;
    return uppercase(s.substr(0, g[1])) + s.substr(g[1]);
}

bool Text::containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    // ASCII on both sides folds as ASCII; any other character may fold into ASCII (the Kelvin sign into "k").
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(haystack) && ascii(needle)) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                              [&](char a, char b) { return fold(a) == fold(b); });
        return at != haystack.end();
    }
    auto h = toICU(haystack).foldCase();
    auto n = toICU(needle).foldCase();
    return h.indexOf(n) >= 0;
}

std::string Text::nfc(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return decodeUtf8Lossy(s);
    auto out = norm->normalize(toICU(s), status);
    if (U_FAILURE(status)) return decodeUtf8Lossy(s);
    return fromICU(out);
}

int Text::compareNFC(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order.
    int c = nfc(a).compare(nfc(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool Text::isValidUtf8(std::string_view s) {
    int32_t i = 0, n = static_cast<int32_t>(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::string Text::decodeUtf8Lossy(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    eachCodePoint(s, [&](char32_t c, size_t a, size_t b) {
        if (c == 0xFFFD && !(b - a == 3 && s.substr(a, 3) == "\xEF\xBF\xBD")) out += "\xEF\xBF\xBD";
        else out.append(s.substr(a, b - a));
        return true;
    });
    return out;
}

std::string Text::fromLatin1(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) out += fromCodePoint(c);
    return out;
}

std::vector<char32_t> Text::codePoints(std::string_view s) {
    std::vector<char32_t> out;
    eachCodePoint(s, [&](char32_t c, size_t, size_t) {
        out.push_back(c);
        return true;
    });
    return out;
}

std::string Text::fromCodePoint(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    uint8_t buf[4];
    int32_t i = 0;
    UBool err = false;
    U8_APPEND(buf, i, 4, static_cast<UChar32>(c), err);
    (void)err;
    return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(i));
}

std::optional<double> Text::parseDouble(std::string_view s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    std::string t(s);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return std::nullopt;
    return v;  // out of range gives ±inf or a denormal, as other parsers do
}

namespace {
template <class T>
std::optional<T> parseIntegral(std::string_view s, bool allowMinus) {
    if (s.empty()) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        if (neg && !allowMinus) return std::nullopt;
        i = 1;
    }
    if (i == s.size()) return std::nullopt;
    __int128 v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        if (v > (static_cast<__int128>(1) << 64)) return std::nullopt;
    }
    if (neg) v = -v;
    if (v < static_cast<__int128>(std::numeric_limits<T>::min()) ||
        v > static_cast<__int128>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(v);
}
}  // namespace

std::optional<int32_t> Text::parseInt32(std::string_view s) { return parseIntegral<int32_t>(s, true); }
std::optional<uint32_t> Text::parseUInt32(std::string_view s) { return parseIntegral<uint32_t>(s, false); }
std::optional<int64_t> Text::parseInt64(std::string_view s) { return parseIntegral<int64_t>(s, true); }

std::string Text::formatDecimal(double v, int maxFractionDigits) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", maxFractionDigits, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace platform::base
