// The Needs-you views: the lifecycle row with its dismiss test, the request card's faces, and the undo strip
// with its timer on the manual clock.
#include <gtest/gtest.h>

#include "main/Captures/VondDismissUndo.hpp"
#include "main/Captures/VondRequestCard.hpp"
#include "main/Captures/VondRequestLifecycle.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Board/BoardWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ui = platform::ui;
using pb::Json;
using testkit::BoardWorld;

struct NeedsYouWorld : BoardWorld {
    // The board lists these pending requests; `replies` script the board commands.
    explicit NeedsYouWorld(Json requests = Json::array({boardsamples::waiting("r1", "a")}), Json replies = Json::object()) {
        Json t = boardsamples::task("a", "you");
        t["needs_you"] = requests;
        snap = boardsamples::snapshot({t}, nowMillis());
        snap["needs_you"]["requests"] = requests;
        board({{"snapshot", snap}, {"replies", replies}});
        write(snap);
        model->poll();
    }
    void dismiss(const std::string& id) {
        std::optional<bool> ok;
        model->dismiss(id, [&](bool r) { ok = r; });
        ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    }
    Json snap;
};

TEST(VondRequestLifecycle, TheDismissTestAndTheNoteShown) {
    UILanguage::Override english(false);
    auto req = [](const std::string& id, Json extra) {
        Json r = boardsamples::waiting(id, "a");
        pb::mergeMembers(r, extra);
        return r;
    };
    NeedsYouWorld w(Json::array({req("ok", {{"waiting_note", "newer_question"}}), req("ended", {{"state", "answered"}, {"waiting_note", "session_stopped"}}),
                                 req("stuck", {{"can_dismiss", false}}), req("odd", {{"waiting_note", "who_knows"}}),
                                 req("nostate", Json::object())}));
    auto& m = *w.model;
    struct Case {
        std::optional<std::string> id, note;
        bool dismiss;
        std::optional<std::string> shownNote;
    };
    for (const auto& k : std::vector<Case>{{"ok", std::nullopt, true, "newer_question"},
                                           {"ended", "newer_question", false, "newer_question"},
                                           {"ended", std::nullopt, false, std::nullopt},
                                           {"stuck", std::nullopt, false, std::nullopt},
                                           {"odd", std::nullopt, true, std::nullopt},
                                           {"missing", std::nullopt, false, std::nullopt},
                                           {std::nullopt, "session_stopped", false, "session_stopped"}}) {
        SCOPED_TRACE(k.id.value_or("no id"));
        EXPECT_EQ(VondRequestLifecycle::canDismiss(m, k.id), k.dismiss);
        VondRequestLifecycle row{&m, k.id, k.note};
        EXPECT_EQ(row.noteKind(), k.shownNote);
        ui::Host h(ui::view(row));
        h.layout({340, 0});
        EXPECT_EQ(static_cast<bool>(h.find(ui::byId("request-no-longer-needed"))), k.dismiss);
        EXPECT_EQ(static_cast<bool>(h.find(ui::byId("request-lifecycle"))), k.dismiss || k.shownNote.has_value())
            << "nothing to say: the row is empty";
    }
    // While the board is busy the button shows, disabled, and the menu entry has no action.
    m.busy.set(true);
    ui::Host h(ui::view(VondRequestLifecycle{&m, std::string("ok"), std::nullopt}));
    h.layout({340, 0});
    EXPECT_FALSE(h.find(ui::byId("request-no-longer-needed")).isEnabled());
    EXPECT_FALSE(VondRequestLifecycle::dismissAction(m, std::string("ok")));
    m.busy.set(false);
    EXPECT_TRUE(VondRequestLifecycle::dismissAction(m, std::string("ok")));
}

TEST(VondRequestCard, ChoosesItsFaceAndWordsTheWaitingCard) {
    UILanguage::Override english(false);
    QuestionModel store;
    QuestionModel::Question q;
    q.id = "q1";
    q.agent = "claude-code";
    q.question = "Ship it?";
    VondRequestCard card{q, "", {}, std::nullopt, Who::claude(), &store};
    EXPECT_EQ(card.face(), VondRequestCard::Face::responded) << "not open in the store, not set aside";
    card.question.reset();
    EXPECT_EQ(card.face(), VondRequestCard::Face::none);

    QuestionModel::Question approval = q;
    approval.approval = QuestionModel::Approval{};
    approval.approval->tool = "Bash";
    approval.approval->summary = "  \n";
    EXPECT_EQ(VondRequestCard::headline(approval, false), QuestionView::approvalTitle(std::string("Bash"), false));
    approval.approval->summary = "\n\n  rm -rf build\nmore";
    EXPECT_EQ(VondRequestCard::headline(approval, false), "rm -rf build");

    VondAskWaiting w;
    w.kind = "approval";
    w.request_id = "r1";
    struct Case {
        std::optional<std::string> question, kind;
        std::string text;
    };
    for (const auto& k : std::vector<Case>{{std::nullopt, "approval", "An action needs your approval"},
                                           {" \n ", "question", "A question needs your answer"},
                                           {"  Push? ", "approval", "Push?"}}) {
        w.question = k.question;
        w.kind = *k.kind;
        EXPECT_EQ(VondRequestCard::waitingText(w, false), k.text);
    }
    card.waiting = w;
    EXPECT_EQ(card.face(), VondRequestCard::Face::waiting);
    card.taskTitle = "  ";
    EXPECT_EQ(card.askerTitle(false), Who::claude().name(MvLanguage::en)) << "no task: the name alone, no dot";
    card.taskTitle = " Checkout ";
    EXPECT_EQ(card.askerTitle(false), "Checkout \u00B7 " + Who::claude().name(MvLanguage::en));

    w.mac_only.reset();
    card.waiting = w;
    ui::Host h(ui::view(card));
    h.layout({340, 0});
    EXPECT_EQ(h.find(ui::byId("request-where")).text(), "This request isn't on this Mac; you can answer it on your phone.");
    auto menu = h.contextMenuItems(ui::byId("request-waiting"));
    EXPECT_EQ(menu, (std::vector<std::string>{"Open session", "Later", "Skip", "No longer needed"}));
    w.mac_only = true;
    card.waiting = w;
    h.setRoot(ui::view(card));
    h.layout({340, 0});
    EXPECT_EQ(h.find(ui::byId("request-where")).text(), "Only the Mac that asked can answer it.");
}

TEST(VondDismissUndo, ShowsTheRemovalForFiveSecondsAndUndoesIt) {
    UILanguage::Override english(false);
    NeedsYouWorld w;
    auto& m = *w.model;
    auto h = std::make_unique<ui::Host>(ui::view(VondDismissUndo{&m}));
    h->layout({340, 0});
    EXPECT_FALSE(h->find(ui::byId("dismiss-undo-strip"))) << "no record, no strip";
    w.dismiss("r1");
    h->update();
    ASSERT_TRUE(h->find(ui::byId("dismiss-undo-strip")));
    EXPECT_EQ(h->find(ui::byId("dismiss-undo-text")).text(), "Removed from Needs you");
    EXPECT_TRUE(h->find(ui::byId("dismiss-undo")).isEnabled());
    w.clock.advance(4.9);
    h->update();
    EXPECT_TRUE(h->find(ui::byId("dismiss-undo-strip")));
    w.clock.advance(0.2);
    h->update();
    EXPECT_FALSE(m.dismissal.get()) << "ended after 5 s";
    EXPECT_FALSE(h->find(ui::byId("dismiss-undo-strip")));

    // Undo while the record shows: the request comes back and the strip goes.
    w.write(w.snap);
    m.poll();
    w.dismiss("r1");
    h->update();
    ASSERT_TRUE(h->tap(ui::byId("dismiss-undo")));
    h->update();
    EXPECT_FALSE(h->find(ui::byId("dismiss-undo")).isEnabled()) << "disabled while the undo is out";
    w.clock.advance(6);
    EXPECT_TRUE(m.dismissal.get()) << "the timer does not end a record being undone";
    ASSERT_TRUE(w.waitFor([&] { return !m.dismissal.get(); }));
    h->update();
    EXPECT_FALSE(h->find(ui::byId("dismiss-undo-strip")));

    // A strip that leaves the screen ends its record at once.
    w.dismiss("r1");
    h->update();
    ASSERT_TRUE(m.dismissal.get());
    h.reset();
    EXPECT_FALSE(m.dismissal.get());
}

TEST(VondDismissUndo, ANewerRemovalGetsItsOwnTimeAndAFailedUndoShowsForFourSeconds) {
    UILanguage::Override english(false);
    NeedsYouWorld w(Json::array({boardsamples::waiting("r1", "a"), boardsamples::waiting("r2", "a")}),
                    Json{{"undoDismissRequest", {{"error", "no_route"}}}});
    auto& m = *w.model;
    ui::Host h(ui::view(VondDismissUndo{&m}));
    h.layout({340, 0});
    w.dismiss("r1");
    h.update();
    w.clock.advance(3);
    w.dismiss("r2");
    h.update();
    auto second = m.dismissal.get()->id;
    w.clock.advance(3);
    h.update();
    ASSERT_TRUE(m.dismissal.get()) << "the first timer's end does not touch the newer record";
    EXPECT_EQ(m.dismissal.get()->id, second);
    bool undone = false;
    m.undoDismissal([&] { undone = true; });
    ASSERT_TRUE(w.waitFor([&] { return undone; }));
    h.update();
    ASSERT_TRUE(m.dismissal.get()->failed);
    EXPECT_TRUE(h.find(ui::byId("dismiss-undo-text")).text().starts_with("Couldn't undo: "));
    EXPECT_FALSE(h.find(ui::byId("dismiss-undo"))) << "no button after a failure";
    w.clock.advance(3.9);
    h.update();
    EXPECT_TRUE(m.dismissal.get());
    w.clock.advance(0.2);
    h.update();
    EXPECT_FALSE(m.dismissal.get());
}

}  // namespace
}  // namespace mv
