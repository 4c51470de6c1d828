// The open questions with their tasks attached, and the flag of a sync service that stopped writing its status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "main/Board/VondAsksModel.hpp"
#include "platform/base/Files.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Board/BoardWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using namespace boardsamples;
using testkit::BoardWorld;

QuestionModel::Question boardQuestion(const std::string& id, const std::string& agent,
                                      std::optional<std::string> session, std::optional<std::string> askId = {},
                                      std::optional<std::string> askTitle = {}) {
    QuestionModel::Question q;
    q.id = id;
    q.agent = agent;
    q.session = std::move(session);
    q.question = "Go on?";
    q.needed = "now";
    q.ask_id = std::move(askId);
    q.ask_title = std::move(askTitle);
    return q;
}

TEST(BoardQuestions, EachQuestionGetsItsTask) {
    BoardWorld w;
    auto& m = *w.model;
    Json withSession = task("s", "agents");
    withSession["who"] = Json::array({who("claude", "live")});
    Json s = snapshot({task("a"), task("b"), withSession}, w.nowMillis());
    Json noTask = waiting("r-none", "x");
    noTask.erase("ask_id");
    s["needs_you"]["requests"] = Json::array({waiting("r1", "b"), noTask});
    w.write(s);
    m.poll();

    struct Case {
        QuestionModel::Question q;
        std::optional<std::string> askId, title;
        const char* why;
    };
    const Case cases[] = {
        {boardQuestion("r1", "codex", "c", "a", "Old"), "b", "Task b", "the pending request's task wins"},
        {boardQuestion("r-none", "claude-code", "live", "a"), std::nullopt, std::nullopt,
         "a request without a task means none, even with a session that works on one"},
        {boardQuestion("q2", "codex", std::nullopt, "a", "Mine"), "a", "Task a", "the board's title over the question's"},
        {boardQuestion("q3", "codex", std::nullopt, "gone", "Its own"), "gone", "Its own",
         "a task the board does not list keeps the question's title"},
        {boardQuestion("q4", "claude-code", "live"), "s", "Task s", "claude-code is looked up as claude"},
        {boardQuestion("q5", "codex", "live"), std::nullopt, std::nullopt, "another host's session"},
        {boardQuestion("q6", "claude", std::nullopt), std::nullopt, std::nullopt, "no session, no task"},
    };
    std::vector<QuestionModel::Question> open;
    for (const auto& c : cases) open.push_back(c.q);
    m.updateQuestions(open);
    const auto& out = m.questions.get();
    ASSERT_EQ(out.size(), std::size(cases));
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].id, cases[i].q.id) << "order is kept";
        EXPECT_EQ(out[i].ask_id, cases[i].askId) << cases[i].why;
        EXPECT_EQ(out[i].ask_title, cases[i].title) << cases[i].why;
        EXPECT_EQ(out[i].question, cases[i].q.question) << "every other field is kept";
    }
}

TEST(BoardQuestions, WithoutABoardOnlyTheQuestionsOwnTaskCounts) {
    BoardWorld w;
    auto& m = *w.model;
    m.updateQuestions({boardQuestion("q1", "codex", "c", "a", "Mine"), boardQuestion("q2", "claude", "s")});
    ASSERT_EQ(m.questions.get().size(), 2u);
    EXPECT_EQ(m.questions.get()[0].ask_title, "Mine");
    EXPECT_EQ(m.questions.get()[1].ask_id, std::nullopt);
    m.updateQuestions({});
    EXPECT_TRUE(m.questions.get().empty());
}

void boardTouch(const std::string& path, double seconds) {
    pb::writeAtomic(path, "{}");
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(BoardQuestions, AServiceThatStoppedWritingItsStatusIsUnavailable) {
    BoardWorld w;
    auto& m = *w.model;
    const std::string status = w.peers.runDir() + "/status.json";
    m.start();
    EXPECT_FALSE(m.helperUnavailable.get()) << "no status file yet, but the model just started";
    w.clock.advance(121.0);
    EXPECT_TRUE(m.helperUnavailable.get()) << "two minutes without any status file";

    boardTouch(status, w.clock.now() - 5);
    w.clock.advance(1.0);
    EXPECT_FALSE(m.helperUnavailable.get());
    w.clock.advance(114.0);
    EXPECT_FALSE(m.helperUnavailable.get()) << "120 s old exactly is still current";
    w.clock.advance(1.0);
    EXPECT_TRUE(m.helperUnavailable.get());
    boardTouch(status, w.clock.now());
    m.poll();
    EXPECT_FALSE(m.helperUnavailable.get()) << "the next write brings it back";
}

}  // namespace
}  // namespace mv
