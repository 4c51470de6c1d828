#include "platform/base/Text.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Text, TrimsUnicodeWhiteSpaceAndNewlines) {
    struct Case {
        const char* in;
        const char* trimmed;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\r\v\fx\n", "x"},
        {"\u3000中文\u3000", "中文"},
        {"\u00A0nbsp\u00A0", "nbsp"},
        {"\u2028line\u2029\u0085", "line"},
        {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not white space
        {"   ", ""},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(Text::trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(Text::trimBlanks(" \t a \n\t "), "a \n");
    EXPECT_EQ(Text::collapseWhitespace("  a \n\n b\u3000c  "), "a b c");
}

TEST(Text, GraphemesWithCJKAndEmoji) {
    const std::string family = "👨‍👩‍👧";  // one cluster of five code points
    const std::string flag = "🇨🇳";
    const std::string accent = "e\u0301";
    auto g = Text::graphemes("中" + family + flag + accent + "a");
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[1], family);
    EXPECT_EQ(g[2], flag);
    EXPECT_EQ(g[3], accent);
    EXPECT_EQ(Text::graphemeCount("派工：修复"), 5u);
    EXPECT_EQ(Text::graphemeCount(""), 0u);
    EXPECT_EQ(Text::graphemePrefix("你好世界", 2), "你好");
    EXPECT_EQ(Text::graphemePrefix(family + "x", 1), family);
    EXPECT_EQ(Text::truncateGraphemes("abcdef", 3), "abc…");
    EXPECT_EQ(Text::truncateGraphemes("abc", 3), "abc");
    EXPECT_EQ(Text::firstGrapheme("🇨🇳中国"), flag);
}

TEST(Text, AsciiGraphemesAreBytesButCarriageReturnLineFeedIsOne) {
    struct Case {
        const char* in;
        std::vector<std::string> graphemes;
    } cases[] = {
        {"a", {"a"}},
        {"ab", {"a", "b"}},
        {"\r\n", {"\r\n"}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\n\r", {"\n", "\r"}},
        {"\r\r\n\n", {"\r", "\r\n", "\n"}},
        {"\t x\x01", {"\t", " ", "x", "\x01"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::graphemes(c.in), c.graphemes) << c.in;
        EXPECT_EQ(Text::graphemeCount(c.in), c.graphemes.size()) << c.in;
    }
    // The same text with one letter beyond ASCII goes through the break iterator and agrees.
    EXPECT_EQ(Text::graphemes("a\r\nbé"), (std::vector<std::string>{"a", "\r\n", "b", "é"}));
    EXPECT_EQ(Text::graphemeCount("e\u0301\r\n"), 2u);
    EXPECT_EQ(Text::truncateGraphemes("x\r\nyz", 2), "x\r\n…");
}

// The first graphemes of a long text are found in a part of it: wherever that part is cut (in a cluster of many
// combining marks, a flag, a family, a CR LF, a character, bad bytes), they are those of the whole text.
TEST(Text, TheFirstGraphemesOfALongTextAreThoseOfTheWholeText) {
    const std::string marks = "e" + [] {
        std::string m;
        for (int i = 0; i < 300; ++i) m += "\u0301";
        return m;
    }();
    const std::string family = "👨‍👩‍👧";
    const std::vector<std::string> texts = {
        std::string(100, 'a') + marks + "b",
        std::string(67, 'x') + "\r\n" + std::string(100, 'y'),
        std::string(66, 'x') + "🇨🇳🇫🇷🇩🇪" + std::string(100, 'z'),
        "中" + std::string(70, 'q') + family + family + std::string(100, 'w'),
        std::string(69, 'a') + "\xe2\x82" + "\xff" + std::string(100, 'b'),
        std::string(68, 'a') + "é" + std::string(20000, 'c') + marks,
        marks + marks + "x",
    };
    for (size_t t = 0; t < texts.size(); ++t) {
        const auto all = Text::graphemes(texts[t]);
        EXPECT_EQ(Text::graphemeCount(texts[t]), all.size()) << t;
        for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(16), size_t(67), size_t(68), size_t(70),
                         size_t(101), size_t(102), all.size() - 1, all.size(), all.size() + 5}) {
            std::string head;
            for (size_t i = 0; i < std::min(n, all.size()); ++i) head += all[i];
            EXPECT_EQ(Text::graphemePrefix(texts[t], n), head) << t << " " << n;
            EXPECT_EQ(Text::truncateGraphemes(texts[t], n), n < all.size() ? head + "…" : head) << t << " " << n;
        }
    }
}

TEST(Text, Utf16Views) {
    EXPECT_EQ(Text::utf16Length("a中😀"), 4u);
    EXPECT_EQ(Text::utf16Prefix("a😀b", 2), "a");  // never half a surrogate pair
    EXPECT_EQ(Text::utf16Prefix("a😀b", 3), "a😀");
    EXPECT_EQ(Text::utf16Chunks("ab😀cd", 2), (std::vector<std::string>{"ab", "😀", "cd"}));
    EXPECT_EQ(Text::fromUtf16(Text::toUtf16("中😀")), "中😀");
    EXPECT_EQ(Text::utf8OffsetOfUtf16("中a", 1), 3u);
}

TEST(Text, CaseAndFolding) {
    EXPECT_EQ(Text::lowercase("ÀB Σ"), "àb σ");
    EXPECT_EQ(Text::uppercase("straße"), "STRASSE");
    EXPECT_EQ(Text::capitalizeFirst("élan vital"), "Élan vital");
    EXPECT_EQ(Text::capitalizeFirst(""), "");
    EXPECT_TRUE(Text::containsIgnoringCase("Hello WORLD", "o wor"));
    EXPECT_TRUE(Text::containsIgnoringCase("STRASSE", "straße"));
    EXPECT_FALSE(Text::containsIgnoringCase("abc", ""));
    EXPECT_FALSE(Text::containsIgnoringCase("abc", "d"));
    // Plain ASCII on both sides, and characters outside it that fold into it or from it.
    struct Case {
        const char* haystack;
        const char* needle;
        bool found;
    } cases[] = {
        {"Fix the LOGIN redirect", "login", true}, {"login", "LOGIN R", false}, {"a-Z[", "z[", true},
        {"@[`{", "@[`{", true},                    {"@", "`", false},           {"[", "{", false},
        {"\u212A" "elvin", "kel", true},          {"kelvin", "\u212A" "el", true}, {"Stra\u00DFe", "STRASSE", true},
        {"ab", "abc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::containsIgnoringCase(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

TEST(Text, NormalisationAndUtf8) {
    EXPECT_EQ(Text::nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(Text::compareNFC("e\u0301", "\u00E9"), 0);
    EXPECT_LT(Text::compareNFC("a", "b"), 0);
    EXPECT_TRUE(Text::isValidUtf8("中文😀"));
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\xff" "b", "a\uFFFDb"},
        {"\xC3", "\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is not UTF-8
        {"\xE4\xB8", "\uFFFD"},                  // a truncated sequence is one replacement
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong
        {"ok\uFFFD", "ok\uFFFD"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(Text::isValidUtf8(c.in) && c.in != c.out);
        EXPECT_EQ(Text::decodeUtf8Lossy(c.in), c.out);
    }
    EXPECT_EQ(Text::fromLatin1("caf\xe9"), "café");
    EXPECT_EQ(Text::trim("\xff "), "\uFFFD");
}

TEST(Text, StrictNumbers) {
    EXPECT_EQ(Text::parseDouble("1.5"), 1.5);
    EXPECT_EQ(Text::parseDouble("-2e3"), -2000.0);
    EXPECT_FALSE(Text::parseDouble(" 1"));
    EXPECT_FALSE(Text::parseDouble("1 "));
    EXPECT_FALSE(Text::parseDouble(""));
    EXPECT_FALSE(Text::parseDouble("1,5"));
    EXPECT_EQ(Text::parseInt32("-2147483648"), INT32_MIN);
    EXPECT_FALSE(Text::parseInt32("2147483648"));
    EXPECT_EQ(Text::parseInt32("+7"), 7);
    EXPECT_FALSE(Text::parseInt32("-"));
    EXPECT_FALSE(Text::parseInt32("1.0"));
    EXPECT_EQ(Text::parseUInt32("4294967295"), UINT32_MAX);
    EXPECT_FALSE(Text::parseUInt32("-1"));
    EXPECT_FALSE(Text::parseUInt32("99999999999999999999999"));
    EXPECT_EQ(Text::parseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(Text::formatDecimal(1.5), "1.5");
    EXPECT_EQ(Text::formatDecimal(12345678.0), "12345678");
    EXPECT_EQ(Text::formatDecimal(0.126, 2), "0.13");
}
