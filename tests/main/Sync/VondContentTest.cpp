#include <gtest/gtest.h>

#include <cmath>

#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
using testkit::PeerWorld;
using VondContent::Account;
using VondContent::Failure;

const std::string kUnavailable = "Status unavailable. Try again.";
const std::string kAccountChanged = "The account changed. Try again.";

TEST(VondContent, OutcomeTable) {
    UILanguage::Override english(false);
    struct Case {
        const char* name;
        std::string method;
        std::optional<Json> reply;
        Account before, after;
        std::optional<Json> data;
        std::optional<Failure> failure;
    };
    const Account none;
    const Account a{"scope-a", "rev-1"};
    auto error = [](Json code) { return Json{{"status", "error"}, {"error", {{"code", code}}}}; };
    const std::vector<Case> cases = {
        {"ok with empty data", "m", Json{{"status", "ok"}, {"data", Json::object()}}, none, none, Json::object(), {}},
        {"ok without data", "m", Json{{"status", "ok"}}, none, none, {}, Failure{kUnavailable, {}, false}},
        {"ok with array data", "m", Json{{"status", "ok"}, {"data", Json::array()}}, none, none, {}, Failure{kUnavailable, {}, false}},
        {"no reply", "m", std::nullopt, none, none, {}, Failure{kUnavailable, {}, false}},
        {"reply not an object", "m", Json::array({1}), none, none, {}, Failure{kUnavailable, {}, false}},
        {"human_only", "m", error("human_only"), none, none, {}, Failure{kUnavailable, "human_only", true}},
        {"invalid_input", "m", error("invalid_input"), none, none, {}, Failure{kUnavailable, "invalid_input", true}},
        {"operation_conflict", "m", error("operation_conflict"), none, none, {}, Failure{kUnavailable, "operation_conflict", true}},
        {"ask_closed", "m", error("ask_closed"), none, none, {},
         Failure{"This task has ended. Choose another task.", "ask_closed", true}},
        {"not_found", "m", error("not_found"), none, none, {},
         Failure{"The original destination was not found. Choose again.", "not_found", true}},
        {"unknown code is unconfirmed", "m", error("relay_down"), none, none, {}, Failure{kUnavailable, "relay_down", false}},
        {"numeric code is no code", "m", error(7), none, none, {}, Failure{kUnavailable, {}, false}},
        {"file gone", "localDeliverable", error("not_found"), none, none, {}, Failure{"This file is no longer on this Mac.", {}, false}},
        {"version gone", "localDeliverable", error("version_gone"), none, none, {}, Failure{"This file is no longer on this Mac.", {}, false}},
        {"no board: reply account accepted", "m",
         Json{{"status", "ok"}, {"data", {{"x", 1}}}, {"account_scope", "s"}, {"account_revision", "r"}}, none, none,
         Json{{"x", 1}}, {}},
        {"revision appeared meanwhile", "m", Json{{"status", "ok"}, {"data", Json::object()}}, none, Account{{}, "rev-1"}, {},
         Failure{kAccountChanged, {}, false}},
        {"revision went away meanwhile", "m", Json{{"status", "ok"}, {"data", Json::object()}}, a, Account{"scope-a", {}}, {},
         Failure{kAccountChanged, {}, false}},
        {"reply names another scope", "m", Json{{"status", "ok"}, {"data", Json::object()}, {"account_scope", "scope-b"}}, a, a,
         {}, Failure{kAccountChanged, {}, false}},
        {"reply names another revision", "m", Json{{"status", "ok"}, {"data", Json::object()}, {"account_revision", "rev-2"}}, a,
         a, {}, Failure{kAccountChanged, {}, false}},
        {"reply revision not a text", "m", Json{{"status", "ok"}, {"data", Json::object()}, {"account_revision", 2}}, a, a,
         Json::object(), {}},
        {"account change beats a refusal", "m", error("human_only"), a, none, {}, Failure{kAccountChanged, {}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = VondContent::judge(c.method, c.reply, c.before, c.after);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.failure, c.failure);
    }
}

struct Board {
    Board() { VondAsksModel::shared().snapshot.set(nullptr); }
    ~Board() { VondAsksModel::shared().snapshot.set(nullptr); }
    static std::shared_ptr<const VondAsksSnapshot> under(std::string revision, std::string scope) {
        auto s = std::make_shared<VondAsksSnapshot>();
        s->account_revision = std::move(revision);
        s->account_scope = std::move(scope);
        return s;
    }
};

VondContent::Result callAndWait(const std::string& method, const Json& params,
                                std::function<void()> meanwhile = nullptr) {
    std::optional<VondContent::Result> result;
    VondContent::call(method, params, [&](VondContent::Result r) { result = std::move(r); });
    if (meanwhile) meanwhile();
    EXPECT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return result.has_value(); }, 30));
    return result ? *result : VondContent::Result{};
}

TEST(VondContent, ThroughTheStandIn) {
    UILanguage::Override english(false);
    Board board;
    PeerWorld world;
    world.scenario("ferrant", {{"rules", Json::array({
        {{"when", {{"method", "refused"}}}, {"json", {{"status", "error"}, {"error", {{"code", "ask_closed"}}}}}, {"exit", 1}},
        {{"when", {{"method", "okButExit2"}}}, {"json", {{"status", "ok"}, {"data", {{"n", 1}}}}}, {"exit", 2}},
        {{"when", {{"method", "crash"}}}, {"throw", {{"type", "TypeError"}, {"message", "boom"}}}},
    })}});

    auto ok = callAndWait("board.capture", {{"text", "a \"b\""}, {"z", 1}, {"a", {1, 2}}});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok.data)["params"], (Json{{"text", "a \"b\""}, {"z", 1}, {"a", {1, 2}}}));
    // The parameters go as compact JSON in the caller's order.
    EXPECT_EQ(world.calls("ferrant").back()["args"], Json::array({"vond-call", "board.capture", R"({"text":"a \"b\"","z":1,"a":[1,2]})"}));

    auto refused = callAndWait("refused", Json::object());
    EXPECT_EQ(refused.failure, (Failure{"This task has ended. Choose another task.", "ask_closed", true}));
    EXPECT_TRUE(callAndWait("okButExit2", Json::object()).ok()) << "the exit code is not consulted";
    EXPECT_EQ(callAndWait("crash", Json::object()).failure, (Failure{kUnavailable, {}, false}));

    // The board switches account while the request runs.
    VondAsksModel::shared().snapshot.set(Board::under("rev-1", "scope-a"));
    auto switched = callAndWait("board.capture", Json::object(),
                                [] { VondAsksModel::shared().snapshot.set(Board::under("rev-2", "scope-a")); });
    EXPECT_EQ(switched.failure, (Failure{kAccountChanged, {}, false}));

    const size_t ran = world.calls("ferrant").size();
    auto bad = callAndWait("m", {{"x", std::nan("")}});
    EXPECT_TRUE(bad.serializationError);
    EXPECT_FALSE(bad.failure);
    EXPECT_EQ(world.calls("ferrant").size(), ran) << "nothing runs when the parameters cannot be written";
}

TEST(VondContent, AServiceThatCannotStartIsUnconfirmed) {
    UILanguage::Override chinese(true);
    Board board;
    PeerWorld world({.bundledNode = false, .nodeOverride = false});
    EXPECT_EQ(callAndWait("m", Json::object()).failure, (Failure{"状态待更新，请重试。", {}, false}));
}

}  // namespace
}  // namespace mv
