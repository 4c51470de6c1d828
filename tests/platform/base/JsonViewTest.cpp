#include "platform/base/JsonView.hpp"

#include <gtest/gtest.h>

#include "platform/base/Json.hpp"
#include "platform/base/JsonViewRecord.hpp"

using namespace platform::base;

namespace {

struct JsonViewItem {
    std::string id;
    int64_t count = 0;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    std::optional<int64_t> size;
};

std::optional<JsonViewItem> jsonViewDecodeItem(JsonView v, JsonViewRecord::Mode mode = JsonViewRecord::Mode::strict) {
    JsonViewRecord r(v, mode);
    JsonViewItem it;
    it.id = r.requiredString("id");
    it.count = r.requiredInt("count");
    it.note = r.optionalString("note");
    it.tags = r.requiredStringArray("tags");
    it.size = r.optionalRecord<int64_t>("size", [](JsonView s) { return JsonViewRecord(s).optionalInt("n"); });
    if (!r.ok()) return std::nullopt;
    return it;
}

}  // namespace

TEST(JsonView, ParsesWholeValuesOnly) {
    JsonDocument doc;
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {R"({"a":1})", true},
        {"[1, 2, 3]", true},
        {"  \"text\"  ", true},
        {"null", true},
        {"", false},
        {R"({"a":1)", false},          // truncated
        {R"({"a":1} x)", false},       // trailing garbage
        {std::string("123\0", 4), false},
        {"{\"a\":\"\xff\"}", false},   // not UTF-8
        {R"({"a":"\ud800"})", false},  // a lone surrogate
        {std::string(513, '[') + std::string(513, ']'), false},
        {std::string(512, '[') + std::string(512, ']'), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.parse(c.text), c.ok) << c.text.substr(0, 40);
        EXPECT_EQ(doc.ok(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(doc.error().empty());
            EXPECT_TRUE(doc.root().isNull());
        }
    }
}

TEST(JsonView, KindsStayApart) {
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"i":3,"f":1.0,"h":1.5,"b":true,"s":"x","n":null,"big":18446744073709551615,
                            "neg":-9223372036854775808,"huge":1e300,"a":[1,"2"],"o":{"k":"v"},"k":1,"k":2})"));
    JsonView root = doc.root();
    EXPECT_TRUE(root.isObject());
    EXPECT_EQ(root.member("i")->strictInt(), 3);
    EXPECT_EQ(root.member("f")->strictInt(), 1);
    EXPECT_EQ(root.member("h")->strictInt(), std::nullopt);
    EXPECT_EQ(root.member("h")->number(), 1.5);
    EXPECT_EQ(root.member("b")->strictInt(), std::nullopt);
    EXPECT_EQ(root.member("b")->number(), std::nullopt);
    EXPECT_EQ(root.member("b")->boolean(), true);
    EXPECT_EQ(root.member("i")->boolean(), std::nullopt);
    EXPECT_EQ(root.member("s")->string(), "x");
    EXPECT_EQ(root.member("i")->string(), std::nullopt);
    EXPECT_TRUE(root.member("n").has_value());
    EXPECT_TRUE(root.member("n")->isNull());
    EXPECT_FALSE(root.member("missing").has_value());
    EXPECT_EQ(root.member("big")->strictInt(), std::nullopt);
    EXPECT_EQ(root.member("big")->number(), 18446744073709551615.0);
    EXPECT_EQ(root.member("neg")->strictInt(), INT64_MIN);
    EXPECT_EQ(root.member("huge")->strictInt(), std::nullopt);
    EXPECT_EQ(root.member("k")->strictInt(), 1) << "the first of repeated keys";
    EXPECT_EQ(root.member("a")->size(), 2u);
    EXPECT_EQ(root.member("s")->size(), 0u);
    EXPECT_FALSE(root.member("a")->member("0").has_value());

    std::vector<std::string> keys;
    for (auto [k, v] : root.member("o")->members()) keys.push_back(std::string(k) + "=" + std::string(*v.string()));
    EXPECT_EQ(keys, std::vector<std::string>{"k=v"});
    size_t n = 0;
    for (JsonView e : root.member("a")->elements()) n += e.isNumber() || e.isString();
    EXPECT_EQ(n, 2u);
    for (JsonView e : root.member("s")->elements()) ADD_FAILURE() << "a string has no elements " << e.text();
    for (auto m : root.member("a")->members()) ADD_FAILURE() << "an array has no members " << m.first;

    EXPECT_EQ(root.member("a")->toJson(), Json::parse(R"([1,"2"])"));
    EXPECT_EQ(root.member("o")->text(), R"({"k":"v"})");
    EXPECT_EQ(root.toJson()["k"], 1);
    EXPECT_TRUE(JsonView().isNull());
    EXPECT_TRUE(JsonView::emptyArray().isArray());
    EXPECT_TRUE(JsonView::emptyObject().isObject());
}

TEST(JsonView, ReparsingReusesTheDocument) {
    JsonDocument doc;
    for (int i = 0; i < 3; ++i) {
        std::string text = R"({"n":)" + std::to_string(i) + R"(,"pad":")" + std::string(100000 * i, 'x') + R"("})";
        ASSERT_TRUE(doc.parse(text));
        EXPECT_EQ(doc.root().member("n")->strictInt(), i);
        EXPECT_EQ(doc.root().member("pad")->string()->size(), 100000u * i);
    }
    EXPECT_FALSE(doc.parse("{"));
    EXPECT_TRUE(doc.parse("[]"));
}

TEST(JsonViewRecord, StrictAndLenient) {
    struct Case {
        const char* text;
        bool strict;
        bool lenient;
    } cases[] = {
        {R"({"id":"a","count":1,"tags":[]})", true, true},
        {R"({"id":"a","count":1.0,"tags":["x"],"note":null,"extra":{}})", true, true},
        {R"({"id":"a","count":1.5,"tags":[]})", false, false},
        {R"({"id":"a","count":true,"tags":[]})", false, false},
        {R"({"id":null,"count":1,"tags":[]})", false, false},
        {R"({"count":1,"tags":[]})", false, false},
        {R"({"id":"a","count":1,"tags":[1]})", false, false},
        {R"({"id":"a","count":1,"tags":[],"note":3})", false, true},
        {R"({"id":"a","count":1,"tags":[],"size":{"n":"x"}})", false, true},
        {R"({"id":"a","count":1,"tags":[],"size":3})", false, true},
        {R"(["id"])", false, false},
    };
    JsonDocument doc;
    for (auto& c : cases) {
        ASSERT_TRUE(doc.parse(c.text));
        EXPECT_EQ(jsonViewDecodeItem(doc.root()).has_value(), c.strict) << c.text;
        EXPECT_EQ(jsonViewDecodeItem(doc.root(), JsonViewRecord::Mode::lenient).has_value(), c.lenient) << c.text;
    }
    ASSERT_TRUE(doc.parse(R"({"id":"a","count":2,"tags":["x","y"],"size":{"n":4}})"));
    auto it = *jsonViewDecodeItem(doc.root());
    EXPECT_EQ(it.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(it.size, 4);

    ASSERT_TRUE(doc.parse(R"({"count":null})"));
    JsonViewRecord r(doc.root());
    r.requiredString("id");
    r.requiredInt("count");
    EXPECT_EQ(r.error(), "missing key \"id\"") << "the first failure is kept";
    EXPECT_TRUE(r.requiredObject("x").isObject());
    EXPECT_TRUE(r.requiredArray("x").isArray());
}

TEST(JsonViewRecord, KeysInAnyOrderAndTheFirstOfRepeatedOnes) {
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"a":1,"b":2,"c":3,"ab":4,"ba":5})"));
    JsonViewRecord r(doc.root());
    EXPECT_EQ(r.requiredInt("c"), 3);
    EXPECT_EQ(r.requiredInt("a"), 1);
    EXPECT_EQ(r.requiredInt("ba"), 5);
    EXPECT_EQ(r.requiredInt("ab"), 4);
    EXPECT_EQ(r.requiredInt("b"), 2);
    EXPECT_EQ(r.optionalInt("bb"), std::nullopt);
    EXPECT_EQ(r.optionalInt(""), std::nullopt);
    EXPECT_TRUE(r.ok());

    ASSERT_TRUE(doc.parse(R"({"x":1,"k":"first","y":2,"k":"second","":0})"));
    JsonViewRecord d(doc.root());
    EXPECT_EQ(d.requiredInt("y"), 2);
    EXPECT_EQ(d.requiredString("k"), "first");
    EXPECT_EQ(d.requiredInt(""), 0);

    // An object too large to index reads the same.
    std::string big = "{";
    for (int i = 0; i < 100; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += "\"k7\":-1}";
    ASSERT_TRUE(doc.parse(big));
    JsonViewRecord b(doc.root());
    EXPECT_EQ(b.requiredInt("k99"), 99);
    EXPECT_EQ(b.requiredInt("k7"), 7);
}
