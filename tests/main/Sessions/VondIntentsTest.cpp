#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondBoardCapture.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Shell/VondIntents.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/IntentsHost.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using platform::base::Json;
using Host = platform::services::IntentsHost;
using testkit::PeerWorld;

struct VondIntentsWorld {
    VondIntentsWorld() {
        pb::makeDirs(peers.runDir());
        Host::shared().reset();
        VondIntents::registerAll();
        pb::Defaults::standard().remove("focusFilterMode");
    }
    ~VondIntentsWorld() {
        Host::shared().reset();
        pb::Defaults::standard().remove("focusFilterMode");
        VondAsksModel::shared().mode.set(std::nullopt);
    }
    Json session(const std::string& id, const std::string& agent, double last, Json extra = Json::object()) {
        Json s = {{"id", id},     {"nativeId", id}, {"agent", agent},       {"surface", "desktop"}, {"title", "T " + id},
                  {"state", "running"}, {"lastActiveMs", last}, {"revision", "1"}, {"children", Json::array()}};
        pb::mergeMembers(s, extra);
        return s;
    }
    void list(Json sessions) {
        peers.writeFile("support/run/frontier.json",
                        pb::dump({{"at", clock.now() * 1000}, {"contentStatus", "ok"}, {"sourceErrors", Json::array()},
                                  {"sessions", sessions}, {"tasks", Json::array()}}));
    }
    // `peers`: the intent may start the service's stand-in, whose own answer comes before the clock moves.
    Host::Result run(const std::string& type, Host::Values values, bool peers = true) {
        std::optional<Host::Result> out;
        Host::shared().run(type, values, [&](Host::Result r) { out = r; });
        serve([&] { return out.has_value(); }, peers);
        return out.value_or(Host::Result{std::nullopt, "no answer", std::nullopt});
    }
    Host::Result focus(std::optional<std::string> mode) {
        std::optional<Host::Result> out;
        Host::shared().setFocusFilter("VondFocusFilter", mode, [&](Host::Result r) { out = r; });
        serve([&] { return out.has_value(); }, false);
        return out.value_or(Host::Result{std::nullopt, "no answer", std::nullopt});
    }
    // Steps the clock by 0.1 s once the loop is idle; the stand-in service's answer to each mode request
    // comes from `answer` (none: no answer is written). Mode requests start no process, so nothing real is
    // waited for; with `peers`, a running child is served in real time until it has ended and its answer
    // was taken, and only then does the clock move.
    void serve(const std::function<bool()>& done, bool peers) {
        auto& loop = platform::loop::RunLoop::main();
        for (int step = 0; step < 600; ++step) {
            do {
                if (peers && platform::loop::OneShot::running() > 0)
                    ASSERT_TRUE(loop.runUntil([] { return platform::loop::OneShot::running() == 0; }, 30))
                        << "the stand-in never ended";
                for (int turn = 0; turn < 1000 && loop.runOnce(0); ++turn) {}
            } while (peers && platform::loop::OneShot::running() > 0);
            answerModeRequest();
            if (done()) return;
            clock.advance(0.1);
        }
    }
    void answerModeRequest() {
        auto text = pb::readFile(peers.runDir() + "/mode-request.json");
        auto req = text ? pb::parse(*text) : std::nullopt;
        if (!req || !answer) return;
        auto id = pb::str(*req, "id");
        if (!id || *id == answered) return;
        answered = *id;
        requested.push_back(pb::str(*req, "mode").value_or(""));
        Json result = *answer;
        result["id"] = *id;
        peers.writeFile("support/run/mode-result.json", pb::dump(result));
        if (result["status"] == "ok") {
            VondMode m;
            m.mode = requested.back();
            VondAsksModel::shared().mode.set(m);
        }
    }
    PeerWorld peers;
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    std::optional<Json> answer = Json{{"status", "ok"}};
    std::string answered;
    std::vector<std::string> requested;
};

TEST(VondIntents, TheSystemSeesThreeIntentsAFilterAndTheirPhrases) {
    VondIntentsWorld w;
    auto& host = Host::shared();
    EXPECT_EQ(host.intents(),
              (std::vector<std::string>{"VondSwitchModeIntent", "VondCaptureIntent", "VondOpenSessionIntent", "VondFocusFilter"}));
    ASSERT_EQ(host.shortcuts().size(), 3u);
    EXPECT_EQ(host.shortcuts()[0].systemImage, "arrow.triangle.2.circlepath");
    EXPECT_EQ(host.shortcuts()[1].shortTitle, "Save to Things");
    EXPECT_EQ(host.shortcuts()[2].systemImage, "arrow.up.forward.app");
    auto phrases = host.phrases("Mirravel Vond");
    EXPECT_EQ(phrases, (std::vector<std::string>{"Switch Mirravel Vond to build", "Switch Mirravel Vond to wild",
                                                 "Switch Mirravel Vond to sleep", "Mirravel Vond build", "Mirravel Vond wild",
                                                 "Mirravel Vond sleep", "Save to Mirravel Vond", "Save to Mirravel Vond Things",
                                                 "Open session in Mirravel Vond"}));
    EXPECT_EQ(host.intent("VondFocusFilter")->parameters[0].choices, (std::vector<std::string>{"wild", "sleep"}));
    EXPECT_EQ(host.displayRepresentation("VondFocusFilter", std::nullopt), "Build") << "no mode chosen reads Build";
    EXPECT_EQ(host.displayRepresentation("VondFocusFilter", "wild"), "Wild");
    EXPECT_EQ(host.displayRepresentation("VondFocusFilter", "sleep"), "Sleep");
}

TEST(VondIntents, SessionEntitiesNewestFirstWithTheirChildren) {
    VondIntentsWorld w;
    w.list(Json::array({w.session("old", "codex", 1, {{"cwd", "/p/alpha"}}),
                        w.session("new", "claude", 9, {{"title", "  "}, {"cwd", "/p/beta/"},
                                                        {"children", Json::array({w.session("kid", "cursor", 0, {{"title", ""}})})}}),
                        w.session("mid", "weird-host", 5)}));
    using E = VondIntents::SessionEntity;
    std::vector<Host::Entity> got;
    Host::shared().query("VondSessionEntity", Host::Query::suggested, {}, [&](auto e) { got = e; });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (Host::Entity{"new", "beta", "Claude Code \u00B7 beta"})) << "an empty title takes the folder";
    EXPECT_EQ(got[1], (Host::Entity{"kid", "Cursor", "Cursor"})) << "no folder either: the host name";
    EXPECT_EQ(got[2], (Host::Entity{"mid", "T mid", "weird-host"}));
    EXPECT_EQ(got[3].id, "old");
    Host::shared().query("VondSessionEntity", Host::Query::matching, {"  codex \n"}, [&](auto e) { got = e; });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, "old");
    EXPECT_EQ(VondIntents::entities(std::vector<std::string>{"gone", "mid"}), (std::vector<E>{{"mid", "T mid", "weird-host"}}));
    // Opening an entity no longer listed: the system asks again; one listed but unreachable fails with its line.
    auto r = w.run("VondOpenSessionIntent", {{"session", "gone"}});
    EXPECT_EQ(r.needsValueFor, std::optional<std::string>("session"));
    r = w.run("VondOpenSessionIntent", {{"session", "mid"}});
    EXPECT_EQ(r.error, std::optional<std::string>("Couldn't identify a unique terminal window. Open this session in the terminal."));
}

TEST(VondIntents, CaptureChecksItsTextAndSavesStraightToTheService) {
    VondIntentsWorld w;
    auto r = w.run("VondCaptureIntent", {{"text", " \n "}});
    EXPECT_EQ(r.needsValueFor, std::optional<std::string>("text"));
    r = w.run("VondCaptureIntent", {{"text", std::string(2001, 'x')}});
    EXPECT_EQ(r.error, std::optional<std::string>("Enter at most 2,000 characters."));
    // No application delegate here: the text goes to the service directly.
    w.peers.scenario("ferrant", {{"rules", Json::array({{{"when", {{"method", "createSubtask"}, {"call", 1}}},
                                                         {"json", {{"status", "ok"}, {"data", {{"subtask", {{"subtask_id", "s1"}}}}}}}}})}});
    r = w.run("VondCaptureIntent", {{"text", std::string(2000, 'x')}});
    EXPECT_EQ(r.dialog, std::optional<std::string>("Added to Inbox"));
    EXPECT_EQ(VondBoardCapture::shared().selected.get(), std::optional<std::string>("step:s1")) << "the board follows up";
    auto calls = w.peers.calls("ferrant");
    std::erase_if(calls, [](const Json& c) { return c["method"] != "createSubtask"; });
    ASSERT_EQ(calls.size(), 1u);
    auto params = pb::parse(calls[0]["args"][2].get<std::string>());
    EXPECT_EQ((*params)["owner"], (Json{{"kind", "human"}}));
    r = w.run("VondCaptureIntent", {{"text", "again"}});
    EXPECT_EQ(r.error, std::optional<std::string>("Save is unconfirmed. Try again.")) << "a reply without the subtask id";
}

TEST(VondIntents, TheFocusFilterSwitchesAndReturnsAtMostOnce) {
    VondIntentsWorld w;
    auto& defaults = pb::Defaults::standard();
    EXPECT_TRUE(w.focus("sleep").ok());
    EXPECT_EQ(defaults.string("focusFilterMode"), std::optional<std::string>("sleep"));
    EXPECT_TRUE(w.focus(std::nullopt).ok());
    EXPECT_EQ(w.requested, (std::vector<std::string>{"sleep", "build"}));
    EXPECT_FALSE(defaults.string("focusFilterMode"));
    EXPECT_TRUE(w.focus(std::nullopt).ok());
    EXPECT_EQ(w.requested.size(), 2u) << "a second turn-off switches nothing";

    // Changed by hand meanwhile: the mode stays, the mark goes.
    EXPECT_TRUE(w.focus("sleep").ok());
    VondMode m;
    m.mode = "wild";
    VondAsksModel::shared().mode.set(m);
    EXPECT_TRUE(w.focus(std::nullopt).ok());
    EXPECT_EQ(w.requested.size(), 3u);
    EXPECT_FALSE(defaults.string("focusFilterMode"));

    // A refused switch stores nothing and reaches the system with its line.
    w.answer = Json{{"status", "error"}, {"error", {{"code", "not_joined"}}}};
    auto r = w.focus("wild");
    EXPECT_EQ(r.error, std::optional<std::string>("This Mac isn't connected to your account. Add your phone in Settings first."));
    EXPECT_FALSE(defaults.string("focusFilterMode"));
    // No answer at all: the request gives up after about 20 s.
    w.answer.reset();
    r = w.run("VondSwitchModeIntent", {{"mode", "build"}}, false);
    EXPECT_EQ(r.error, std::optional<std::string>("No mode-switch result yet. Try again shortly."));
    r = w.run("VondSwitchModeIntent", {{"mode", "party"}}, false);
    EXPECT_TRUE(r.error.has_value()) << "not a value of the mode";
}

TEST(VondIntents, SwitchingToWildGoesTheWayWildGoesEverywhere) {
    VondIntentsWorld w;
    auto& wild = WildOnThisMac::shared();
    wild.resetForTesting();
    int covers = 0;
    auto keep = wild.cover;
    wild.cover = [&] { ++covers; return std::optional<std::string>(); };
    auto r = w.run("VondSwitchModeIntent", {{"mode", "wild"}}, false);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(w.requested, std::vector<std::string>{"wild"});
    EXPECT_TRUE(wild.phoneReplyOffer.get()) << "the float offers the reply to the phone, as after the strip's Wild";
    EXPECT_EQ(covers, 1) << "covered once the request was on its way";
    // Refused: the Wild request's own error reaches the system, and the offer is withdrawn.
    w.answer = Json{{"status", "error"}, {"error", {{"code", "not_joined"}}}};
    r = w.run("VondSwitchModeIntent", {{"mode", "wild"}}, false);
    EXPECT_EQ(r.error, std::optional<std::string>("This Mac isn't connected to your account. Add your phone in Settings first."));
    EXPECT_FALSE(wild.phoneReplyOffer.get());
    wild.cover = keep;
    wild.resetForTesting();
}

}  // namespace
}  // namespace mv
