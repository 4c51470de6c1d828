#include "platform/base/Regex.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Regex, Utf8ModeKnowsUnicodeClasses) {
    Regex prefix(R"(^\s*(?:\[[^\]]*\]\s*)?派工[：:]\s*(\w+))");
    auto m = prefix.search("  派工：修复登录");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "修复登录");
    EXPECT_TRUE(prefix.test("派工: fix"));
    EXPECT_FALSE(prefix.test("派工 fix"));
    EXPECT_TRUE(Regex(R"(^\w{2}$)").matches("中文"));
    EXPECT_TRUE(Regex(R"(^\d$)").matches("٣"));  // Arabic-Indic digit
    EXPECT_TRUE(Regex("^.$").matches("😀"));     // one character, four bytes
    EXPECT_TRUE(Regex("straße", Regex::caseless).test("STRAßE"));
    EXPECT_FALSE(Regex("^.$").matches("\xff"));   // invalid UTF-8 never matches a character
}

TEST(Regex, SimplePatternsMatchWholeSubjects) {
    Regex id("^[A-Za-z0-9_-]{1,128}$");
    EXPECT_TRUE(id.matches("abc-DEF_1"));
    EXPECT_FALSE(id.matches("a b"));
    EXPECT_FALSE(id.matches(std::string(129, 'a')));
    Regex host("^[0-9A-Za-z][0-9A-Za-z.-]{0,31}$");
    EXPECT_TRUE(host.matches("a.b-c"));
    EXPECT_FALSE(host.matches("-a"));
    Regex plain("ab");
    EXPECT_FALSE(plain.matches("abc"));  // match() is the whole subject
    EXPECT_TRUE(plain.test("xabc"));
}

TEST(Regex, CapturesAndUnsetGroups) {
    Regex r(R"re(<path[^>]*\sd="([^"]+)")re");
    auto all = r.searchAll(R"re(<svg><path fill="x" d="M0 0L1 1"/><path d="Z"/></svg>)re");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].group(1), "M0 0L1 1");
    EXPECT_EQ(all[1].group(1), "Z");
    auto m = Regex("(a)|(b)").search("b");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groupCount(), 2u);
    EXPECT_EQ(m->group(1), std::nullopt);
    EXPECT_EQ(m->group(2), "b");
    Regex named("(?<key>\\w+)=(?<value>\\w+)");
    EXPECT_EQ(named.groupNumber("value"), 2u);
    EXPECT_EQ(named.replaceAll("a=1, b=2", "${value}:$1"), "1:a, 2:b");
    EXPECT_EQ(Regex("x*").searchAll("中x").size(), 3u);  // empty matches step over whole characters
}

TEST(Regex, ByteModeOverBinaryData) {
    std::string blob = std::string("junk\x01\x02", 6) + "key\x01" + "value-one" + std::string("\x00\x00", 2) +
                       "key\x01" + "value-two\xff" + "END";
    Regex r("key\\x01(.+?)(?=[\\x00\\xff])", Regex::bytes | Regex::dotAll);
    auto all = r.searchAll(blob);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].group(1), "value-one");
    EXPECT_EQ(all[1].group(1), "value-two");
    EXPECT_TRUE(Regex("^.$", Regex::bytes).matches("\xff"));
    EXPECT_FALSE(Regex("^.$", Regex::bytes).matches("😀"));
    EXPECT_TRUE(Regex("a(?!b)", Regex::bytes).test("ab ac"));
}

TEST(Regex, ByteModeScalesToLargeFiles) {
    std::string blob;
    for (int i = 0; i < 20000; ++i)
        blob += std::string(200, '\x07') + "lang\x01" + (i % 2 ? "zh-Hans" : "en") + std::string(1, '\0');
    ASSERT_GT(blob.size(), 4u << 20);
    auto all = Regex("lang\\x01(.+?)\\x00", Regex::bytes).searchAll(blob);
    ASSERT_EQ(all.size(), 20000u);
    EXPECT_EQ(all.back().group(1), "zh-Hans");
    // A lazy span across the whole file still completes.
    auto far = Regex("^\\x07(?:.|\\n)*?zh-Hans(?!\\x01)", Regex::bytes).search(blob);
    ASSERT_TRUE(far);
}

TEST(Regex, InvalidPatternsNeverMatch) {
    std::string error;
    EXPECT_FALSE(Regex::make("(", Regex::none, &error));
    EXPECT_FALSE(error.empty());
    Regex bad("[");
    EXPECT_FALSE(bad.valid());
    EXPECT_FALSE(bad.test("["));
}
