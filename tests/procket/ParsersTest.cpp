#include "procket/ProcFs.hpp"
#include "procket/Scanner.hpp"

#include <climits>
#include <gtest/gtest.h>

using namespace mv::procket;
using namespace std::string_literals;

TEST(ProcketParsers, PidReadsLikeAtoiAndSaturates) {
    struct Case {
        const char* text;
        int32_t pid;
    } cases[] = {
        {"123", 123},        {"  \t42", 42},     {"+7", 7},          {"-5", -5},
        {"12abc", 12},       {"abc", 0},         {"", 0},            {" - 3", 0},
        {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
        {"-2147483648", INT32_MIN}, {"000000000000000000000031", 31},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePid(c.text), c.pid) << '"' << c.text << '"';
}

TEST(ProcketParsers, StatFieldsComeAfterTheLastParenthesis) {
    // A command name may hold blanks and parentheses of its own.
    std::string stat = "4242 (we ird) (name) S 17 4242 4242 0 -1 4194560 100 0 0 0 31 7 0 0 20 0 1 0 "
                       "123456 1000 10 18446744073709551615 0 0\n";
    auto f = parseStat(stat);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ppid, 17u);
    EXPECT_EQ(f->utime, 31u);
    EXPECT_EQ(f->stime, 7u);
    EXPECT_EQ(f->startTicks, 123456u);
    EXPECT_FALSE(parseStat("4242 (cut) S 17 1 2"));
    EXPECT_FALSE(parseStat("no parenthesis at all"));
}

TEST(ProcketParsers, StatusUidsAndCounters) {
    std::string status = "Name:\tnode\nUid:\t1000\t1001\t1000\t1000\nGid:\t5\t5\t5\t5\n"
                         "voluntary_ctxt_switches:\t12\nnonvoluntary_ctxt_switches:\t3\n";
    auto u = parseStatusUids(status);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->real, 1000u);
    EXPECT_EQ(u->effective, 1001u);
    EXPECT_EQ(parseField(status, "voluntary_ctxt_switches"), 12u);
    EXPECT_EQ(parseField(status, "nonvoluntary_ctxt_switches"), 3u);
    EXPECT_FALSE(parseField(status, "ctxt_switches"));
    EXPECT_FALSE(parseStatusUids("Name:\tx\n"));
    EXPECT_EQ(parseBootTime("cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n"), 1700000000u);
    EXPECT_FALSE(parseBootTime("cpu 1\n"));
}

TEST(ProcketParsers, ArgumentListLimits) {
    auto five = parseCmdline("/usr/bin/node\0/s.js\0stdio\0--host\0codex\0"s);
    ASSERT_TRUE(five);
    EXPECT_EQ(*five, (std::vector<std::string>{"/usr/bin/node", "/s.js", "stdio", "--host", "codex"}));
    // Empty strings are arguments too.
    EXPECT_EQ(parseCmdline("a\0\0b\0"s)->size(), 3u);
    // A last string without its NUL, an empty area, and a string that is not UTF-8 make the list unreadable.
    EXPECT_FALSE(parseCmdline("a\0b"s));
    EXPECT_FALSE(parseCmdline(""));
    EXPECT_FALSE(parseCmdline("ok\0\xff\xfe\0"s));
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "x"s + '\0';
    EXPECT_TRUE(parseCmdline(many));
    EXPECT_FALSE(parseCmdline(many + "y"s + '\0'));
}

TEST(ProcketParsers, Utf8AndDescriptorTargets) {
    EXPECT_TRUE(validUtf8("/home/ünïcode/文件"));
    EXPECT_FALSE(validUtf8("\xc0\xaf"));         // overlong
    EXPECT_FALSE(validUtf8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(validUtf8("abc\xe2\x82"));      // cut off
    EXPECT_EQ(inodeOf("socket:[9876]", "socket"), 9876u);
    EXPECT_EQ(inodeOf("pipe:[12]", "pipe"), 12u);
    EXPECT_FALSE(inodeOf("pipe:[12]", "socket"));
    EXPECT_FALSE(inodeOf("/tmp/socket:[1]", "socket"));
    EXPECT_FALSE(inodeOf("anon_inode:[eventpoll]", "anon_inode"));
}

TEST(ProcketParsers, ScanWithoutAProcessListFails) {
    ProcFs missing("/nonexistent-proc-root");
    Scanner scanner(missing);
    EXPECT_FALSE(scanner.scan("/usr/bin/node", "/s.js"));
    EXPECT_FALSE(scanner.identity(1));
}
