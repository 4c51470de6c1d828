#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "main/Captures/VondFiles.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Shell/MainWindowView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;

namespace {
struct MainWindowViewTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    mv::UILanguage::Override en{false};
    mv::MainWindowModel nav;
    mv::LocalSessionsModel sessions;
    mv::VondCaptureModel capture{false};
    mv::VondCommandModel bar{capture, sessions};
    // Handed in, so that the Made page never asks the sync service here.
    std::shared_ptr<mv::VondFiles> made = std::make_shared<mv::VondFiles>(&mv::VondAsksModel::shared());
    ui::Host host{ui::view(mv::MainWindowView{&nav, &mv::VondAsksModel::shared(), &bar, made})};
    platform::loop::ManualClock clock;
    std::vector<std::string> asksOpened;
    MainWindowViewTest() {
        bar.openAsk = [this](const std::string& id) { asksOpened.push_back(id); };
    }
    ~MainWindowViewTest() override {
        mv::VondAsksModel::shared().mode.set(std::nullopt);
        mv::VondUpdater::shared().machine.set({});
    }
    static mv::VondSearch::Hit task(const std::string& id, const std::string& title) {
        mv::VondSearch::Hit h;
        h.id = "hit-" + id;
        h.kind = "ask";
        h.title = title;
        h.askID = id;
        return h;
    }
    ui::Host& laid(ui::Size s = {900, 680}) {
        host.layout(s);
        return host;
    }
};
}  // namespace

TEST_F(MainWindowViewTest, BlankSearchKeepsThePageAndEscapeBringsItBack) {
    EXPECT_TRUE(laid().find(ui::byId("main-brief")));
    host.setText(ui::byId("main-search"), "  \n ");
    EXPECT_TRUE(laid().find(ui::byId("main-brief"))) << "white space only";
    host.setText(ui::byId("main-search"), "login");
    EXPECT_TRUE(laid().find(ui::byId("main-search-results")));
    EXPECT_EQ(capture.draft.get().text, "login");
    host.focus(ui::byId("main-search"));
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_EQ(capture.draft.get().text, "");
    EXPECT_TRUE(laid().find(ui::byId("main-brief")));
}

TEST_F(MainWindowViewTest, SwitchingThePageClearsTheOpenResult) {
    made->items.set({{"f1", 3, "Quarterly report.pdf", "document", std::nullopt, std::nullopt}});
    sessions.note.set(std::string("Brought Codex forward."));
    EXPECT_TRUE(laid().find(ui::byId("main-open-result")));
    nav.place.set(mv::VondPlace::made);
    laid();
    EXPECT_FALSE(sessions.note.get());
    EXPECT_FALSE(laid().find(ui::byId("main-open-result")));
    auto page = host.find(ui::byId("main-made"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page.find(ui::byText("Quarterly report.pdf"))) << "the Made page is the list of files made here";
}

TEST_F(MainWindowViewTest, SleepIsDarkAndTheContentNeverShrinksBelowItsMinimum) {
    auto dark = [&] { laid(); return host.dump().find("dark") != std::string::npos; };
    EXPECT_FALSE(dark());
    mv::VondAsksModel::shared().mode.set(mv::VondMode{"sleep"});
    EXPECT_TRUE(dark());
    auto size = host.fittingSize();
    EXPECT_GE(size.width, 720);
    EXPECT_GE(size.height, 480);
}

TEST_F(MainWindowViewTest, ReturnOpensTheChosenHitOrTheFirstAndTheArrowsChoose) {
    auto type = [&](std::vector<mv::VondSearch::Hit> hits) {
        host.setText(ui::byId("main-search"), "ship");
        bar.search.hits.set(std::move(hits));
        laid();
        host.focus(ui::byId("main-search"));
    };
    auto chosen = [&] { return bar.chosenHit() ? bar.chosenHit()->askID.value_or("") : "none"; };
    type({task("t1", "Ship the billing page"), task("t2", "Ship the docs")});
    auto results = host.find(ui::byId("main-search-results"));
    ASSERT_TRUE(results);
    EXPECT_TRUE(results.find(ui::byText("Ship the billing page"))) << "the command model's hits, as the float lists them";
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::downArrow()));
    EXPECT_EQ(chosen(), "t1");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::downArrow()));
    EXPECT_EQ(chosen(), "t2");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::upArrow()));
    EXPECT_EQ(chosen(), "t1");
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::downArrow(), ui::EventModifiers::none, ui::KeyPhase::repeat));
    EXPECT_EQ(chosen(), "t2") << "a held key repeats";
    ASSERT_TRUE(host.submit(ui::byId("main-search")));
    EXPECT_EQ(asksOpened, std::vector<std::string>{"t2"}) << "the chosen hit";

    type({task("t1", "Ship the billing page"), task("t2", "Ship the docs")});
    bar.chosen.set(std::nullopt);
    host.submit(ui::byId("main-search"));
    EXPECT_EQ(asksOpened.back(), "t1") << "none chosen: the first";

    // Nothing that opens: Return does nothing and the text stays.
    asksOpened.clear();
    type({});
    host.submit(ui::byId("main-search"));
    EXPECT_TRUE(asksOpened.empty());
    EXPECT_EQ(capture.draft.get().text, "ship");

    bar.search.loading.set(true);
    EXPECT_TRUE(laid().find(ui::byId("main-search-busy")));
    bar.search.loading.set(false);
    EXPECT_FALSE(laid().find(ui::byId("main-search-busy")));
}

TEST_F(MainWindowViewTest, TheUpdateStripOnlyWhileTheUpdateHasALine) {
    using P = mv::VondUpdateMachine::Phase;
    auto& updater = mv::VondUpdater::shared();
    struct Case {
        P phase;
        std::optional<std::string> line;
    } cases[] = {
        {P::idle(), std::nullopt},
        {P::checking(), std::nullopt},
        {P::manual("1.5", std::nullopt), std::nullopt},
        {P::downloading("1.5", std::nullopt), "Downloading 1.5…"},
        {P::downloading(std::nullopt, std::nullopt), "Downloading the update…"},
        {P::preparing("1.5"), "Preparing 1.5…"},
        {P::installing("1.5"), "Restarting…"},
        {P::ready("1.5"), "Restart to Update to 1.5"},
    };
    for (auto& c : cases) {
        updater.machine.set(mv::VondUpdateMachine::with(c.phase));
        EXPECT_EQ(updater.machine.get().sidebarLine(), c.line) << c.line.value_or("-");
        auto& h = laid();
        auto strip = h.find(ui::byId("main-update-strip"));
        EXPECT_EQ(bool(strip), bool(c.line)) << (c.line ? *c.line : "no line");
        if (strip && c.line) EXPECT_TRUE(strip.find(ui::byText(*c.line))) << *c.line;
    }
    // The strip takes the window's foot, under the page.
    auto strip = laid().find(ui::byId("main-update-strip")).frame();
    EXPECT_EQ(strip.y + strip.height, 680);
    EXPECT_EQ(strip.width, 900);
    EXPECT_GT(strip.y, 480);
    host.tap(ui::byId("update-restart"));
    EXPECT_EQ(updater.machine.get().trigger, mv::VondUpdateTrigger::click);
}
