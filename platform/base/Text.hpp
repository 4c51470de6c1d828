#pragma once
// Unicode helpers over ICU. Every input and output is UTF-8; invalid input never crashes (it is treated as
// U+FFFD where characters matter).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base {

struct Text {
    // White space and newlines: the Z categories (U+00A0, U+3000, U+2028 ...), U+0009..U+000D and U+0085.
    static bool isWhitespaceOrNewline(char32_t c);
    static std::string trim(std::string_view s);
    // Only ' ' and '\t'.
    static std::string trimBlanks(std::string_view s);
    // Runs of white space and newlines become one space; the ends are trimmed.
    static std::string collapseWhitespace(std::string_view s);

    // User-perceived characters (extended grapheme clusters).
    static std::vector<std::string> graphemes(std::string_view s);
    static size_t graphemeCount(std::string_view s);
    static std::string graphemePrefix(std::string_view s, size_t n);
    // The first n graphemes followed by suffix when s had more than n; s unchanged otherwise.
    static std::string truncateGraphemes(std::string_view s, size_t n, std::string_view suffix = "…");
    static std::string firstGrapheme(std::string_view s) { return graphemePrefix(s, 1); }

    // UTF-16 views (the lengths and offsets other systems count in).
    static size_t utf16Length(std::string_view s);
    // The longest prefix of at most n UTF-16 units that does not split a character.
    static std::string utf16Prefix(std::string_view s, size_t n);
    // Byte offset in s of UTF-16 offset n (clamped to whole characters and the end).
    static size_t utf8OffsetOfUtf16(std::string_view s, size_t n);
    // Pieces of at most n UTF-16 units each, never splitting a character.
    static std::vector<std::string> utf16Chunks(std::string_view s, size_t n);
    static std::u16string toUtf16(std::string_view s);
    static std::string fromUtf16(std::u16string_view s);

    static std::string lowercase(std::string_view s);
    static std::string uppercase(std::string_view s);
    // The first character upper-cased, the rest unchanged.
    static std::string capitalizeFirst(std::string_view s);
    static std::string foldCase(std::string_view s);
    // Case-insensitive containment (full case folding); an empty needle is never contained.
    static bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

    static std::string nfc(std::string_view s);
    // Compares the NFC forms code point by code point (<0, 0, >0).
    static int compareNFC(std::string_view a, std::string_view b);

    static bool isValidUtf8(std::string_view s);
    // Invalid sequences become U+FFFD (one per maximal bad subsequence).
    static std::string decodeUtf8Lossy(std::string_view bytes);
    static std::string fromLatin1(std::string_view bytes);
    static std::vector<char32_t> codePoints(std::string_view s);
    static std::string fromCodePoint(char32_t c);

    // Strict number parsing: the whole text, no surrounding white space.
    static std::optional<double> parseDouble(std::string_view s);   // decimal or exponent form, "inf", "nan"
    static std::optional<int32_t> parseInt32(std::string_view s);   // optional sign, digits
    static std::optional<uint32_t> parseUInt32(std::string_view s); // optional '+', digits
    static std::optional<int64_t> parseInt64(std::string_view s);
    // A decimal without grouping: 1.5 -> "1.5", 2 -> "2", at most maxFractionDigits after the point.
    static std::string formatDecimal(double v, int maxFractionDigits = 6);
};

}  // namespace platform::base
