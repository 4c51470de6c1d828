#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondSearchList.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

VondSearch::Hit searchListHit(std::string id, std::string kind, std::string title, std::string quote = "",
                              std::optional<std::string> session = std::nullopt,
                              std::optional<std::string> ask = std::nullopt) {
    VondSearch::Hit h;
    h.id = std::move(id);
    h.kind = std::move(kind);
    h.title = std::move(title);
    h.quote = std::move(quote);
    h.sessionKey = std::move(session);
    h.askID = std::move(ask);
    return h;
}

struct VondSearchListTest : ::testing::Test {
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    std::vector<std::string> asksOpened;
    std::unique_ptr<ui::Host> host;

    VondSearchListTest() {
        bar.openAsk = [this](const std::string& id) { asksOpened.push_back(id); };
        VondAsksModel::shared().snapshot.set(nullptr);
    }
    ~VondSearchListTest() override { VondAsksModel::shared().snapshot.set(nullptr); }
    void list(std::vector<FrontierSession> s, double ageMs = 0) {
        sessions.snapshot.set(FrontierSnapshot{clock.now() * 1000 - ageMs, std::move(s)});
        sessions.now.set(clock.now());
    }
    ui::Host& show() {
        host = std::make_unique<ui::Host>(ui::view(VondSearchList{&bar, &VondAsksModel::shared()}));
        host->layout({340, 0});
        return *host;
    }
    void board(const std::string& askId, const std::string& title) {
        VondAsk task;
        task.ask_id = askId;
        task.title = title;
        VondAsksSnapshot snap;
        snap.asks = VondAsksList{};
        snap.asks->asks = {task};
        VondAsksModel::shared().snapshot.set(std::make_shared<const VondAsksSnapshot>(snap));
    }
};

FrontierSession searchListSession(std::string id, std::string state, std::optional<std::string> step) {
    FrontierSession s;
    s.id = std::move(id);
    s.agent = "codex";
    s.state = std::move(state);
    s.title = "Fix the login redirect";
    s.currentStep = std::move(step);
    s.lastActiveMs = 1;
    return s;
}

TEST_F(VondSearchListTest, EachHitTakesTheFormOfWhatItStillNames) {
    list({searchListSession("codex:a", "running", "running the tests")});
    board("t1", "Ship the billing page");
    bar.search.hits.set({searchListHit("h1", "session", "codex:a", "", "codex:a"),
                         searchListHit("h2", "session", "Gone session", "", "codex:gone"),
                         searchListHit("h3", "sitrep", "Monday sitrep", "tests passed"),
                         searchListHit("h4", "ask", "Ship it", "Ship it", std::nullopt, "t1"),
                         searchListHit("h5", "ask", "Old task", "Old task", std::nullopt, "t-gone")});
    auto& h = show();
    auto session = h.find(ui::byId("search-hit-h1"));
    ASSERT_TRUE(session);
    EXPECT_TRUE(session.find(ui::byId("search-hit-session")));
    EXPECT_EQ(session.texts(), (std::vector<std::string>{"Fix the login redirect", "running the tests"}))
        << "the session's own title and step, not the hit's";
    // The session left the list: a plain row with the dashed circle.
    auto gone = h.find(ui::byId("search-hit-h2"));
    ASSERT_TRUE(gone.find(ui::byId("search-hit-plain")));
    EXPECT_NE(gone.dump().find("circle.dashed"), std::string::npos);
    EXPECT_EQ(gone.texts().back(), "Session");
    auto sitrep = h.find(ui::byId("search-hit-h3"));
    EXPECT_NE(sitrep.dump().find("text.quote"), std::string::npos);
    EXPECT_EQ(sitrep.texts().back(), "Sitrep · tests passed");
    EXPECT_TRUE(h.find(ui::byId("search-hit-h4")).find(ui::byId("search-hit-task"))) << "a task on the board is its row";
    auto oldTask = h.find(ui::byId("search-hit-h5"));
    ASSERT_TRUE(oldTask.find(ui::byId("search-hit-plain")));
    EXPECT_EQ(oldTask.texts().back(), "Task") << "the quote equal to the title is left out";
}

TEST_F(VondSearchListTest, TheSessionBadgeFollowsItsShownState) {
    auto badgeOf = [&](const std::string& state, double ageMs) {
        list({searchListSession("codex:a", state, std::nullopt)}, ageMs);
        bar.search.hits.set({searchListHit("h", "session", "x", "", "codex:a")});
        auto& h = show();
        return h.find(ui::byId("search-hit-h")).dump();
    };
    auto running = badgeOf("running", 0);
    auto stale = badgeOf("running", 200000);
    auto stopped = badgeOf("stopped", 0);
    auto ended = badgeOf("ended", 0);
    EXPECT_NE(running, stale) << "a running session of a stale list wears no badge";
    EXPECT_EQ(stale, ended);
    EXPECT_NE(stopped, ended);
    EXPECT_NE(stopped, running);
    // Without a step the second line is the hit's label.
    EXPECT_EQ(show().find(ui::byId("search-hit-h")).texts().back(), "Session");
}

TEST_F(VondSearchListTest, NothingFoundOnlyWhenNoAnswerIsAwaited) {
    bar.search.hits.set({searchListHit("s1", "step", "A step"), searchListHit("i1", "idea", "An idea")});
    auto& h = show();
    EXPECT_FALSE(h.find(ui::byId("search-hit-s1"))) << "steps and ideas cannot be opened";
    EXPECT_EQ(h.find(ui::byId("search-nothing")).text(), "Nothing found");
    bar.search.loading.set(true);
    h.update();
    EXPECT_FALSE(h.find(ui::byId("search-nothing"))) << "nothing in its place while the answer is awaited";
    bar.search.loading.set(false);
    {
        UILanguage::Override zh(true);
        host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
        host->layout({340, 0});
        EXPECT_EQ(host->find(ui::byId("search-nothing")).text(), "没有找到");
    }
}

TEST_F(VondSearchListTest, TheKindWordIsInTheLanguageOfTheView) {
    // The process stays English: a Chinese picture still words every kind in Chinese.
    struct Case {
        const char* kind;
        const char* zh;
        const char* en;
    };
    const Case cases[] = {{"session", "会话", "Session"}, {"sitrep", "简报", "Sitrep"}, {"ask", "任务", "Task"}};
    list({searchListSession("codex:a", "running", std::nullopt)});
    bar.search.hits.set({searchListHit("h-session", "session", "x", "", "codex:a"),
                         searchListHit("h-sitrep", "sitrep", "Monday sitrep", "tests passed"),
                         searchListHit("h-ask", "ask", "Old task", "", std::nullopt, "t-gone")});
    for (auto language : {ui::Language::zh, ui::Language::en}) {
        host = std::make_unique<ui::Host>(ui::view(VondSearchList{&bar, &VondAsksModel::shared()}));
        host->environment(ui::env::language, std::optional<ui::Language>(language));
        host->layout({340, 0});
        for (auto& c : cases) {
            std::string word = language == ui::Language::zh ? c.zh : c.en;
            auto line = host->find(ui::byId(std::string("search-hit-h-") + c.kind)).texts().back();
            EXPECT_EQ(line.substr(0, word.size()), word) << c.kind;
        }
    }
    // The words the model side uses follow the process.
    VondSearch::Hit step = searchListHit("s", "step", "x");
    VondSearch::Hit area = searchListHit("a", "area", "x");
    VondSearch::Hit idea = searchListHit("i", "idea", "x");
    EXPECT_EQ(step.label(), "Subtask");
    EXPECT_EQ(area.label(true), "领域");
    EXPECT_EQ(idea.label(true), "灵感");
}

TEST_F(VondSearchListTest, HoverChoosesClickAndReturnOpenAndTheFloatShowsSeven) {
    std::vector<VondSearch::Hit> hits;
    for (int i = 0; i < 9; ++i) hits.push_back(searchListHit("a" + std::to_string(i), "ask", "Task " + std::to_string(i), "", std::nullopt, "t" + std::to_string(i)));
    bar.search.hits.set(hits);
    auto& h = show();
    EXPECT_TRUE(h.find(ui::byId("search-hit-a6")));
    EXPECT_FALSE(h.find(ui::byId("search-hit-a7"))) << "the float's list stops at its limit";
    EXPECT_FALSE(h.find(ui::byId("search-hit-a2")).find(ui::byKind("VondKeycap")));
    auto plain = h.find(ui::byId("search-hit-a2")).dump();
    h.hover(ui::byId("search-hit-a2"), true);
    EXPECT_EQ(bar.chosen.get(), 2);
    auto chosen = h.find(ui::byId("search-hit-a2"));
    EXPECT_TRUE(chosen.hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_NE(chosen.dump(), plain) << "filled, with the return keycap";
    EXPECT_NE(chosen.dump().find("↩"), std::string::npos);
    h.hover(ui::byId("search-hit-a2"), false);
    EXPECT_EQ(bar.chosen.get(), 2) << "leaving a row keeps the choice";
    bar.submit();
    EXPECT_EQ(asksOpened, std::vector<std::string>{"t2"});
    h.update();
    h.tap(ui::byId("search-hit-a4"));
    EXPECT_EQ(asksOpened.back(), "t4");
    bar.limit = 30;
    show();
    EXPECT_TRUE(host->find(ui::byId("search-hit-a8"))) << "the main window's list goes further";
}

// A hit that stays keeps its row while the hits around it change (typing), and the kept row still follows the
// session it names: after each change the list is the one a fresh list draws.
TEST_F(VondSearchListTest, AHitThatStaysKeepsItsRowAndFollowsItsSession) {
    list({searchListSession("codex:a", "running", "running the tests"), searchListSession("codex:b", "stopped", std::nullopt)});
    auto first = searchListHit("h1", "session", "codex:a", "", "codex:a");
    auto sitrep = searchListHit("h2", "sitrep", "Monday sitrep", "tests passed");
    bar.search.hits.set({first, sitrep});
    auto& h = show();
    auto same = [&](const std::string& step) {
        ui::Host fresh(ui::view(VondSearchList{&bar, &VondAsksModel::shared()}));
        fresh.layout({340, 0});
        h.layout({340, 0});
        EXPECT_EQ(h.texts(), fresh.texts()) << step;
        EXPECT_EQ(h.find(ui::byId("search-list")).dump(), fresh.find(ui::byId("search-list")).dump()) << step;
    };
    auto* row = h.find(ui::byId("search-hit-h1")).element();
    bar.search.hits.set({first, sitrep, searchListHit("h3", "session", "codex:b", "", "codex:b")});
    h.update();
    EXPECT_EQ(h.find(ui::byId("search-hit-h1")).element(), row) << "the hit that stayed kept its row";
    same("a hit added");
    list({searchListSession("codex:a", "running", "writing the fix"), searchListSession("codex:b", "stopped", std::nullopt)});
    h.update();
    EXPECT_NE(h.find(ui::byId("search-hit-h1")).text().find("writing the fix"), std::string::npos);
    same("its session moved on");
    bar.chosen.set(0);
    h.update();
    same("chosen");
    bar.search.hits.set({sitrep, first});
    h.update();
    same("reordered");
}

TEST_F(VondSearchListTest, AFailedSearchOffersItsRetryOverTheLocalHits) {
    list({searchListSession("codex:a", "running", std::nullopt)});
    capture.draft.set([] { VondCaptureModel::Draft d; d.text = "zzz-no-session-matches"; return d; }());
    bar.search.hits.set({searchListHit("h1", "session", "x", "", "codex:a")});
    bar.search.error.set(std::string("Recall is unavailable. Try again."));
    auto& h = show();
    ASSERT_TRUE(h.find(ui::byId("search-error")));
    EXPECT_TRUE(h.find(ui::byId("search-hit-h1"))) << "the local hits stay below the error";
    EXPECT_LT(h.find(ui::byId("search-error")).frame().y, h.find(ui::byId("search-hit-h1")).frame().y);
    EXPECT_FALSE(h.find(ui::byId("search-nothing")));
    auto before = bar.search.generation;
    ASSERT_TRUE(h.tap(ui::byId("error-retry")));
    EXPECT_GT(bar.search.generation, before) << "the retry searches the current text again";
}

}  // namespace
}  // namespace mv
