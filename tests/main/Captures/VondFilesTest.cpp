// The files made on this Mac: reading the list, confirming a file before it opens, and the Made list view.
#include <gtest/gtest.h>

#include "MirravelUI/Controls/MvBoundedList.hpp"
#include "main/Captures/VondFiles.hpp"
#include "main/Captures/VondMadeList.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Url.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/Captures/CaptureWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
namespace ui = platform::ui;
namespace ak = platform::appkit;
using pb::Json;
using testkit::CaptureWorld;

Json madeFile(const std::string& id, int64_t version, const std::string& title, const std::string& path = "") {
    Json f = {{"id", id}, {"version", version}, {"title", title}, {"kind", "document"}};
    if (!path.empty()) f["open_path"] = path;
    return f;
}

struct FilesWorld : CaptureWorld {
    // The stand-in lists `files`; `rules` script particular replies.
    void serve(Json files, Json rules = Json::array()) {
        Json captures = Json::object();
        if (!files.is_null()) captures["files"] = std::move(files);
        Json board = {{"snapshot", snapshotJson}};
        peers.scenario("ferrant", {{"board", board}, {"captures", captures}, {"rules", std::move(rules)}});
    }
    void load(VondFiles& f) {
        bool done = false;
        f.load([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void open(VondFiles& f, const VondLocalFile& file, bool reveal) {
        bool done = false;
        f.open(file, reveal, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    FilesWorld() { ak::Workspace::shared().reset(); }
    ~FilesWorld() { ak::Workspace::shared().reset(); }
};

TEST(VondFiles, ReadsTheListAndOneBadEntryFailsItKeepingTheOldOne) {
    FilesWorld w;
    VondFiles files(w.model.get());
    w.serve(Json());
    w.load(files);
    EXPECT_TRUE(files.items.get().empty()) << "a reply without items is an empty list";
    EXPECT_EQ(files.error.get(), std::nullopt);
    EXPECT_FALSE(files.loading.get());

    Json at = madeFile("b", 1, "b.png");
    at["at"] = "2026-12-15T09:00:00Z";
    at["origin"] = {{"ask_id", "a"}, {"extra", 1}};
    w.serve(Json::array({madeFile("a", 2, "a.pdf"), at}));
    w.load(files);
    ASSERT_EQ(files.items.get().size(), 2u);
    EXPECT_EQ(files.items.get()[1].origin->ask_id, std::optional<std::string>("a"));
    for (const auto& bad : {Json{{"id", "c"}, {"version", 1}, {"title", "c"}}, Json{{"id", "c"}, {"version", "1"}, {"title", "c"}, {"kind", "k"}}}) {
        w.serve(Json::array({madeFile("a", 2, "a.pdf"), bad}));
        w.load(files);
        EXPECT_EQ(files.items.get().size(), 2u) << "the previous list stays";
        ASSERT_TRUE(files.error.get());
        EXPECT_NE(files.error.get()->find("item 1"), std::string::npos) << *files.error.get();
    }
}

TEST(VondFiles, AReplyOlderThanTheNewestRequestIsDropped) {
    FilesWorld w;
    VondFiles files(w.model.get());
    w.serve(Json::array(), Json::array({CaptureWorld::rule("localDeliverables", 1,
                                                           {{"sleepMs", 1500}, {"json", {{"status", "ok"}, {"data", {{"items", Json::array({madeFile("old", 1, "old")})}}}}}}),
                                        CaptureWorld::rule("localDeliverables", 2,
                                                           {{"json", {{"status", "ok"}, {"data", {{"items", Json::array({madeFile("new", 1, "new")})}}}}}})}));
    int done = 0;
    files.load([&] { ++done; });
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    files.load([&] { ++done; });
    ASSERT_TRUE(w.waitFor([&] { return done == 2; }));
    ASSERT_EQ(files.items.get().size(), 1u);
    EXPECT_EQ(files.items.get()[0].id, "new");
    EXPECT_FALSE(files.loading.get());
}

TEST(VondFiles, OpensOnlyAConfirmedVersionThatIsStillThere) {
    UILanguage::Override english(false);
    FilesWorld w;
    std::string doc = w.peers.path("made/report.pdf");
    w.peers.writeFile("made/report.pdf", "%PDF");
    w.peers.writeFile("made/run.sh", "#!/bin/sh\n", true);
    w.peers.makeDir("made/Tool.app/Contents/MacOS");
    VondFiles files(w.model.get());
    struct Case {
        std::string name;
        Json listed;          // what the service confirms
        VondLocalFile asked;  // what the list showed
        bool reveal;
        std::optional<std::string> error;
        std::string record;   // the workspace's record kind, "" for none
    };
    VondLocalFile report{"r", 2, "report.pdf", "document"};
    std::vector<Case> cases = {
        {"confirmed", madeFile("r", 2, "report.pdf", doc), report, false, std::nullopt, "open"},
        {"revealed", madeFile("r", 2, "report.pdf", doc), report, true, std::nullopt, "reveal"},
        {"another version", madeFile("r", 3, "report.pdf", doc), report, false,
         "The file version is unconfirmed. Refresh before opening.", ""},
        {"no longer there", madeFile("r", 2, "report.pdf", w.peers.path("made/gone.pdf")), report, false,
         "This file is no longer on this Mac.", ""},
        {"no path", madeFile("r", 2, "report.pdf"), report, false, "This file is no longer on this Mac.", ""},
        {"a program", madeFile("r", 2, "run.sh", w.peers.path("made/run.sh")), report, false,
         "This is an app or a program, so it isn't opened from here. Show it in Finder instead.", ""},
        {"an application", madeFile("r", 2, "Tool.app", w.peers.path("made/Tool.app")), report, false,
         "This is an app or a program, so it isn't opened from here. Show it in Finder instead.", ""},
        {"a program shown in Finder", madeFile("r", 2, "run.sh", w.peers.path("made/run.sh")), report, true, std::nullopt, "reveal"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ak::Workspace::shared().reset();
        w.serve(Json::array({k.listed}));
        files.error.set("earlier");
        w.open(files, k.asked, k.reveal);
        EXPECT_EQ(files.error.get(), k.error);
        const auto& records = ak::Workspace::shared().records();
        if (k.record.empty()) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].kind, k.record);
        }
    }
    // The file's own path is what opens, whatever its name holds.
    w.peers.writeFile("made/q #1?.pdf", "%PDF");
    ak::Workspace::shared().reset();
    w.serve(Json::array({madeFile("r", 2, "q #1?.pdf", w.peers.path("made/q #1?.pdf"))}));
    w.open(files, report, false);
    ASSERT_EQ(ak::Workspace::shared().records().size(), 1u);
    auto url = pb::Url::parse(ak::Workspace::shared().records()[0].target);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->decodedPath(), std::optional<std::string>(w.peers.path("made/q #1?.pdf")));
    EXPECT_EQ(ak::Workspace::shared().records()[0].target.find_first_of("#? "), std::string::npos);

    auto calls = w.requests("localDeliverable");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (Json{{"id", "r"}, {"version", 2}}));
}

// A service that takes the request and never answers: the list and the open each end at their time limit, in
// the error line with its retry.
TEST(VondFiles, CallsThatNeverAnswerEndInTheErrorLine) {
    UILanguage::Override english(false);
    FilesWorld w;
    Json never = {{"sleepMs", 600000}};
    w.serve(Json::array({madeFile("a", 2, "a.pdf")}),
            Json::array({CaptureWorld::rule("localDeliverables", 1, never), CaptureWorld::rule("localDeliverable", 1, never)}));
    auto files = std::make_shared<VondFiles>(w.model.get());
    ui::Host h(ui::view(VondMadeList{w.model.get(), files}));
    h.layout({560, 400});
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    w.clock.advance(VondFiles::kCallTimeLimit);
    ASSERT_TRUE(w.waitFor([&] { return !files->loading.get(); }));
    h.update();
    ASSERT_TRUE(h.find(ui::byId("made-error"))) << "the load ended";
    ASSERT_TRUE(h.tap(ui::byId("error-retry")));
    ASSERT_TRUE(w.waitFor([&] { return !files->loading.get() && !files->items.get().empty(); }));
    h.update();
    EXPECT_FALSE(h.find(ui::byId("made-error")));

    bool opened = false;
    files->open(files->items.get()[0], false, [&] { opened = true; });
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 3));
    w.clock.advance(VondFiles::kCallTimeLimit);
    ASSERT_TRUE(w.waitFor([&] { return opened; }));
    EXPECT_TRUE(files->error.get()) << "the open ended too";
    EXPECT_TRUE(ak::Workspace::shared().records().empty());
}

TEST(VondFiles, AnotherAccountEmptiesTheList) {
    FilesWorld w;
    VondFiles files(w.model.get());
    w.serve(Json::array({madeFile("a", 1, "a")}));
    w.load(files);
    ASSERT_EQ(files.items.get().size(), 1u);
    files.error.set("x");
    w.account("scope-b");
    EXPECT_TRUE(files.items.get().empty());
    EXPECT_EQ(files.error.get(), std::nullopt);
}

TEST(VondMadeList, ShowsTheSkeletonTheRowsTheEmptyLineAndTheErrorWithItsRetry) {
    UILanguage::Override english(false);
    FilesWorld w;
    w.serve(Json(), Json::array({CaptureWorld::rule("localDeliverables", 1, CaptureWorld::refuse("no_route"))}));
    auto files = std::make_shared<VondFiles>(w.model.get());
    ui::Host h(ui::view(VondMadeList{w.model.get(), files}));
    h.layout({560, 400});
    EXPECT_TRUE(h.find(ui::byId("made-skeleton"))) << "loading with nothing yet";
    ASSERT_TRUE(w.waitFor([&] { return !files->loading.get(); }));
    h.update();
    EXPECT_TRUE(h.find(ui::byId("made-error")));
    EXPECT_FALSE(h.find(ui::byId("made-empty")));

    // The retry keeps the error line up beside the skeleton until the reply comes.
    Json at = madeFile("b", 4, "a-very-long-file-name-that-keeps-its-start-and-its-extension-when-cut-short.png");
    at["kind"] = "image";
    Json plain = madeFile("a", 2, "notes.md");
    plain["at"] = "2025-03-01T09:00:00Z";
    w.serve(Json::array({at, plain}));
    files->load();
    h.update();
    EXPECT_TRUE(h.find(ui::byId("made-error")));
    EXPECT_TRUE(h.find(ui::byId("made-skeleton")));
    ASSERT_TRUE(w.waitFor([&] { return !files->loading.get(); }));
    h.update();
    EXPECT_FALSE(h.find(ui::byId("made-error")));
    auto rows = h.findAll(ui::byId("made-row"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].find(ui::byId("made-meta")).texts(), std::vector<std::string>{"Version 4"}) << "no time, no dot";
    EXPECT_EQ(rows[1].find(ui::byId("made-meta")).texts().size(), 2u);
    auto title = rows[0].find(ui::byId("made-title"));
    EXPECT_TRUE(title.isTruncated());
    EXPECT_EQ(VondMadeList::type(VondLocalFile{"x", 1, "a.png", "document"}), "public.png");
    EXPECT_EQ(VondMadeList::type(VondLocalFile{"x", 1, "noext", "image"}), "public.image");
    EXPECT_EQ(VondMadeList::type(VondLocalFile{"x", 1, "a.zzq", "document"}), "public.data");

    // Drawn in Chinese while the process stays English: the time of a version is worded in Chinese too.
    ui::Host zh(ui::view(VondMadeList{w.model.get(), files}));
    zh.environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
    zh.layout({560, 400});
    auto zhRows = zh.findAll(ui::byId("made-row"));
    ASSERT_EQ(zhRows.size(), 2u);
    auto zhMeta = zhRows[1].find(ui::byId("made-meta")).texts();
    ASSERT_EQ(zhMeta.size(), 2u);
    EXPECT_EQ(zhMeta[0], "第 2 版");
    EXPECT_EQ(zhMeta[1], "\u00B7 " + VondUI::time(std::string("2025-03-01T09:00:00Z"), MvLanguage::zh));
    EXPECT_NE(zhMeta[1], "\u00B7 " + VondUI::time(std::string("2025-03-01T09:00:00Z"), MvLanguage::en)) << zhMeta[1];

    // An empty list: the calm line.
    w.serve(Json::array());
    files->load();
    ASSERT_TRUE(w.waitFor([&] { return !files->loading.get(); }));
    h.update();
    EXPECT_EQ(h.find(ui::byId("made-empty")).texts(), std::vector<std::string>{"No deliverables on this Mac yet."});
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// Five thousand files: the list is decoded whole (off the main thread) and the page makes a hundred rows and one
// line that counts the rest.
TEST(VondMadeList, ALongListShowsAPageOfRowsAndCountsTheRest) {
    UILanguage::Override english(false);
    FilesWorld w;
    Json list = Json::array();
    for (int i = 0; i < 5000; ++i) list.push_back(madeFile("f" + std::to_string(i), 1, "file-" + std::to_string(i) + ".md"));
    w.serve(list);
    auto files = std::make_shared<VondFiles>(w.model.get());
    w.load(*files);
    ASSERT_EQ(files->items.get().size(), 5000u);
    EXPECT_EQ(files->items.get().back().id, "f4999");
    EXPECT_EQ(files->error.get(), std::nullopt);
    for (bool zh : {false, true}) {
        ui::Host h(ui::view(VondMadeList{w.model.get(), files, false}));
        h.environment(ui::env::language, std::optional<ui::Language>(zh ? ui::Language::zh : ui::Language::en));
        h.layout({560, 400});
        EXPECT_EQ(h.findAll(ui::byId("made-row")).size(), MvBoundedList::kRows);
        EXPECT_EQ(h.find(ui::byId("list-more")).text(), zh ? "另有 4900 项没有列出" : "4900 more not listed");
    }
}

}  // namespace
}  // namespace mv
