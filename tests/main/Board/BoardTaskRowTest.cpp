// A board task as a row of the task list: summary and emphasis from its requests or sessions, state, alert,
// time and avatars.
#include <gtest/gtest.h>

#include "main/Board/BoardCoding.hpp"
#include "main/Board/VondAsk.hpp"
#include "main/Sync/UILanguage.hpp"
#include "tests/main/Board/BoardSamples.hpp"

namespace mv {
namespace {

using platform::base::Json;
using namespace boardsamples;

// 2026-12-15T12:00:00Z, a Tuesday; the tasks changed at 09:00 that day.
constexpr double kTaskRowNoon = 1797336000;

TaskRowModel taskRowOf(const Json& j) {
    auto a = board::decodeJson<VondAsk>(j);
    EXPECT_TRUE(a);
    return a ? a->row(kTaskRowNoon, MvCalendar(platform::base::TimeZone::utc())) : TaskRowModel{};
}

TEST(BoardTaskRow, SummaryAndEmphasisFromRequestsAndSessions) {
    UILanguage::Override english(false);
    Json approval = waiting("r1", "a", "approval");
    Json approvalBlank = waiting("r2", "a", "approval");
    approvalBlank.erase("question");
    Json question = waiting("r3", "a", "question");
    Json questionBlank = waiting("r4", "a", "Approval");  // a capital A is a question, not an approval
    questionBlank["question"] = "";
    struct Case {
        const char* what;
        std::string turn;
        Json outcome, waitingFor, needs, who;
        std::string summary;
        std::optional<std::string> emphasis;
        StateKind state;
    } cases[] = {
        {"approval request", "you", nullptr, "the build", Json::array({approval, question}), Json::array(),
         "Approval needed: Run the migration?", "Run the migration?", StateKind::you},
        {"approval without a question", "you", nullptr, nullptr, Json::array({approvalBlank}), Json::array(),
         "Approval needed", std::nullopt, StateKind::you},
        {"question request", "you", nullptr, nullptr, Json::array({question}), Json::array(), "Run the migration?",
         "Run the migration?", StateKind::you},
        {"question without text hides the base summary", "you", nullptr, "the build", Json::array({questionBlank}),
         Json::array(), "", std::nullopt, StateKind::you},
        {"waiting on the person with no request", "you", nullptr, "the build", Json::array(), Json::array(),
         "the build", std::nullopt, StateKind::you},
        {"an outcome wins over the turn", "you", "done", "the build", Json::array({approval}), Json::array(),
         "the build", std::nullopt, StateKind::done},
        {"first session's doing", "agents", nullptr, nullptr, Json::array(),
         Json::array({who("codex", "s1"), who("claude", "s2")}), "Codex Editing s1", std::nullopt, StateKind::run},
        {"an empty waiting_for wins over doing", "agents", nullptr, "", Json::array(), Json::array({who("codex", "s1")}),
         "", std::nullopt, StateKind::run},
        {"no turn, no outcome", "", nullptr, nullptr, Json::array(), Json::array(), "", std::nullopt,
         StateKind::pause},
    };
    for (const auto& c : cases) {
        Json j = task("a", c.turn);
        if (!c.outcome.is_null()) j["outcome"] = c.outcome;
        if (!c.waitingFor.is_null()) j["waiting_for"] = c.waitingFor;
        j["needs_you"] = c.needs;
        j["who"] = c.who;
        auto row = taskRowOf(j);
        EXPECT_EQ(row.summary, c.summary) << c.what;
        EXPECT_EQ(row.emphasis, c.emphasis) << c.what;
        EXPECT_EQ(row.state, c.state) << c.what;
    }

    // The first session without a doing text gives nothing, even when a later one has one.
    Json j = task("a", "agents");
    Json quiet = who("claude", "s1");
    quiet.erase("doing");
    j["who"] = Json::array({quiet, who("codex", "s2")});
    EXPECT_EQ(taskRowOf(j).summary, "");

    UILanguage::Override chinese(true);
    j = task("a", "you");
    j["needs_you"] = Json::array({approval});
    EXPECT_EQ(taskRowOf(j).summary, "需要批准：Run the migration?");
    j["needs_you"] = Json::array({approvalBlank});
    EXPECT_EQ(taskRowOf(j).summary, "需要批准");
}

TEST(BoardTaskRow, AlertTimeSessionsAndRunningTime) {
    UILanguage::Override english(false);
    Json j = task("a", "agents");
    j["title"] = "Fix login";
    j["alerts"] = Json::array({"stale", "not_picked_up", "lost"});
    j["who"] = Json::array({who("claude", "s1"), who("codex", "s2"), who("claude", "s3")});
    j["turn_since"] = "2026-12-15T08:00:00.250Z";
    auto row = taskRowOf(j);
    EXPECT_EQ(row.id, "a");
    EXPECT_EQ(row.title, "Fix login");
    EXPECT_EQ(row.alert, StateKind::unpicked) << "the first known alert word";
    EXPECT_EQ(row.time, "09:00") << "changed today: the clock time alone";
    ASSERT_EQ(row.sessions.size(), 2u);
    EXPECT_EQ(row.sessions[0], Who::agent("claude"));
    EXPECT_EQ(row.sessions[1], Who::agent("codex"));
    EXPECT_EQ(row.runningSince, 1797321600.25);
    // Every field the board has no word for stays empty.
    EXPECT_FALSE(row.model || row.machine || row.avatarBadge || row.role);
    EXPECT_FALSE(row.readOnly || row.liveClock || row.live || row.nested || row.quoted || row.stateUnknown);
    EXPECT_TRUE(row.stream.empty());

    j["alerts"] = Json::array({"stale"});
    j["changed_at"] = "yesterday at nine";
    row = taskRowOf(j);
    EXPECT_EQ(row.alert, std::nullopt);
    EXPECT_EQ(row.time, "") << "an unparsable change time";
    j["changed_at"] = "2026-12-14T23:40:00Z";
    EXPECT_EQ(taskRowOf(j).time, "Yesterday \u00B7 23:40");
}

}  // namespace
}  // namespace mv
