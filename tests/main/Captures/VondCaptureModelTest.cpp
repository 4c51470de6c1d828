// Saving captures to the board: the requests of each kind, the guards, the recorded outcomes, the draft file and
// recovery after a restart, set aside, resume and the board check.
#include <gtest/gtest.h>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/RunLoop.hpp"

#include <condition_variable>
#include <mutex>
#include "tests/main/Captures/CaptureWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using testkit::CaptureWorld;
using Draft = VondCaptureModel::Draft;

Draft draftWith(VondCaptureModel& c, const std::string& text, const std::string& kind = "inbox", const std::string& ask = "") {
    auto d = c.draft.get();
    d.text = text;
    d.kind = kind;
    d.askID = ask;
    c.draft.set(d);
    return d;
}

TEST(VondCaptureModel, EachKindSendsItsRequestsAndAConfirmedSaveStartsAFreshDraft) {
    pb::Env::Override zone("TZ", "Asia/Shanghai");
    UILanguage::Override english(false);
    CaptureWorld w;
    auto c = w.make();
    struct Case {
        std::string kind, ask;
        std::vector<std::string> methods;
        std::string selected;
    };
    for (const Case& k : std::vector<Case>{{"inbox", "", {"createSubtask"}, "step:st-"},
                                           {"today", "a", {"createSubtask"}, "step:st-"},
                                           {"someday", "", {"createSubtask", "updateSubtask"}, "step:st-"},
                                           {"idea", "", {"createIdea"}, "idea:idea-"}}) {
        SCOPED_TRACE(k.kind);
        auto before = w.peers.calls("ferrant").size();
        Draft d = draftWith(*c, "  note \n", k.kind, k.ask);
        ASSERT_TRUE(w.save(*c));
        EXPECT_NE(c->draft.get().operation, d.operation);
        EXPECT_EQ(c->draft.get().kind, "inbox");
        EXPECT_EQ(c->draft.get().askID, "");
        EXPECT_FALSE(c->draft.get().started);
        EXPECT_EQ(c->error.get(), std::nullopt);
        EXPECT_FALSE(c->saving.get());
        EXPECT_EQ(w.follow->selected.get(), k.selected + d.operation);
        std::vector<std::string> methods;
        auto calls = w.peers.calls("ferrant");
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i]["method"] != "listSubtasks" && calls[i]["method"] != "ask") methods.push_back(calls[i]["method"]);
        EXPECT_EQ(methods, k.methods);
    }
    auto subtasks = w.requests("createSubtask");
    ASSERT_EQ(subtasks.size(), 3u);
    EXPECT_EQ(subtasks[0]["title"], "  note \n") << "sent as typed";
    EXPECT_EQ(subtasks[0]["owner"], (Json{{"kind", "human"}}));
    EXPECT_FALSE(subtasks[0].contains("when"));
    EXPECT_FALSE(subtasks[0].contains("ask_id"));
    EXPECT_EQ(subtasks[1]["when"], "today");
    EXPECT_EQ(subtasks[1]["tz"], "Asia/Shanghai");
    EXPECT_EQ(subtasks[1]["ask_id"], "a");
    auto update = w.requests("updateSubtask");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_TRUE(update[0]["when"].is_null());
    EXPECT_EQ(update[0]["later"], (Json{{"kind", "condition"}, {"text", "When you decide to continue"}}));
    EXPECT_EQ(update[0]["subtask_id"], "st-" + subtasks[2]["operation_id"].get<std::string>());
    EXPECT_NE(update[0]["operation_id"], subtasks[2]["operation_id"]);
    auto idea = w.requests("createIdea");
    ASSERT_EQ(idea.size(), 1u);
    EXPECT_EQ(idea[0]["met_at"], (Json{{"surface", "mac"}}));
    EXPECT_FALSE(idea[0].contains("ask_id"));
    ASSERT_EQ(w.follow->ideas.get().size(), 1u) << "an idea of no task is kept by the follow-up";
}

TEST(VondCaptureModel, TheTimeZoneIsTheDraftsOwnNotTheOneAtSaving) {
    CaptureWorld w;
    std::unique_ptr<VondCaptureModel> c;
    {
        pb::Env::Override zone("TZ", "America/New_York");
        c = w.make();
        draftWith(*c, "call", "today");
    }
    pb::Env::Override zone("TZ", "Europe/Berlin");
    ASSERT_TRUE(w.save(*c));
    EXPECT_EQ(w.requests("createSubtask").at(0)["tz"], "America/New_York");
}

TEST(VondCaptureModel, GuardsRefuseBeforeAnythingIsSent) {
    UILanguage::Override english(false);
    CaptureWorld w;
    double now = w.clock.now();
    struct Case {
        std::string name;
        std::function<void(Draft&)> edit;
        std::function<void(CaptureWorld&)> board;
        std::optional<std::string> error;   // none: refused silently, error untouched
    };
    auto keepBoard = [](CaptureWorld&) {};
    std::string astral = "\xF0\x9F\x98\x80";   // two UTF-16 units
    std::vector<Case> cases = {
        {"blank", [](Draft& d) { d.text = " \n\t "; }, keepBoard, std::nullopt},
        {"rejected", [](Draft& d) { d.outcome = "rejected"; d.started = true; }, keepBoard,
         "This save was rejected. Edit it before saving again."},
        {"2,001 units", [](Draft& d) { d.text = std::string(2001, 'x'); }, keepBoard, "Enter at most 2,000 characters."},
        {"astral counts twice", [&](Draft& d) { d.text = std::string(1999, 'x') + astral; }, keepBoard,
         "Enter at most 2,000 characters."},
        {"no account", [](Draft&) {}, [](CaptureWorld& w) { w.account(std::nullopt); },
         "Connect your phone in Settings first. Your capture stays here."},
        {"status none", [](Draft&) {}, [](CaptureWorld& w) { w.account("scope-a", "none"); },
         "Connect your phone in Settings first. Your capture stays here."},
        {"another account", [](Draft& d) { d.started = true; d.scope = "scope-b"; d.outcome = "unknown"; }, keepBoard,
         "The account changed. Your original draft is kept here."},
        {"started without scope", [](Draft& d) { d.started = true; }, keepBoard,
         "The account changed. Your original draft is kept here."},
        {"29 days", [&](Draft& d) { d.started = true; d.scope = "scope-a"; d.attemptedAt = now - 2505600; }, keepBoard,
         "Check the result of this capture on the board first."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CaptureWorld fresh;
        auto c = fresh.make(false);
        Draft d = draftWith(*c, "note");
        k.edit(d);
        c->draft.set(d);
        c->error.set("earlier");
        k.board(fresh);
        EXPECT_FALSE(fresh.save(*c));
        EXPECT_EQ(c->error.get(), k.error ? k.error : std::optional<std::string>("earlier"));
        EXPECT_EQ(c->draft.get(), d) << "the draft stays as it was";
        EXPECT_TRUE(fresh.peers.calls("ferrant").empty());
    }
    // The limits themselves pass: exactly 2,000 units, and one second short of 29 days.
    auto c = w.make(false);
    draftWith(*c, std::string(1998, 'x') + astral);
    EXPECT_TRUE(w.save(*c));
    Draft d = draftWith(*c, "old");
    d.started = true;
    d.scope = "scope-a";
    d.outcome = "unknown";
    d.attemptedAt = now - 2505599;
    c->draft.set(d);
    EXPECT_TRUE(w.save(*c));
}

TEST(VondCaptureModel, FailuresAreRecordedAndARetryRepeatsTheSameOperations) {
    UILanguage::Override english(false);
    struct Case {
        std::string name, kind;
        Json rules;
        std::string outcome, error;
        bool subtaskRecorded;
        std::vector<std::string> retrySends;   // methods a second save sends
    };
    std::vector<Case> cases = {
        {"definite refusal of a first attempt", "inbox", Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("invalid_input"))}),
         "rejected", "Status unavailable. Try again.", false, {}},
        {"unconfirmed failure", "inbox", Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route"))}),
         "unknown", "Status unavailable. Try again.", false, {"createSubtask"}},
        {"reply without the id", "inbox", Json::array({CaptureWorld::rule("createSubtask", 1, {{"json", {{"status", "ok"}, {"data", Json::object()}}}})}),
         "unknown", "Save is unconfirmed. Try again.", false, {"createSubtask"}},
        {"someday whose move was refused", "someday", Json::array({CaptureWorld::rule("updateSubtask", 1, CaptureWorld::refuse("invalid_input"))}),
         "unknown", "Status unavailable. Try again.", true, {"updateSubtask"}},
        {"idea refused as closed", "idea", Json::array({CaptureWorld::rule("createIdea", 1, CaptureWorld::refuse("ask_closed"))}),
         "rejected", "This task has ended. Choose another task.", false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CaptureWorld w(k.rules);
        auto c = w.make();
        Draft d = draftWith(*c, "note", k.kind);
        EXPECT_FALSE(w.save(*c));
        EXPECT_EQ(c->draft.get().outcome, k.outcome);
        EXPECT_EQ(c->error.get(), k.error);
        EXPECT_EQ(c->draft.get().subtaskID.has_value(), k.subtaskRecorded);
        EXPECT_EQ(c->draft.get().operation, d.operation);
        EXPECT_EQ(c->draft.get().text, "note");
        auto before = w.peers.calls("ferrant").size();
        bool saved = w.save(*c);
        std::vector<std::string> sent;
        auto calls = w.peers.calls("ferrant");
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i]["method"] != "listSubtasks") sent.push_back(calls[i]["method"]);
        EXPECT_EQ(sent, k.retrySends);
        EXPECT_EQ(saved, !k.retrySends.empty());
        if (!k.retrySends.empty()) {
            auto first = w.requests(k.retrySends[0]);
            ASSERT_GE(first.size(), 2u);
            EXPECT_EQ(first[0]["operation_id"], first[1]["operation_id"]) << "a retry repeats the operation id";
        }
    }
}

TEST(VondCaptureModel, ARefusalOfARetryStaysUnknown) {
    CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route")),
                                CaptureWorld::rule("createSubtask", 2, CaptureWorld::refuse("invalid_input"))}));
    auto c = w.make();
    draftWith(*c, "note");
    EXPECT_FALSE(w.save(*c));
    EXPECT_FALSE(w.save(*c));
    EXPECT_EQ(c->draft.get().outcome, "unknown");
}

TEST(VondCaptureModel, TheAttemptIsOnDiskBeforeItsRequestAndSurvivesARestart) {
    // The service never answers the first time: the save gives up after its time limit as unconfirmed.
    CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, {{"sleepMs", 600000}})}));
    auto c = w.make();
    Draft d = draftWith(*c, "buy milk", "someday");
    std::optional<bool> result;
    c->save([&](bool ok) { result = ok; });
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    auto onDisk = w.fileJson(VondCaptureModel::draftPath());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["operation"], d.operation);
    EXPECT_EQ((*onDisk)["started"], true);
    EXPECT_EQ((*onDisk)["outcome"], "unknown");
    EXPECT_EQ((*onDisk)["scope"], "scope-a");
    EXPECT_NEAR((*onDisk)["attemptedAt"].get<double>(), pb::toReference2001(w.clock.now()), 1e-3);
    EXPECT_TRUE(c->saving.get());
    w.clock.advance(VondCaptureModel::kRequestTimeLimit);
    ASSERT_TRUE(w.waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(c->draft.get().outcome, "unknown");
    EXPECT_EQ(pb::mode(VondCaptureModel::draftPath()), std::optional<mode_t>(0600));

    // The application starts again: the attempt is the draft, and its retry is recognised by the service.
    c.reset();
    auto again = w.make();
    EXPECT_EQ(again->draft.get().operation, d.operation);
    EXPECT_EQ(again->draft.get().updateOperation, d.updateOperation);
    EXPECT_EQ(again->draft.get().outcome, "unknown");
    EXPECT_TRUE(again->draft.get().started);
    EXPECT_FALSE(again->saving.get());
    EXPECT_TRUE(w.save(*again));
    auto creates = w.requests("createSubtask");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[1]["operation_id"], d.operation);
    EXPECT_EQ(w.requests("updateSubtask").at(0)["operation_id"], d.updateOperation);
}

TEST(VondCaptureModel, TheDraftFileHoldsEveryEditAndAnUnreadableOneGivesAFreshDraft) {
    CaptureWorld w;
    auto c = w.make();
    draftWith(*c, "typed");
    VondCaptureModel::flushDraftWrites();
    auto j = w.fileJson(VondCaptureModel::draftPath());
    ASSERT_TRUE(j) << "an edit reaches the file without an explicit persist";
    EXPECT_EQ((*j)["text"], "typed");
    EXPECT_FALSE(j->contains("subtaskID")) << "absent optionals are left out";
    Draft full = c->draft.get();
    full.subtaskID = "s";
    full.scope = "x";
    full.attemptedAt = 1797292800.5;
    full.ideaID = "i";
    full.outcome = "unknown";
    full.started = true;
    EXPECT_EQ(Draft::decode(full.encode()), full);
    EXPECT_DOUBLE_EQ(full.encode()["attemptedAt"].get<double>(), 1797292800.5 - 978307200);

    Json broken = full.encode();
    broken.erase("laterText");
    pb::writeAtomic(VondCaptureModel::draftPath(), pb::dump(broken));
    EXPECT_EQ(w.make()->draft.get().text, "") << "a required key missing";
    broken = full.encode();
    broken["started"] = "yes";
    pb::writeAtomic(VondCaptureModel::draftPath(), pb::dump(broken));
    EXPECT_FALSE(w.make()->draft.get().started) << "a required key of another type";
    pb::writeAtomic(VondCaptureModel::draftPath(), "{\"text\":");
    EXPECT_EQ(w.make()->draft.get().text, "");
    EXPECT_EQ(w.make(false)->draft.get().text, "") << "a model that does not persist reads nothing";
    // The folder the application makes itself is the owner's alone, as is the draft.
    ASSERT_TRUE(pb::removeTree(w.peers.runDir()));
    draftWith(*c, "again");
    VondCaptureModel::flushDraftWrites();
    EXPECT_EQ(pb::mode(w.peers.runDir()).value_or(0) & 0777, 0700u);
    EXPECT_EQ(pb::mode(VondCaptureModel::draftPath()).value_or(0) & 0777, 0600u);
}

TEST(VondCaptureModel, SetAsideAndResumeKeepOneEntryPerOperation) {
    CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route"))}));
    auto c = w.make();
    // A fresh draft is not parked; with editAsNew its text, kind and task go on under new ids.
    Draft fresh = draftWith(*c, "fresh", "today", "a");
    ASSERT_TRUE(c->setAside(true));
    EXPECT_TRUE(c->parked.get().empty());
    EXPECT_EQ(c->draft.get().text, "fresh");
    EXPECT_EQ(c->draft.get().kind, "today");
    EXPECT_EQ(c->draft.get().askID, "a");
    EXPECT_NE(c->draft.get().operation, fresh.operation);
    EXPECT_EQ(w.fileJson(VondCaptureModel::recoveryPath()), Json::array());

    Draft first = draftWith(*c, "first");
    EXPECT_FALSE(w.save(*c));
    ASSERT_TRUE(c->setAside(false));
    ASSERT_EQ(c->parked.get().size(), 1u);
    EXPECT_EQ(c->draft.get().text, "");
    // Resuming with an empty draft drops that draft; setting the resumed one aside again replaces its entry.
    c->resume(first.operation);
    EXPECT_EQ(c->draft.get().operation, first.operation);
    EXPECT_TRUE(c->parked.get().empty());
    ASSERT_TRUE(c->setAside(false));
    ASSERT_EQ(c->parked.get().size(), 1u);
    // A draft of spaces is parked by resume, started or not; an unknown id changes nothing.
    draftWith(*c, "  ");
    c->resume("no-such");
    EXPECT_EQ(c->draft.get().text, "  ");
    c->resume(first.operation);
    ASSERT_EQ(c->parked.get().size(), 1u);
    EXPECT_EQ(c->parked.get()[0].text, "  ");
    EXPECT_EQ(c->draft.get().outcome, "unknown");
    auto file = w.fileJson(VondCaptureModel::recoveryPath());
    ASSERT_TRUE(file && file->size() == 1);
    EXPECT_EQ((*file)[0]["text"], "  ");
    // After a restart the parked attempts come back from the file.
    EXPECT_EQ(w.make()->parked.get().size(), 1u);
}

// A recovery file with one entry a newer or broken writer left: the others come back, and nothing in it is lost.
TEST(VondCaptureModel, AnUnreadableSetAsideEntryIsSkippedAndTheFileKept) {
    CaptureWorld w;
    Draft a, b;
    a.text = "first";
    a.started = true;
    b.text = "second";
    b.started = true;
    const std::string aside = VondCaptureModel::recoveryPath() + ".bad";
    const std::string bytes = pb::dump(Json::array({a.encode(), Json{{"text", 7}}, b.encode()}));
    pb::writeAtomic(VondCaptureModel::recoveryPath(), bytes);
    {
        pb::Log::Capture log;
        auto c = w.make();
        EXPECT_TRUE(log.contains("capture: skipped 1 unreadable set-aside attempt")) << ::testing::PrintToString(log.lines());
        ASSERT_EQ(c->parked.get().size(), 2u) << "the readable ones";
        EXPECT_EQ(c->parked.get()[0], a);
        EXPECT_EQ(c->parked.get()[1], b);
        EXPECT_EQ(pb::readFile(aside), std::optional<std::string>(bytes)) << "the whole file kept aside";
        auto file = w.fileJson(VondCaptureModel::recoveryPath());
        ASSERT_TRUE(file && file->is_array());
        EXPECT_EQ(file->size(), 2u);
    }
    EXPECT_EQ(w.make()->parked.get().size(), 2u) << "after a restart too";
    // A file that is no list, or too large to read, is moved aside beside the one before; parking starts anew.
    for (const std::string& other : {std::string("{\"parked\": []}"), "[" + std::string((64 << 20) + 1, ' ') + "]"}) {
        pb::writeAtomic(VondCaptureModel::recoveryPath(), other);
        pb::Log::Capture log;
        auto c = w.make();
        EXPECT_TRUE(log.contains("capture: the recovery file is")) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(c->parked.get().empty());
        EXPECT_FALSE(pb::exists(VondCaptureModel::recoveryPath()));
        auto d = c->draft.get();
        d.text = "third";
        d.started = true;
        c->draft.set(d);
        ASSERT_TRUE(c->setAside(false));
        EXPECT_EQ(w.fileJson(VondCaptureModel::recoveryPath())->size(), 1u);
    }
    EXPECT_EQ(pb::readFile(aside), std::optional<std::string>(bytes)) << "the first one set aside is still whole";
    EXPECT_EQ(pb::readFile(VondCaptureModel::recoveryPath() + " 2.bad"), std::optional<std::string>("{\"parked\": []}"));
    EXPECT_EQ(pb::stat(VondCaptureModel::recoveryPath() + " 3.bad").size, (64 << 20) + 3);
}

// Typing into a persisting draft: one write of the file per edit at most, never on the main thread, the last
// edit on disk.
TEST(VondCaptureModel, EachEditIsWrittenOnceOffTheMainThread) {
    CaptureWorld w;
    auto c = w.make();
    std::mutex m;
    std::condition_variable cv;
    bool lastStarted = false, goOn = false;
    std::vector<std::pair<bool, std::string>> writes;
    const std::string full = "buy oat milk";
    VondCaptureModel::setBeforeDraftWriteForTesting([&](const std::string& bytes) {
        std::unique_lock lock(m);
        const bool onMain = platform::loop::RunLoop::main().isMainThread();
        writes.push_back({onMain, bytes});
        // The last edit's write holds until the same draft is asked for again while it runs; a write on the
        // main thread cannot wait for it (the main thread asks) and goes on, to be counted below.
        if (bytes.find("\"text\":\"" + full + "\"") != std::string::npos && !lastStarted) {
            lastStarted = true;
            cv.notify_all();
            if (!onMain) cv.wait(lock, [&] { return goOn; });
        }
    });
    std::string typed;
    for (char ch : full) {
        typed += ch;
        auto d = c->draft.get();
        d.text = typed;
        c->draft.set(d);
        if (typed == full) {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return lastStarted; });
        }
        c->persist();   // as callers that persist after setting do: the same draft is not written twice
    }
    {
        std::lock_guard lock(m);
        goOn = true;
        cv.notify_all();
    }
    VondCaptureModel::flushDraftWrites();
    VondCaptureModel::setBeforeDraftWriteForTesting({});
    ASSERT_FALSE(writes.empty());
    EXPECT_LE(writes.size(), typed.size());
    for (auto& [onMain, bytes] : writes) EXPECT_FALSE(onMain) << bytes;
    for (size_t k = 1; k < writes.size(); ++k) EXPECT_NE(writes[k].second, writes[k - 1].second) << "the same draft twice";
    auto j = w.fileJson(VondCaptureModel::draftPath());
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["text"], "buy oat milk");
}

TEST(VondCaptureModel, ARejectedAttemptSetAsideAsNewSavesAsAFreshFirstAttempt) {
    CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("human_only"))}));
    auto c = w.make();
    draftWith(*c, "again");
    EXPECT_FALSE(w.save(*c));
    ASSERT_EQ(c->draft.get().outcome, "rejected");
    ASSERT_TRUE(c->setAside(true));
    EXPECT_EQ(c->parked.get().size(), 1u);
    EXPECT_FALSE(c->draft.get().started);
    EXPECT_TRUE(w.save(*c));
}

TEST(VondCaptureModel, ARecoveryFileThatCannotBeWrittenChangesNothing) {
    UILanguage::Override english(false);
    CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, CaptureWorld::refuse("no_route"))}));
    auto c = w.make();
    draftWith(*c, "kept");
    EXPECT_FALSE(w.save(*c));
    Draft before = c->draft.get();
    VondCaptureModel::flushDraftWrites();
    ASSERT_TRUE(pb::removeTree(w.peers.runDir()));
    EXPECT_FALSE(c->setAside(false));
    EXPECT_EQ(c->draft.get(), before);
    EXPECT_TRUE(c->parked.get().empty());
    EXPECT_TRUE(c->error.get().has_value());
    EXPECT_FALSE(pb::exists(w.peers.runDir())) << "setting aside makes no folder";
}

TEST(VondCaptureModel, TheCheckClearsOnlyAnAttemptThatArrived) {
    UILanguage::Override english(false);
    // st-<operation> is what the stand-in creates; the board lists the subtask of operation "op-listed".
    Json listed = Json::array({Json{{"subtask_id", "st-op-listed"}, {"title", "x"}, {"owner", {{"kind", "human"}}}, {"state", "open"}}});
    struct Case {
        std::string name;
        std::function<void(Draft&)> edit;
        bool cleared;
        std::optional<std::string> error;
    };
    std::vector<Case> cases = {
        {"no ids: the standalone steps are only reloaded", [](Draft&) {}, false, "earlier"},
        {"an idea with its id", [](Draft& d) { d.ideaID = "i1"; d.kind = "idea"; }, true, std::nullopt},
        {"a listed step", [](Draft& d) { d.operation = "op-listed"; d.subtaskID = "st-op-listed"; }, true, std::nullopt},
        {"a step not listed yet", [](Draft& d) { d.subtaskID = "st-missing"; }, false,
         "Saved, but this item has not synced to the board yet. Refresh to check."},
        {"a someday step whose move is not confirmed", [](Draft& d) { d.operation = "op-listed"; d.subtaskID = "st-op-listed"; d.kind = "someday"; },
         false, "earlier"},
        {"another account", [](Draft& d) { d.subtaskID = "st-op-listed"; d.scope = "scope-b"; }, false,
         "Switch back to the account used for this capture before checking."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CaptureWorld w(Json::array(), listed);
        auto c = w.make();
        Draft d = draftWith(*c, "note");
        d.started = true;
        d.outcome = "unknown";
        d.scope = "scope-a";
        k.edit(d);
        c->draft.set(d);
        c->error.set("earlier");
        w.check(*c);
        EXPECT_EQ(c->draft.get().operation != d.operation, k.cleared);
        EXPECT_EQ(c->error.get(), k.error);
    }
}

TEST(VondCaptureModel, ACheckCannotReplaceAnAttemptWhoseRetryIsInFlight) {
    Json listed = Json::array({Json{{"subtask_id", "st-op-s"}, {"title", "x"}, {"owner", {{"kind", "human"}}}, {"state", "open"}}});
    // The someday step exists; its move fails once, and the retry's move is slow.
    CaptureWorld w(Json::array({CaptureWorld::rule("updateSubtask", 1, CaptureWorld::refuse("no_route")),
                                CaptureWorld::rule("updateSubtask", 2, {{"sleepMs", 5000}, {"json", {{"status", "ok"}, {"data", Json::object()}}}})}),
                   listed);
    auto c = w.make();
    Draft d = draftWith(*c, "later", "someday");
    d.operation = "op-s";
    c->draft.set(d);
    EXPECT_FALSE(w.save(*c));
    ASSERT_TRUE(c->draft.get().subtaskID);
    std::optional<bool> retried;
    c->save([&](bool ok) { retried = ok; });
    bool checked = false;
    c->checkSaved([&] { checked = true; });
    ASSERT_TRUE(w.waitFor([&] { return checked; }));
    EXPECT_EQ(c->draft.get().operation, "op-s") << "the retry decides, not the check";
    ASSERT_TRUE(w.waitFor([&] { return retried.has_value(); }));
    EXPECT_TRUE(*retried);
    EXPECT_NE(c->draft.get().operation, "op-s");
}

TEST(VondCaptureModel, AReplyForAReplacedDraftChangesNothingInTheNewOne) {
    // The reply comes only after the draft was replaced; neither a created id nor a failure may land in the new one.
    struct Case {
        std::string name;
        Json reply;
    };
    std::vector<Case> cases = {
        {"created", {{"sleepMs", 1500}, {"json", {{"status", "ok"}, {"data", {{"subtask", {{"subtask_id", "st-late"}}}}}}}}},
        {"refused", {{"sleepMs", 1500}, {"json", {{"status", "error"}, {"error", {{"code", "invalid_input"}}}}}, {"exit", 1}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CaptureWorld w(Json::array({CaptureWorld::rule("createSubtask", 1, k.reply)}));
        auto c = w.make();
        draftWith(*c, "first");
        std::optional<bool> result;
        c->save([&](bool ok) { result = ok; });
        ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
        Draft fresh;
        fresh.text = "typed meanwhile";
        c->draft.set(fresh);
        ASSERT_TRUE(w.waitFor([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
        EXPECT_EQ(c->draft.get(), fresh);
        EXPECT_FALSE(c->saving.get());
        EXPECT_EQ(c->error.get(), std::nullopt);
    }
}

}  // namespace
}  // namespace mv
