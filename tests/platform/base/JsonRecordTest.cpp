#include "platform/base/JsonRecord.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

namespace {
enum class State { open, done };

struct Item {
    std::string id;
    int64_t count = 0;
    std::optional<std::string> note;
    std::optional<double> at;
    State state = State::open;
};

std::optional<Item> decode(const Json& j, JsonRecord::Mode mode = JsonRecord::Mode::strict) {
    JsonRecord r(j, mode);
    Item it;
    it.id = r.requiredString("id");
    it.count = r.requiredInt("count");
    it.note = r.optionalString("note");
    it.at = r.optionalISODate("at");
    it.state = r.requiredEnum<State>("state", {{"open", State::open}, {"done", State::done}});
    if (!r.ok()) return std::nullopt;
    return it;
}
}  // namespace

TEST(JsonRecord, StrictRecords) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"id":"a","count":1,"state":"open"})", true},
        {R"({"id":"a","count":1.0,"state":"done","note":null,"extra":[1]})", true},
        {R"({"id":"a","count":1.5,"state":"open"})", false},
        {R"({"id":"a","count":true,"state":"open"})", false},
        {R"({"id":null,"count":1,"state":"open"})", false},
        {R"({"count":1,"state":"open"})", false},
        {R"({"id":"a","count":1,"state":"closed"})", false},
        {R"({"id":"a","count":1,"state":"open","note":3})", false},
        {R"({"id":"a","count":1,"state":"open","at":"yesterday"})", false},
        {R"(["id"])", false},
    };
    for (auto& c : cases) EXPECT_EQ(decode(*parse(c.text)).has_value(), c.ok) << c.text;
    auto it = *decode(*parse(R"({"id":"a","count":2,"state":"done","at":"2026-12-15T03:16:55.5Z"})"));
    EXPECT_EQ(it.state, State::done);
    EXPECT_EQ(it.at, 1797304615.5);
}

TEST(JsonRecord, LenientSlotsReadAsAbsent) {
    auto it = decode(*parse(R"({"id":"a","count":1,"state":"open","note":3,"at":5})"), JsonRecord::Mode::lenient);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->note, std::nullopt);
    EXPECT_EQ(it->at, std::nullopt);
    EXPECT_FALSE(decode(*parse(R"({"count":1,"state":"open"})"), JsonRecord::Mode::lenient));
    Json j = *parse(R"({"id":1})");
    JsonRecord r(j);
    r.requiredString("id");
    r.requiredString("other");
    EXPECT_EQ(r.error(), "wrong kind of \"id\"");  // the first failure is kept
}
