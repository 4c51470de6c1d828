#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/KeyHash.hpp"

using namespace platform::base;

TEST(Json, ParseNeverThrowsAndTakesAnyTopLevelValue) {
    EXPECT_FALSE(parse("").has_value());
    EXPECT_FALSE(parse("{").has_value());
    EXPECT_FALSE(parse("{} x").has_value());
    EXPECT_FALSE(parse("\"\xff\"").has_value());
    EXPECT_EQ(*parse("3"), Json(3));
    EXPECT_EQ(*parse("null"), Json(nullptr));
    EXPECT_EQ(*parse("\"a\""), Json("a"));
    EXPECT_FALSE(parse(std::string(100000, '[') + std::string(100000, ']')));  // refused, not a stack overflow
    EXPECT_TRUE(parse(std::string(500, '[') + std::string(500, ']')));
    EXPECT_TRUE(parse(R"({"a":"[[[[\"]]"})"));
    // A NUL is trailing garbage too: a file cut off and padded with zeros is not whole.
    using namespace std::string_literals;
    EXPECT_FALSE(parse("123\0"s));
    EXPECT_FALSE(parse("{\"a\":1}\0\0\0\0"s));
    EXPECT_FALSE(parse("\0"s));
    EXPECT_FALSE(parse("[1,\0 2]"s));
}

TEST(Json, StrictIntKeepsKindsApart) {
    struct Case {
        const char* text;
        std::optional<int64_t> strict, trunc;
    } cases[] = {
        {"3", 3, 3},
        {"-7", -7, -7},
        {"1.0", 1, 1},
        {"3.0", 3, 3},
        {"1.5", std::nullopt, 1},
        {"-1.9", std::nullopt, -1},
        {"true", std::nullopt, std::nullopt},
        {"false", std::nullopt, std::nullopt},
        {"\"3\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"1e30", std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, INT64_MAX},
        {"18446744073709551615", std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, INT64_MIN},
    };
    for (auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(strictInt(*v), c.strict) << c.text;
        EXPECT_EQ(truncInt(*v), c.trunc) << c.text;
    }
}

TEST(Json, BoolNumberAndStringReadersAreExact) {
    auto v = *parse(R"({"b":true,"i":1,"d":2.5,"s":"x","n":null})");
    EXPECT_EQ(boolean(v, "b"), true);
    EXPECT_EQ(boolean(v, "i"), std::nullopt);  // 1 is not a flag
    EXPECT_EQ(number(v, "b"), std::nullopt);   // a flag is not a number
    EXPECT_EQ(number(v, "i"), 1.0);
    EXPECT_EQ(number(v, "d"), 2.5);
    EXPECT_EQ(str(v, "s"), "x");
    EXPECT_EQ(str(v, "i"), std::nullopt);
    EXPECT_EQ(str(Json::array(), "s"), std::nullopt);
}

TEST(Json, NullIsNotMissing) {
    auto v = *parse(R"({"n":null,"a":1})");
    EXPECT_TRUE(has(v, "n"));
    EXPECT_TRUE(isNull(v, "n"));
    EXPECT_NE(member(v, "n"), nullptr);
    EXPECT_EQ(nonNull(v, "n"), nullptr);
    EXPECT_FALSE(has(v, "missing"));
    EXPECT_FALSE(isNull(v, "missing"));
    EXPECT_FALSE(has(Json(3), "a"));
}

TEST(Json, ExactContainers) {
    EXPECT_EQ(stringArray(*parse(R"(["a","b"])")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(stringArray(*parse(R"(["a",1])")), std::nullopt);
    EXPECT_EQ(intArray(*parse(R"([1,2.0])")), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(intArray(*parse(R"([1,true])")), std::nullopt);
}

TEST(Json, WritersSortAndKeepUnknownMembers) {
    auto v = *parse(R"({"b":{"z":1,"a":[{"y":1,"x":2}]},"a":"/é","unknown":{"keep":true}})");
    EXPECT_EQ(dump(v), R"({"b":{"z":1,"a":[{"y":1,"x":2}]},"a":"/é","unknown":{"keep":true}})");
    EXPECT_EQ(dumpSortedCompact(v), R"({"a":"/é","b":{"a":[{"x":2,"y":1}],"z":1},"unknown":{"keep":true}})");
    EXPECT_EQ(dumpSortedCompactEscapingSlash(v),
              R"({"a":"\/é","b":{"a":[{"x":2,"y":1}],"z":1},"unknown":{"keep":true}})");
    EXPECT_EQ(dumpSortedPretty(*parse(R"({"b":1,"a":2})")), "{\n  \"a\": 2,\n  \"b\": 1\n}");
    mergeMembers(v, *parse(R"({"a":"new"})"));
    EXPECT_EQ(str(v, "a"), "new");
    EXPECT_TRUE(has(v, "unknown"));
}

// The sorted writers write straight from the value; what they write is the library's own form of a sorted copy,
// which files already on disk hold.
TEST(Json, SortedWritersKeepTheFormOfASortedCopy) {
    const char* cases[] = {
        R"({})", R"([])", R"(3)", R"("x")", R"(null)", R"({"a":{}})", R"({"a":[]})", R"([[],{},[[1]]])",
        R"({"é":1,"e":2,"\u0001":3,"\"q\"":4,"Z":5,"zz":{"b":[1,2.5,-3e-7,true,null,{"y":"\n","x":"\u2028"}],"a":{}}})",
        R"([{"b":1,"a":[{"d":{},"c":[]}]},"/",1.0])",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const Json v = *parse(c);
        const Json sorted = sortedKeys(v);
        EXPECT_EQ(dumpSortedPretty(v), sorted.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace));
        EXPECT_EQ(dumpSortedCompact(v), sorted.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
    }
    Json bad = Json::object();
    bad[std::string("k\xff")] = std::string("v\xfe");   // invalid UTF-8 is replaced, keys too
    EXPECT_EQ(dumpSortedCompact(bad), "{\"k\uFFFD\":\"v\uFFFD\"}");
    EXPECT_EQ(dumpSortedCompact(bad), bad.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

TEST(Json, IntegersAndFloatsStayApartInOutput) {
    auto v = *parse(R"({"i":2,"f":2.5,"g":2.0})");
    EXPECT_EQ(dumpSortedCompact(v), R"({"f":2.5,"g":2.0,"i":2})");
    Json nan = Json::object();
    nan["x"] = std::nan("");
    EXPECT_EQ(dumpSortedCompactEscapingSlash(nan), R"({"x":null})");
    EXPECT_FALSE(allFinite(Json::array({1, nan})));
    EXPECT_TRUE(allFinite(v));
    EXPECT_EQ(numberText(Json(12)), "12");
    EXPECT_EQ(numberText(Json(12.0)), "12");
    EXPECT_EQ(numberText(Json(1.5)), "1.5");
    EXPECT_EQ(numberText(Json("12")), std::nullopt);
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
    Json v = std::string("a\xff");
    EXPECT_EQ(dump(v), "\"a\xEF\xBF\xBD\"");
}

// Objects of every size around the point where members start being found by hash: order as written, the last of
// two equal keys wins in the first one's place, and every member stays findable through erase, copy and clear.
// Reading all members of the largest one is quadratic with a plain member list and does not finish in time.
TEST(Json, ObjectsOfAnySizeKeepOrderAndFindEveryMember) {
    for (size_t n : {0, 1, 8, 9, 16, 17, 1000, 100000}) {
        SCOPED_TRACE(n);
        std::string text = "{";
        for (size_t i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        if (n > 0) text += ",\"k" + std::to_string(n / 2) + "\":-1";
        text += "}";
        auto v = parse(text);
        ASSERT_TRUE(v && v->is_object());
        ASSERT_EQ(v->size(), n);
        size_t i = 0;
        for (auto it = v->begin(); it != v->end(); ++it, ++i) {
            ASSERT_EQ(it.key(), "k" + std::to_string(i));
            // The repeated key keeps its first value, as the document views read it.
            ASSERT_EQ(strictInt(*v, it.key()), int64_t(i));
        }
        EXPECT_FALSE(has(*v, "k" + std::to_string(n)));
        EXPECT_FALSE(has(*v, "missing"));

        // Every other member of the first 40 goes: the rest move down and are still found by name.
        Json copy = *v;
        const size_t erased = std::min<size_t>(n, 40);
        for (size_t j = 0; j < erased; j += 2) copy.erase("k" + std::to_string(j));
        ASSERT_EQ(copy.size(), n - (erased + 1) / 2);
        for (size_t j = 0; j < n; ++j) ASSERT_EQ(has(copy, "k" + std::to_string(j)), j >= erased || j % 2 == 1) << j;
        if (n > 1) EXPECT_EQ(copy.begin().key(), "k1");
        copy["added"] = true;
        EXPECT_EQ(boolean(copy, "added"), true);
        EXPECT_EQ((--copy.end()).key(), "added");
        EXPECT_EQ(v->size(), n);  // the original is untouched
        if (n > 0) EXPECT_EQ(strictInt(*v, "k0"), 0);

        EXPECT_EQ(sortedKeys(*v).size(), n);
        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_FALSE(has(copy, "k1"));
        copy["k1"] = 1;
        EXPECT_EQ(strictInt(copy, "k1"), 1);

        // Built with room reserved (for more members than it gets, or fewer): the same object.
        for (size_t room : {n, n * 2 + 20, n / 2}) {
            Json built = Json::object();
            built.get_ref<Json::object_t&>().reserve(room);
            for (size_t j = 0; j < n; ++j) built["k" + std::to_string(j)] = int64_t(j);
            ASSERT_EQ(built, *v) << room;
            for (size_t j = 0; j < n; ++j) ASSERT_TRUE(has(built, "k" + std::to_string(j))) << room << " " << j;
        }
    }
}

// Keys built from two 8-byte blocks whose differences cancel through the keyless std::hash (its multiply keeps
// a difference in the top bit alone), so every mix of the two 16-byte pairs collides there whatever its seed.
// In the index they spread like any other keys: a key that is not there reads a few slots, not all 4,096.
TEST(Json, KeysChosenToCollideSpreadInTheIndex) {
    const std::string a = "$J!w\xd7\x86 &", b = "$J\xde\x90rl\xc8\xb4";
    const int blocks = 12;
    std::vector<std::string> keys;
    for (int m = 0; m < (1 << blocks); ++m) {
        std::string k;
        for (int j = 0; j < blocks; ++j) k += (m >> j & 1) ? a + b : b + a;
        keys.push_back(std::move(k));
    }
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) text += (i ? ",\"" : "\"") + keys[i] + "\":" + std::to_string(i);
    text += "}";
    auto v = parse(text);
    ASSERT_TRUE(v && v->is_object());
    ASSERT_EQ(v->size(), keys.size());
    for (size_t i = 0; i < keys.size(); i += 97) EXPECT_EQ(strictInt(*v, keys[i]), int64_t(i));
    EXPECT_LT(v->get_ref<const Json::object_t&>().longestProbe(), 64u);

    Json built = Json::object();
    for (const auto& k : keys) built[k] = true;
    EXPECT_LT(built.get_ref<const Json::object_t&>().longestProbe(), 64u);
}

// The index's hash depends on its key, and each process draws its own: what collides in one run is no guide to
// the next.
TEST(Json, EachProcessHashesKeysUnderItsOwnKey) {
    auto keyText = [](const HashKey& k) { return std::to_string(k.k0) + " " + std::to_string(k.k1); };
    if (std::getenv("MV_PRINT_HASH_KEY")) {
        std::printf("key %s\n", keyText(processHashKey()).c_str());
        return;
    }
    for (std::string_view s : {"", "a", "k1", "request-12345", "a name longer than sixteen bytes"}) {
        EXPECT_NE(sipHash13(s, {1, 2}), sipHash13(s, {1, 3})) << s;
        EXPECT_NE(sipHash13(s, {1, 2}), sipHash13(s, {2, 2})) << s;
        EXPECT_EQ(keyHash(s), sipHash13(s, processHashKey())) << s;
    }
    EXPECT_NE(sipHash13("ab", {}), sipHash13("ba", {}));

    std::vector<std::string> drawn{keyText(processHashKey())};
    for (int run = 0; run < 2; ++run) {
        const std::string command = "MV_PRINT_HASH_KEY=1 timeout 60 /proc/" + std::to_string(::getpid()) +
                                    "/exe --gtest_filter=Json.EachProcessHashesKeysUnderItsOwnKey";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_TRUE(out);
        std::string text;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
        EXPECT_EQ(::pclose(out), 0) << text;
        const auto at = text.find("key ");
        ASSERT_NE(at, std::string::npos) << text;
        drawn.push_back(text.substr(at + 4, text.find('\n', at) - at - 4));
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[0], drawn[2]);
    EXPECT_NE(drawn[1], drawn[2]);
}

// Inputs the fuzzing of the JSON layer found, each read alike by the tree and by the document views.
TEST(Json, FoundInputsReadAlikeByTreeAndView) {
    const char* cases[] = {
        R"({"i":2,"g":2.5,"g":2.0})",                       // repeated keys: the first counts in both
        R"({"a":{"k":1,"k":{"x":[1,{"k":2,"k":3}]}},"a":[]})",   // a value left out may hold objects of its own
        R"([{"k":1},{"k":2,"k":1}])",
    };
    for (const char* text : cases) {
        auto tree = platform::base::parse(text);
        ASSERT_TRUE(tree) << text;
        platform::base::JsonDocument doc;
        ASSERT_TRUE(doc.parse(text)) << text;
        EXPECT_EQ(*tree, doc.root().toJson()) << text;
        EXPECT_EQ(platform::base::parse(platform::base::dump(*tree)), tree) << text;
    }
    EXPECT_EQ(platform::base::strictInt(*platform::base::parse(R"({"k":1,"k":2})"), "k"), 1);
}
