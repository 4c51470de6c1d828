// The board follow-up of a saved capture: the ideas it keeps, the refresh it asks for, the not-synced line and
// the reset on every account change.
#include <gtest/gtest.h>

#include "main/Captures/VondBoardCapture.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "tests/main/Captures/CaptureWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using testkit::CaptureWorld;

VondAskIdea sampleIdea(const std::string& id, const std::string& text, bool ofTask = false) {
    Json j = {{"entry_id", id}, {"kind", "idea"}, {"text", text}};
    if (ofTask) j["about"] = {{"kind", "ask"}, {"id", "a"}};
    pb::JsonDocument doc;
    doc.parse(pb::dump(j));
    return *VondAskIdea::decode(doc.root());
}

void runFollowUp(CaptureWorld& w, const std::string& id, const std::string& kind, std::optional<std::string> ask) {
    bool done = false;
    w.follow->saved(id, kind, ask, [&] { done = true; });
    ASSERT_TRUE(w.waitFor([&] { return done; }));
}

TEST(VondBoardCapture, KeepsIdeasOfNoTaskNewestFirstOncePerEntry) {
    CaptureWorld w;
    auto& f = *w.follow;
    f.accept(sampleIdea("i1", "one"));
    f.accept(sampleIdea("i2", "two"));
    f.accept(sampleIdea("t", "of a task", true));
    f.accept(sampleIdea("i1", "one again"));
    ASSERT_EQ(f.ideas.get().size(), 2u);
    EXPECT_EQ(f.ideas.get()[0].text, std::optional<std::string>("one again"));
    EXPECT_EQ(f.ideas.get()[1].entry_id, "i2");
    // Another account: everything of the old one goes.
    f.selected.set("step:x");
    w.account("scope-b");
    EXPECT_TRUE(f.ideas.get().empty());
    EXPECT_EQ(f.selected.get(), std::nullopt);
}

TEST(VondBoardCapture, FollowsUpAStepOfATaskAStandaloneStepAndAnIdea) {
    UILanguage::Override english(false);
    Json listed = Json::array({Json{{"subtask_id", "s1"}, {"title", "x"}, {"owner", {{"kind", "human"}}}, {"state", "open"}}});
    CaptureWorld w(Json::array(), listed);
    auto& f = *w.follow;
    runFollowUp(w, "s9", "step", std::string(""));
    EXPECT_EQ(f.captureError.get(), std::optional<std::string>("Saved, but this item has not synced to the board yet. Refresh to check."))
        << "an empty task id is no task";
    runFollowUp(w, "x1", "step", std::string("a"));
    EXPECT_EQ(w.requests("ask").size(), 1u);
    EXPECT_TRUE(f.captureError.get().has_value()) << "a task's step leaves the line as it was";
    EXPECT_EQ(f.selected.get(), std::optional<std::string>("step:x1"));
    runFollowUp(w, "s1", "step", std::nullopt);
    EXPECT_EQ(f.captureError.get(), std::nullopt);
    auto loads = w.requests("listSubtasks").size();
    runFollowUp(w, "i1", "idea", std::nullopt);
    EXPECT_EQ(w.requests("listSubtasks").size(), loads) << "an idea of no task loads nothing";
    EXPECT_EQ(f.selected.get(), std::optional<std::string>("idea:i1"));
}

TEST(VondBoardCapture, AnAccountSwitchDuringTheLoadDropsItsResult) {
    CaptureWorld w;
    auto& f = *w.follow;
    bool done = false;
    f.saved("s9", "step", std::nullopt, [&] { done = true; });
    w.account("scope-b");
    ASSERT_TRUE(w.waitFor([&] { return done; }));
    EXPECT_EQ(f.captureError.get(), std::nullopt);
}

}  // namespace
}  // namespace mv
