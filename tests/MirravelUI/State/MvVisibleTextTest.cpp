// Hidden characters in another program's text are drawn as visible escapes, and names lose them.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvVisibleText.hpp"

using mv::MvVisibleText;

TEST(MvVisibleText, EveryCharacterThatChangesHowTextReadsIsShown) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string in, out;
        bool oneLine = false;
    };
    const std::vector<Case> cases = {
        {"plain text stays", "npm test -- --grep 登录", "npm test -- --grep 登录"},
        {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
        {"a line feed on one line", "a\nb", "a⟨U+000A⟩b", true},
        {"right-to-left override", "rm -rf /tmp/\u202Egnp.exe", "rm -rf /tmp/⟨U+202E⟩gnp.exe"},
        {"every embedding and override", "\u202A\u202B\u202C\u202D\u202E", "⟨U+202A⟩⟨U+202B⟩⟨U+202C⟩⟨U+202D⟩⟨U+202E⟩"},
        {"isolates", "\u2066x\u2067y\u2068z\u2069", "⟨U+2066⟩x⟨U+2067⟩y⟨U+2068⟩z⟨U+2069⟩"},
        {"marks", "\u200E\u200F\u061C", "⟨U+200E⟩⟨U+200F⟩⟨U+061C⟩"},
        {"zero width", "ls\u200B\u200C\u200D\u2060\uFEFF", "ls⟨U+200B⟩⟨U+200C⟩⟨U+200D⟩⟨U+2060⟩⟨U+FEFF⟩"},
        {"a NUL never ends the text", "safe\0; rm -rf ~"s, "safe⟨U+0000⟩; rm -rf ~"},
        {"carriage return hides what came before", "echo ok\rrm -rf ~", "echo ok⟨U+000D⟩rm -rf ~"},
        {"escape sequences", "\x1b[2Jgone", "⟨U+001B⟩[2Jgone"},
        {"DEL and C1", "a\x7f\u0085b", "a⟨U+007F⟩⟨U+0085⟩b"},
        {"line separators", "a\u2028b\u2029c", "a⟨U+2028⟩b⟨U+2029⟩c"},
        {"soft hyphen", "pay\u00ADpal", "pay⟨U+00AD⟩pal"},
        {"tag characters", "x\U000E0041", "x⟨U+E0041⟩"},
        {"fillers that read as a space", "rm\u3164-rf\u115F\u1160\uFFA0 ~", "rm⟨U+3164⟩-rf⟨U+115F⟩⟨U+1160⟩⟨U+FFA0⟩ ~"},
        {"invisible format characters", "a\u034Fb\u17B4c\u2065d\u206Ae\uFFF9f", "a⟨U+034F⟩b⟨U+17B4⟩c⟨U+2065⟩d⟨U+206A⟩e⟨U+FFF9⟩f"},
        {"bytes that are not UTF-8", "a\xff\xc3(b", "a⟨0xFF⟩⟨0xC3⟩(b"},
        {"a truncated sequence at the end", "ab\xe2\x80", "ab⟨0xE2⟩⟨0x80⟩"},
        {"an overlong slash", "\xc0\xaf", "⟨0xC0⟩⟨0xAF⟩"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MvVisibleText::escaped(c.in, c.oneLine), c.out);
        EXPECT_EQ(MvVisibleText::hasHidden(c.in, c.oneLine), c.in != c.out);
    }
}

TEST(MvVisibleText, NamesLoseThemAndStayValidUtf8) {
    using namespace std::string_literals;
    EXPECT_EQ(MvVisibleText::replaced("report\u202Efdp.exe"), "report_fdp.exe");
    EXPECT_EQ(MvVisibleText::replaced("a\nb\tc\0d"s), "a_b_c_d");
    EXPECT_EQ(MvVisibleText::replaced("caf\xe9.txt"), "caf_.txt");
    EXPECT_EQ(MvVisibleText::replaced("设计稿 v2.png"), "设计稿 v2.png");
}
