// Drops onto a session row: the target rule, text and file drops with their staged copies and limits, the bad
// input a drag can bring, and the receipt each session row shows.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondPhoneReply.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/ui/ItemProvider.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "tests/main/Captures/SendWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace dnd = platform::ui;
using pb::Json;
using testkit::SendWorld;
using Receipt = VondDrop::Receipt;

struct DropWorld : SendWorld {
    DropWorld() { pb::makeDirs(src); }
    // Drops and waits until the drop has settled into a request or a failure.
    Receipt dropAndSettle(const std::vector<dnd::ItemProvider>& providers, const FrontierSession& s) {
        drop.receipts.set({});
        EXPECT_TRUE(drop.drop(providers, s));
        waitFor([&] {
            auto r = drop.receipts.get();
            auto it = r.find(s.id);
            return it != r.end() && (it->second.task || it->second.failed);
        });
        return drop.receipts.get().at(s.id);
    }
    std::string file(const std::string& name, const std::string& content = "data") {
        std::string p = pb::joinPath(src, name);
        pb::writeAtomic(p, content);
        return p;
    }
    std::string sparse(const std::string& name, int64_t size) {
        std::string p = file(name, "");
        std::filesystem::resize_file(p, static_cast<uintmax_t>(size));
        return p;
    }
    // Every path below the support directory that is none of: the inbox, run/, a staging folder (with its marker).
    std::vector<std::string> strayWrites() const {
        std::vector<std::string> out;
        for (const auto& e : pb::walkTree(peers.supportDir())) {
            const std::string& p = e.relativePath;
            if (p.starts_with("inbox") || p.starts_with("run") || p == "attachments") continue;
            if (p.starts_with("attachments/")) {
                std::string folder = p.substr(0, p.find('/', 12));
                if (pb::isRegular(pb::joinPath(peers.supportDir(), folder + "/.from"))) continue;
            }
            out.push_back(p);
        }
        return out;
    }
    std::string src = peers.path("src");
    VondDrop drop;
    FrontierSession codex = SendWorld::session("codex:a", "codex", "desktop");
};

std::vector<dnd::ItemProvider> fileProviders(const std::vector<std::string>& paths) {
    std::vector<dnd::ItemProvider> out;
    for (const auto& p : paths) out.push_back(dnd::ItemProvider::fileURL(p));
    return out;
}

TEST(VondDrop, TheTargetRuleByHostAndSurface) {
    struct Case {
        std::string agent, surface;
        bool appId;
        std::optional<VondDrop::Target> target;
    };
    std::vector<Case> cases = {
        {"claude", "desktop-code", true, VondDrop::Target{"claude-code", "app"}},
        {"claude-code", "desktop-code", true, VondDrop::Target{"claude-code", "app"}},
        {"claude", "desktop-code", false, std::nullopt},
        {"claude", "cli", true, std::nullopt},
        {"codex", "", false, VondDrop::Target{"codex", "native"}},
        {"codex", "desktop", false, VondDrop::Target{"codex", "native"}},
        {"codex", "cli", false, std::nullopt},
        {"codex", "subagent", false, std::nullopt},
        {"codex", "exec", false, std::nullopt},
        {"cursor", "ide", false, VondDrop::Target{"cursor", "native"}},
        {"cursor", "agents", false, VondDrop::Target{"cursor", "native"}},
        {"cursor", "cli", false, std::nullopt},
        {"gemini", "ide", true, std::nullopt},
    };
    for (const auto& k : cases) {
        FrontierSession s;
        s.agent = k.agent;
        s.surface = k.surface;
        s.nativeId = "native";
        if (k.appId) s.appId = "app";
        EXPECT_EQ(VondDrop::target(s), k.target) << k.agent << " " << k.surface;
    }
}

TEST(VondDrop, HoveringTargetsOnlyASessionThatTakesInput) {
    DropWorld w;
    auto cli = SendWorld::session("codex:cli", "codex", "cli");
    w.drop.target(cli, true);
    EXPECT_EQ(w.drop.targeted.get(), std::nullopt);
    w.drop.target(w.codex, true);
    EXPECT_EQ(w.drop.targeted.get(), std::optional<std::string>("codex:a"));
    w.drop.target(cli, false);
    EXPECT_EQ(w.drop.targeted.get(), std::optional<std::string>("codex:a")) << "leaving another row changes nothing";
    EXPECT_FALSE(w.drop.drop({dnd::ItemProvider::text("x")}, cli));
    EXPECT_EQ(w.drop.targeted.get(), std::nullopt);
    EXPECT_FALSE(w.drop.drop({dnd::ItemProvider::failing("public.png")}, w.codex)) << "nothing droppable";
}

TEST(VondDrop, TextDropsAreJoinedLimitedAndFollowedToTheirReceipt) {
    UILanguage::Override english(false);
    DropWorld w;
    Receipt r = w.dropAndSettle({dnd::ItemProvider::text(" one "), dnd::ItemProvider::text("two\n")}, w.codex);
    ASSERT_TRUE(r.task);
    EXPECT_EQ(r.text, "Sending");
    EXPECT_EQ(r.title, "T codex:a");
    Json req = w.request(*r.task);
    EXPECT_EQ(req["body"], "one \n\ntwo") << "in the order of the drop, a blank line between, trimmed";
    EXPECT_EQ(req["delivery"], "queue");
    EXPECT_FALSE(req.contains("attachments"));
    EXPECT_TRUE(w.drop.watching());
    // The inbox the application makes and the request in it are the owner's alone.
    EXPECT_EQ(pb::mode(VondDrop::inboxDir()).value_or(0) & 0777, 0700u);
    EXPECT_EQ(pb::mode(pb::joinPath(VondDrop::inboxDir(), *r.task + ".json")).value_or(0) & 0777, 0600u);

    // A missing or unreadable result keeps "Sending"; "done" is the delivered line for 6 s.
    w.resultBytes(*r.task, "{trunc");
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    w.clock.advance(2);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Sending");
    // Looked at every second, but read again only once it is another file.
    const std::string resultPath = pb::joinPath(VondDrop::inboxDir(), *r.task + ".result.json");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, resultPath.c_str(), IN_OPEN), 0);
    w.clock.advance(3);
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "an unchanged result was read again";
    ::close(watch);
    // A FIFO, or a result past its cap: no answer yet.
    pb::remove(resultPath);
    ASSERT_EQ(::mkfifo(resultPath.c_str(), 0600), 0);
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Sending");
    pb::remove(resultPath);
    w.result(*r.task, {{"status", "done"}, {"pad", std::string(VondDrop::kMaxResultBytes, 'x')}});
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Sending");
    w.result(*r.task, {{"status", "done"}});
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a"),
              (Receipt{"Message delivered to \u201CT codex:a\u201D", false, std::nullopt, w.clock.now() + 6, ""}));
    w.clock.advance(7);
    EXPECT_TRUE(w.drop.receipts.get().empty());
    EXPECT_FALSE(w.drop.watching()) << "the poll stops with no receipt";

    struct Case {
        std::string text;
        Json outcome;
        std::string receipt;
    };
    for (const auto& k : std::vector<Case>{{std::string(8000, 'x'), Json{{"status", "error"}}, "Not delivered"},
                                           {std::string(8000, 'x'), Json::object(), "Not delivered"}}) {
        Receipt s = w.dropAndSettle({dnd::ItemProvider::text(k.text)}, w.codex);
        ASSERT_TRUE(s.task);
        w.result(*s.task, k.outcome);
        w.clock.advance(1);
        auto got = w.drop.receipts.get().at("codex:a");
        EXPECT_EQ(got.text, k.receipt);
        EXPECT_TRUE(got.failed);
        EXPECT_EQ(got.until, w.clock.now() + 12);
    }
    Receipt tooLong = w.dropAndSettle({dnd::ItemProvider::text(std::string(8001, 'x'))}, w.codex);
    EXPECT_EQ(tooLong.text, "Enter at most 8,000 characters.");
    EXPECT_TRUE(tooLong.failed);
}

TEST(VondDrop, ARequestWithoutAResultForTenMinutesEndsAsNoAnswer) {
    UILanguage::Override english(false);
    DropWorld w;
    Receipt r = w.dropAndSettle(fileProviders({w.file("a.txt")}), w.codex);
    ASSERT_TRUE(r.task);
    std::string staging = pb::joinPath(VondDrop::attachmentsDir(), *r.task);
    EXPECT_TRUE(pb::isDir(staging));
    w.clock.advance(VondDrop::kNoAnswer - 1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Sending");
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Not delivered: no answer");
    EXPECT_TRUE(w.requests().empty()) << "the unclaimed request is withdrawn";
    EXPECT_FALSE(pb::exists(staging)) << "its staged copies go with it";
    w.clock.advance(13);
    EXPECT_FALSE(w.drop.watching());
}

// A newer drop onto the session replaces the receipt; the earlier request's staged copies still go when its
// outcome is final, or when nobody answered it.
TEST(VondDrop, ARequestNoLongerFollowedStillTakesItsStagedCopiesAway) {
    UILanguage::Override english(false);
    DropWorld w;
    auto staging = [](const Receipt& r) { return pb::joinPath(VondDrop::attachmentsDir(), *r.task); };
    Receipt first = w.dropAndSettle(fileProviders({w.file("a.txt")}), w.codex);
    ASSERT_TRUE(first.task);
    Receipt second = w.dropAndSettle(fileProviders({w.file("b.txt")}), w.codex);
    ASSERT_TRUE(second.task);
    ASSERT_TRUE(pb::isDir(staging(first)));
    w.result(*first.task, {{"status", "done"}});
    w.clock.advance(1);
    EXPECT_FALSE(pb::exists(staging(first))) << "its outcome came: the copies have served";
    EXPECT_TRUE(pb::isDir(staging(second)));
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").task, second.task) << "the receipt follows the newer drop";

    Receipt third = w.dropAndSettle(fileProviders({w.file("c.txt")}), w.codex);
    ASSERT_TRUE(third.task);
    w.result(*third.task, {{"status", "done"}});
    w.clock.advance(1);
    EXPECT_TRUE(pb::isDir(staging(second)));
    w.clock.advance(VondDrop::kNoAnswer);
    EXPECT_FALSE(pb::exists(staging(second))) << "nobody answered it";
    EXPECT_FALSE(pb::exists(pb::joinPath(VondDrop::inboxDir(), *second.task + ".json"))) << "and it is withdrawn";
    w.clock.advance(13);
    EXPECT_FALSE(w.drop.watching());
}

// A link where the attachments folder belongs would carry the copies, and the sweep, somewhere else.
TEST(VondDrop, AnAttachmentsRootThatIsALinkIsRefused) {
    UILanguage::Override english(false);
    DropWorld w;
    std::string elsewhere = w.peers.path("elsewhere");
    pb::makeDirs(elsewhere + "/old");
    pb::writeAtomic(elsewhere + "/old/.from", "vond");
    pb::makeDirs(w.peers.supportDir());
    ASSERT_EQ(::symlink(elsewhere.c_str(), VondDrop::attachmentsDir().c_str()), 0);
    Receipt r = w.dropAndSettle(fileProviders({w.file("a.txt")}), w.codex);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.text, "Not delivered");
    EXPECT_TRUE(w.requests().empty());
    EXPECT_EQ(pb::listDir(elsewhere), std::vector<std::string>{"old"}) << "nothing staged through the link";
    w.drop.sweepStaging(4e9);
    EXPECT_TRUE(pb::isDir(elsewhere + "/old")) << "nor swept through it";
}

TEST(VondDrop, FileDropsStageUniquelyNamedCopiesAndSendTheirNames) {
    DropWorld w;
    pb::makeDirs(w.src + "/one");
    pb::makeDirs(w.src + "/two");
    pb::makeDirs(w.src + "/folder");
    pb::writeAtomic(w.src + "/one/Notes.txt", "first");
    pb::writeAtomic(w.src + "/two/notes.txt", "second");
    std::string env = w.file(".env", "SECRET=1");
    pb::makeDirs(w.src + "/r1");
    pb::makeDirs(w.src + "/r2");
    pb::writeAtomic(w.src + "/r1/report", "r1");
    pb::writeAtomic(w.src + "/r2/report", "r2");
    Receipt r = w.dropAndSettle(fileProviders({w.src + "/one/Notes.txt", w.src + "/two/notes.txt", env, w.src + "/folder",
                                       w.src + "/r1/report", w.src + "/r2/report"}),
                                w.codex);
    ASSERT_TRUE(r.task) << r.text;
    Json req = w.request(*r.task);
    std::string dir = pb::joinPath(VondDrop::attachmentsDir(), *r.task);
    EXPECT_EQ(req["body"], "Notes.txt\nnotes.txt\n.env\nreport\nreport\n" + w.src + "/folder");
    std::vector<std::string> names;
    for (const auto& a : req["attachments"]) {
        names.push_back(a["name"]);
        EXPECT_EQ(a["path"], dir + "/" + a["name"].get<std::string>());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Notes.txt", "notes (2).txt", "_.env", "report", "report (2)"}));
    EXPECT_EQ(req["attachments"][0]["mime"], "text/plain");
    EXPECT_EQ(req["attachments"][3]["mime"], "application/octet-stream");
    EXPECT_EQ(pb::readFile(dir + "/notes (2).txt"), std::optional<std::string>("second"));
    EXPECT_EQ(pb::readFile(dir + "/.from"), std::optional<std::string>("vond"));
    EXPECT_EQ(pb::mode(dir).value_or(0) & 0777, 0700u);
    EXPECT_EQ(pb::mode(dir + "/_.env").value_or(0) & 0777, 0600u);
    EXPECT_TRUE(w.strayWrites().empty());
    // The result is final: the staged copies go.
    w.result(*r.task, {{"status", "done"}});
    w.clock.advance(1);
    EXPECT_FALSE(pb::exists(dir));

    // Folders alone travel as their paths: nothing staged.
    Receipt f = w.dropAndSettle(fileProviders({w.src + "/folder"}), w.codex);
    ASSERT_TRUE(f.task);
    EXPECT_EQ(w.request(*f.task)["body"], w.src + "/folder");
    EXPECT_FALSE(w.request(*f.task).contains("attachments"));
    EXPECT_FALSE(pb::exists(pb::joinPath(VondDrop::attachmentsDir(), *f.task)));
}

TEST(VondDrop, LimitsAreCountedBeforeAnythingIsCopied) {
    UILanguage::Override english(false);
    DropWorld w;
    // Exactly 10 files and exactly 209,715,200 bytes in all: sent.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(w.sparse("f" + std::to_string(i), i < 2 ? VondDrop::kMaxFileBytes : 0));
    Receipt ok = w.dropAndSettle(fileProviders(ten), w.codex);
    EXPECT_TRUE(ok.task) << ok.text;
    auto eleven = ten;
    eleven.push_back(w.file("eleven", ""));
    struct Case {
        std::string name;
        std::vector<std::string> paths;
        std::function<void()> before;
    };
    std::vector<Case> cases = {
        {"an 11th file", eleven, [] {}},
        {"a 300 MB file", {w.sparse("big", 300LL << 20)}, [] {}},
        {"one byte more in all", ten, [&] { std::filesystem::resize_file(ten[9], 1); }},
    };
    for (const auto& k : cases) {
        k.before();
        Receipt r = w.dropAndSettle(fileProviders(k.paths), w.codex);
        EXPECT_EQ(r.text, "Not delivered: at most 10 files, 100 MB each") << k.name;
        EXPECT_TRUE(r.failed);
    }
    std::vector<std::string> staged = pb::listDir(VondDrop::attachmentsDir());
    EXPECT_EQ(staged.size(), 1u) << "only the accepted drop staged anything";
}

TEST(VondDrop, BadInputIsRefusedOrCopiedWhole) {
    UILanguage::Override english(false);
    DropWorld w;
    // A folder of 10,000 files: its path only; nothing below it is read or copied.
    std::string many = w.src + "/many";
    pb::makeDirs(many);
    for (int i = 0; i < 10000; ++i) std::ofstream(many + "/" + std::to_string(i)) << "";
    Receipt r = w.dropAndSettle(fileProviders({many}), w.codex);
    ASSERT_TRUE(r.task);
    EXPECT_EQ(w.request(*r.task)["body"], many);

    // A FIFO, a link, and a file that is gone by the time the drop is read: skipped, so nothing usable.
    std::string fifo = w.src + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string target = w.file("real.txt", "behind the link");
    w.peers.symlink(target, "src/link.txt");
    for (const auto& p : {fifo, w.src + "/link.txt", w.src + "/vanished.txt"}) {
        Receipt skipped = w.dropAndSettle(fileProviders({p}), w.codex);
        EXPECT_EQ(skipped.text, "Not delivered") << p;
        EXPECT_TRUE(skipped.failed);
    }
    // With a regular file beside them, only that file is staged.
    Receipt beside = w.dropAndSettle(fileProviders({fifo, w.src + "/link.txt", target}), w.codex);
    ASSERT_TRUE(beside.task);
    EXPECT_EQ(w.request(*beside.task)["body"], "real.txt");
    EXPECT_EQ(w.request(*beside.task)["attachments"].size(), 1u);

    // A file that is not what its metadata said once its copy runs (this process's status reads as 0 bytes and
    // then yields more): the copy fails, its staging folder goes, and nothing is sent.
    size_t before = w.requests().size();
    size_t folders = pb::listDir(VondDrop::attachmentsDir()).size();
    Receipt changed = w.dropAndSettle(fileProviders({"/proc/" + std::to_string(::getpid()) + "/status", target}), w.codex);
    EXPECT_EQ(changed.text, "Not delivered");
    EXPECT_TRUE(changed.failed);
    EXPECT_EQ(w.requests().size(), before);
    EXPECT_EQ(pb::listDir(VondDrop::attachmentsDir()).size(), folders) << "its staging folder is gone";

    // A name with a line break is staged and listed without it; a name of 255 bytes stays within the limit.
    std::string nl = w.file("two\nlines.txt", "nl");
    std::string longName = std::string(251, 'a') + ".txt";
    std::string longPath = w.src + "/" + longName;
    std::ofstream(longPath) << "long";   // a temporary beside it would need a longer name
    pb::makeDirs(w.src + "/again");
    std::ofstream(w.src + "/again/" + longName) << "long 2";
    Receipt names = w.dropAndSettle(fileProviders({nl, longPath, w.src + "/again/" + longName}), w.codex);
    ASSERT_TRUE(names.task) << names.text;
    Json req = w.request(*names.task);
    EXPECT_EQ(req["body"].get<std::string>().substr(0, 15), "two_lines.txt\na");
    ASSERT_EQ(req["attachments"].size(), 3u);
    EXPECT_EQ(req["attachments"][0]["name"], "two_lines.txt");
    EXPECT_EQ(req["attachments"][1]["name"], longName);
    std::string second = req["attachments"][2]["name"];
    EXPECT_EQ(second.size(), 255u);
    EXPECT_TRUE(second.ends_with(" (2).txt"));
    EXPECT_EQ(pb::readFile(req["attachments"][2]["path"].get<std::string>()), std::optional<std::string>("long 2"));
    EXPECT_TRUE(w.strayWrites().empty());
}

// A staged copy's name is valid UTF-8 without a hidden character, and the name in the request is the name on disk.
TEST(VondDrop, StagedNamesReadAsTheyAreAndMatchTheFilesOnDisk) {
    DropWorld w;
    const std::string rtl = w.file("report\u202Efdp.exe", "r");
    const std::string latin1 = w.file("caf\xe9.txt", "c");
    const std::string zw = w.file("in\u200Bvoice.pdf", "z");
    Receipt r = w.dropAndSettle(fileProviders({rtl, latin1, zw}), w.codex);
    ASSERT_TRUE(r.task) << r.text;
    Json req = w.request(*r.task);
    ASSERT_EQ(req["attachments"].size(), 3u);
    const std::vector<std::string> want{"report_fdp.exe", "caf_.txt", "in_voice.pdf"};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i]);
        const std::string name = req["attachments"][i]["name"];
        const std::string path = req["attachments"][i]["path"];
        EXPECT_EQ(name, want[i]);
        EXPECT_EQ(pb::baseName(path), name);
        EXPECT_TRUE(pb::isRegular(path));
    }
    EXPECT_EQ(req["body"], "report_fdp.exe\ncaf_.txt\nin_voice.pdf");
}

// An earlier drop whose copies take longer never replaces the receipt of a newer drop on the same session.
TEST(VondDrop, ALateDropResultNeverReplacesANewerReceipt) {
    DropWorld w;
    const std::string big = w.sparse("big.bin", VondDrop::kMaxFileBytes);
    ASSERT_TRUE(w.drop.drop(fileProviders({big}), w.codex));
    ASSERT_TRUE(w.waitFor([&] { return !pb::listDir(VondDrop::attachmentsDir()).empty(); }));   // copying
    ASSERT_TRUE(w.drop.drop({dnd::ItemProvider::text("the newer one")}, w.codex));
    ASSERT_TRUE(w.waitFor([&] {
        auto it = w.drop.receipts.get().find(w.codex.id);
        return it != w.drop.receipts.get().end() && it->second.task;
    }));
    const std::string newer = *w.drop.receipts.get().at(w.codex.id).task;
    w.waitFor([&] {
        return pb::listDir(VondDrop::attachmentsDir()).empty() || w.drop.receipts.get().at(w.codex.id).task != newer;
    });
    EXPECT_EQ(w.drop.receipts.get().at(w.codex.id).task, std::optional<std::string>(newer));
    EXPECT_EQ(w.requests(), std::vector<std::string>{newer + ".json"});
    EXPECT_EQ(w.request(newer)["body"], "the newer one");
    EXPECT_TRUE(pb::listDir(VondDrop::attachmentsDir()).empty()) << "the earlier drop's copies are gone";
}

// The whole road of a drop: the inbox runner claims the request and runs the operation kernel's stand-in on
// it; what the kernel ends its output with is the result the row's receipt follows.
TEST(VondDrop, TheKernelsOutcomeThroughTheRunnerIsTheReceipt) {
    UILanguage::Override english(false);
    DropWorld w;
    w.peers.scenario("tovask", Json{{"rules", Json::array({Json{{"when", {{"task", {{"body", "refuse this"}}}}},
                                                                  {"json", {{"status", "failed"}, {"error", "session_gone"}}},
                                                                  {"exit", 1}}})}});
    InboxRunner runner;
    const std::string inbox = VondDrop::inboxDir();
    auto run = [&](const std::string& id) {
        if (!runner.started()) runner.start();
        runner.scan();
        EXPECT_TRUE(w.waitFor([&] { return pb::isRegular(inbox + "/" + id + ".done.json"); })) << "the kernel ended";
        return pb::parse(pb::readFile(inbox + "/" + id + ".result.json").value_or("")).value_or(Json());
    };

    Receipt r = w.dropAndSettle({dnd::ItemProvider::text("look at this")}, w.codex);
    ASSERT_TRUE(r.task);
    Json result = run(*r.task);
    EXPECT_EQ(result["exitCode"], 0);
    EXPECT_EQ(result["outcome"], (Json{{"kind", "send"}, {"status", "done"}}));
    EXPECT_TRUE(result["startedAt"].is_string());
    EXPECT_FALSE(result.contains("reason"));
    EXPECT_FALSE(pb::exists(inbox + "/" + *r.task + ".json")) << "claimed";
    // The kernel was started on the claim, in its package, and wrote its steps before the outcome to the log.
    auto calls = w.peers.calls("tovask");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"], Json::array({inbox + "/" + *r.task + ".running.json"}));
    EXPECT_EQ(calls[0]["cwd"], std::filesystem::canonical(w.peers.packageDir()).string()) << "its package folder";
    EXPECT_EQ(pb::readFile(inbox + "/" + *r.task + ".log").value_or("").substr(0, 14), "tovask: send " + r.task->substr(0, 1));
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Message delivered to \u201CT codex:a\u201D");

    // The kernel refuses: its outcome's status is not "done", so the row says "Not delivered".
    Receipt refused = w.dropAndSettle({dnd::ItemProvider::text("refuse this")}, w.codex);
    ASSERT_TRUE(refused.task);
    Json no = run(*refused.task);
    EXPECT_EQ(no["exitCode"], 1);
    EXPECT_EQ(no["outcome"]["status"], "failed");
    w.clock.advance(1);
    EXPECT_EQ(w.drop.receipts.get().at("codex:a").text, "Not delivered");
    EXPECT_TRUE(w.drop.receipts.get().at("codex:a").failed);
}

TEST(VondDrop, StagingFoldersOlderThanAWeekGoAtLaunch) {
    DropWorld w;
    std::string root = VondDrop::attachmentsDir();
    for (const char* name : {"old", "new", "foreign"}) pb::makeDirs(root + "/" + name);
    pb::writeAtomic(root + "/old/.from", "vond");
    pb::writeAtomic(root + "/new/.from", "vond");
    double now = w.clock.now();
    pb::setMTime(root + "/old", now - VondDrop::kStagingKept - 1);
    pb::setMTime(root + "/new", now - VondDrop::kStagingKept + 60);
    pb::setMTime(root + "/foreign", now - 30 * 86400.0);
    VondDrop::sweepStaging(now);
    EXPECT_EQ(pb::listDir(root), (std::vector<std::string>{"foreign", "new"}));
}

TEST(VondPhoneReply, SendsTheSteerInstructionToEachGivenSessionWithItsReceipt) {
    UILanguage::Override english(false);
    DropWorld w;
    auto& shared = VondDrop::shared();
    shared.receipts.set({});
    auto a = SendWorld::session("claude:a", "claude", "desktop-code");
    auto b = SendWorld::session("claude:b", "claude", "desktop-code");
    auto cli = SendWorld::session("codex:cli", "codex", "cli");
    auto stopped = SendWorld::session("claude:s", "claude", "desktop-code", "stopped");
    w.list({a, cli, b, stopped});
    auto targets = VondPhoneReply::targets(w.sessions);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1].id, "claude:b");
    w.list({a, cli, b}, 121);
    EXPECT_TRUE(VondPhoneReply::targets(w.sessions).empty()) << "a stale list has no targets";

    VondPhoneReply::send({a, cli});
    auto names = w.requests();
    ASSERT_EQ(names.size(), 1u) << "a session without a target is skipped";
    Json req = w.request(names[0].substr(0, names[0].size() - 5));
    EXPECT_EQ(req["delivery"], "steer");
    EXPECT_EQ(req["body"], "When you're done, send me the result on my phone with Mirravel's reply_to_phone.");
    EXPECT_EQ(req["target"], (Json{{"kind", "claude-code"}, {"sessionId", "app-claude:a"}}));
    EXPECT_EQ(shared.receipts.get().at("claude:a").text, "Sending");
    EXPECT_FALSE(shared.receipts.get().count("codex:cli"));

    MacConfigModel::shared().agentUse.set(false);
    VondPhoneReply::send({b, cli});
    EXPECT_EQ(w.requests().size(), 1u);
    for (const char* id : {"claude:b", "codex:cli"}) {
        auto r = shared.receipts.get().at(id);
        EXPECT_EQ(r.text, "Agent Use is off, so Vond can't type into the session for you.");
        EXPECT_EQ(r.until, w.clock.now() + 12);
    }
    shared.receipts.set({});
    shared.poll();
}

}  // namespace
}  // namespace mv
