#include <gtest/gtest.h>

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sessions/VondCommandView.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sessions/VondNewTaskModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using Field = VondCommandModel::Field;
using Mode = VondCommandModel::Mode;

FrontierSession commandViewSession(std::string id, std::string title, double lastActive, std::string cwd = "") {
    FrontierSession s;
    s.id = std::move(id);
    s.agent = "codex";
    s.state = "running";
    s.title = std::move(title);
    s.lastActiveMs = lastActive;
    s.surface = "desktop";
    s.nativeId = "n-" + s.id;
    s.currentStep = "reading the diff";
    if (!cwd.empty()) s.cwd = cwd;
    return s;
}

struct VondCommandViewTest : ::testing::Test {
    testkit::PeerWorld peers;
    platform::loop::ManualClock clock;
    UILanguage::Override en{false};
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    std::unique_ptr<ui::Host> host;

    VondCommandViewTest() {
        platform::base::makeDirs(peers.runDir());
        bar.close = [](bool) {};
        VondMacRoster::shared().devices.set({});
    }
    ~VondCommandViewTest() override {
        MacConfigModel::shared().agentUse.set(true);
        VondMacRoster::shared().devices.set({});
        VondNavigation::reset();
    }
    void list(std::vector<FrontierSession> s) {
        sessions.snapshot.set(FrontierSnapshot{clock.now() * 1000, std::move(s)});
        sessions.now.set(clock.now());
    }
    ui::Host& show(double width = 340) {
        host = std::make_unique<ui::Host>(ui::view(VondCommandView{
            &bar, [] { return ui::Text("idle content").accessibilityIdentifier("idle-content"); }}));
        host->layout({width, 0});
        return *host;
    }
    void type(const std::string& text) {
        bar.setText(text);
        if (host) host->update();
    }
    // Opens a picker menu with a click, as a person does: the items' texts, the list left open.
    std::vector<std::string> openMenu(const std::string& id) {
        if (!host->tap(ui::byId(id))) return {};
        auto layers = host->presentations();
        if (layers.empty()) return {};
        std::vector<std::string> out;
        for (auto& item : layers.back().findAll(ui::byId(id + "-item"))) out.push_back(item.text());
        return out;
    }
    // Chooses the open menu's item with that text.
    bool chooseItem(const std::string& id, const std::string& title) {
        auto layers = host->presentations();
        if (layers.empty()) return false;
        for (auto& item : layers.back().findAll(ui::byId(id + "-item")))
            if (item.text() == title) return item.tap();
        return false;
    }
    std::string icon() { return host->find(ui::byId("command-icon")).dump(); }
    std::string placeholder() { return host->find(ui::byId("command-line")).label(); }
    std::vector<std::string> footer() {
        auto f = host->find(ui::byId("command-footer"));
        if (!f) return {};
        std::vector<std::string> out;
        for (auto& t : f.findAll(ui::byKind("Text")))
            if (!t.isHidden()) out.push_back(t.text());
        return out;
    }
    bool footerHas(const std::string& text) {
        auto all = footer();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

TEST_F(VondCommandViewTest, TheBarsStateChoosesTopAreaIconPlaceholderAndFooter) {
    list({commandViewSession("codex:a", "Fix the login redirect", 10)});
    auto& h = show();
    // Idle: the float's own content, no footer and no Command-Return.
    EXPECT_TRUE(h.find(ui::byId("idle-content")));
    EXPECT_NE(icon().find("magnifyingglass"), std::string::npos);
    EXPECT_EQ(placeholder(), "What needs doing…");
    EXPECT_FALSE(h.find(ui::byId("command-footer")));
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));

    type("   ");
    EXPECT_TRUE(h.find(ui::byId("idle-content"))) << "blank text shows no hits";
    EXPECT_FALSE(h.find(ui::byId("command-footer")));

    type("login");
    EXPECT_FALSE(h.find(ui::byId("idle-content")));
    EXPECT_TRUE(h.find(ui::byId("search-list"))) << "the first character brings the hits";
    EXPECT_TRUE(h.find(ui::byId("search-hit-codex:a")));
    EXPECT_TRUE(footerHas("Save"));
    EXPECT_TRUE(footerHas("Hand to an agent"));

    bar.waitTarget.set(std::string("codex:a"));
    h.update();
    EXPECT_TRUE(h.find(ui::byId("wait-picker")));
    EXPECT_NE(icon().find("hourglass"), std::string::npos);
    EXPECT_EQ(placeholder(), "Say when it stops…");
    EXPECT_EQ(footer(), (std::vector<std::string>{"⇥", "Choose session", "↩", "Say it when it stops"}));

    bar.waitTarget.set(std::nullopt);
    bar.hand();
    h.update();
    EXPECT_TRUE(h.find(ui::byId("new-task-pickers")));
    EXPECT_NE(icon().find("arrow.up.circle"), std::string::npos);
    EXPECT_EQ(placeholder(), "What needs doing…");
    EXPECT_EQ(footer(), (std::vector<std::string>{"⇥", "Agent · Folder · Mac", "⌘↩", "Send"}));

    bar.mode.set(Mode::note);
    capture.draft.modify([](VondCaptureModel::Draft& d) { d.started = true; });
    h.update();
    EXPECT_TRUE(h.find(ui::byId("idle-content"))) << "an attempt under way keeps the idle content";
    EXPECT_FALSE(h.find(ui::byId("command-line")).isEnabled());
    EXPECT_TRUE(footer().empty());
}

// Typing keeps the key hints as they were; in every state of the bar they are those a fresh bar shows.
TEST_F(VondCommandViewTest, TypingKeepsTheFooterAndEachStateShowsAFreshBarsFooter) {
    list({commandViewSession("codex:a", "Fix the login redirect", 10)});
    auto& h = show();
    auto same = [&](const std::string& step) {
        ui::Host fresh(ui::view(VondCommandView{
            &bar, [] { return ui::Text("idle content").accessibilityIdentifier("idle-content"); }}));
        fresh.layout({340, 0});
        h.layout({340, 0});
        auto mine = h.find(ui::byId("command-footer")), theirs = fresh.find(ui::byId("command-footer"));
        ASSERT_EQ(bool(mine), bool(theirs)) << step;
        if (mine) EXPECT_EQ(mine.dump(), theirs.dump()) << step;
    };
    type("l");
    same("the first letter");
    auto* footer = h.find(ui::byId("command-footer")).element();
    ASSERT_TRUE(footer);
    type("lo");
    EXPECT_EQ(h.find(ui::byId("command-footer")).element(), footer) << "a further letter keeps the hints";
    same("a further letter");
    bar.chosen.set(0);
    h.update();
    same("a hit chosen");
    bar.waitTarget.set(std::string("codex:a"));
    h.update();
    same("waiting");
    bar.waitTarget.set(std::nullopt);
    bar.hand();
    h.update();
    same("a new task");
    bar.mode.set(Mode::note);
    h.update();
    same("a note again");
    type("");
    same("empty");
}

// A person types, deletes and arrows in the float's line through the window's keys: after each key the hits
// are the ones a fresh float draws for the bar as it is now (rows that move, leave and come back, two rows of
// one id, the chosen one), and Return opens the row shown chosen.
TEST_F(VondCommandViewTest, EachKeyInTheLineShowsTheHitsAFreshFloatShows) {
    auto session = [](std::string id, std::string title, std::string step, double lastActive) {
        auto s = commandViewSession(std::move(id), std::move(title), lastActive);
        s.currentStep = std::move(step);
        return s;
    };
    list({session("codex:a", "red apple", "peeling", 10), session("codex:b", "blue berry", "picking", 8),
          session("codex:c", "red berry", "washing", 6), session("codex:t", "red twin", "one", 4),
          session("codex:t", "twin again", "two", 2)});
    std::vector<std::string> opened;
    bar.openAsk = [&](const std::string& id) { opened.push_back(id); };
    auto& h = show();
    ASSERT_TRUE(h.focus(ui::byId("command-line")));
    auto key = [&](const std::string& k) {
        if (k == "⌫") return h.keyInput(ui::KeyEquivalent::deleteKey(), ui::EventModifiers::none, "");
        if (k == "↓") return h.keyInput(ui::KeyEquivalent::downArrow(), ui::EventModifiers::none, "");
        if (k == "↑") return h.keyInput(ui::KeyEquivalent::upArrow(), ui::EventModifiers::none, "");
        if (k == "↩") return h.keyInput(ui::KeyEquivalent::returnKey(), ui::EventModifiers::none, "\r");
        return h.keyInput(ui::KeyEquivalent::character(k[0]), ui::EventModifiers::none, k);
    };
    auto same = [&](const std::string& step) {
        ui::Host fresh(ui::view(VondCommandView{
            &bar, [] { return ui::Text("idle content").accessibilityIdentifier("idle-content"); }}));
        fresh.layout({340, 0});
        h.layout({340, 0});
        auto mine = h.find(ui::byId("search-list")), theirs = fresh.find(ui::byId("search-list"));
        ASSERT_EQ(bool(mine), bool(theirs)) << step;
        if (mine) EXPECT_EQ(mine.dump(), theirs.dump()) << step;
        EXPECT_EQ(h.texts(), fresh.texts()) << step;
    };
    std::string typed;
    for (const char* k : {"r", "e", "d", "↓", "↓", "⌫", "↓", "⌫", "⌫", "⌫", "t", "↓", "↓", "w", "↓", "↑", "⌫", "⌫", "r"}) {
        EXPECT_TRUE(key(k)) << k;
        typed += std::string(" ") + k;
        same(typed);
    }
    EXPECT_EQ(bar.capture.draft.get().text, "r");

    // Hits from afar, one task twice over: the row shown chosen is the one Return opens.
    VondSearch::Hit first, second, again;
    first.id = again.id = "ask:t1";
    second.id = "ask:t2";
    first.kind = second.kind = again.kind = "ask";
    first.askID = again.askID = std::string("t1");
    second.askID = std::string("t2");
    first.title = again.title = "Ship the page";
    second.title = "Fix the bill";
    first.quote = "ship it";
    again.quote = "the page";
    second.quote = "the bill";
    bar.search.hits.set({first, second, again});
    same("hits from afar");
    for (const char* k : {"↓", "↓", "↓"}) {
        EXPECT_TRUE(key(k)) << k;
        same(std::string("afar ") + k);
    }
    EXPECT_TRUE(h.findAll(ui::byId("search-hit-ask:t1")).back().hasTrait(ui::AccessibilityTrait::isSelected));
    bar.search.hits.set({first, again, second});
    same("reordered from afar");
    for (auto& row : h.findAll(ui::byId("search-hit-ask:t1"))) EXPECT_FALSE(row.hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_TRUE(h.find(ui::byId("search-hit-ask:t2")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_TRUE(key("↩"));
    EXPECT_EQ(opened, std::vector<std::string>{"t2"});
}

TEST_F(VondCommandViewTest, TheLinesKeysReachTheBarOnlyWhereTheyMeanSomething) {
    auto& h = show();
    h.focus(ui::byId("command-line"));
    // No hits, no session to wait for: the arrows and Tab go on to the rest of the float.
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::downArrow()));
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_FALSE(footerHas("When it stops"));
    // Sessions whose host takes typed input but that cannot take a message now: a stopped one, then a running
    // one of a stale list. Tab still goes on, and the footer offers no wait.
    auto stopped = commandViewSession("codex:s", "Stopped one", 10);
    stopped.state = "stopped";
    list({stopped});
    type("a note");
    h.focus(ui::byId("command-line"));
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_FALSE(footerHas("When it stops"));
    sessions.snapshot.set(FrontierSnapshot{(clock.now() - 300) * 1000, {commandViewSession("codex:r", "Running one", 10)}});
    ASSERT_TRUE(sessions.stale());
    h.update();
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_FALSE(footerHas("When it stops"));
    EXPECT_EQ(bar.waitTarget.get(), std::nullopt);
    type("");

    list({commandViewSession("codex:a", "Fix the login redirect", 10), commandViewSession("codex:b", "Login page", 5)});
    type("login");
    h.focus(ui::byId("command-line"));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::downArrow()));
    EXPECT_EQ(bar.chosen.get(), 0);
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::downArrow(), ui::EventModifiers::none, ui::KeyPhase::repeat));
    EXPECT_EQ(bar.chosen.get(), 1) << "a held key repeats";
    EXPECT_TRUE(footerHas("Open")) << "Return opens the chosen hit";
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::upArrow()));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::upArrow()));
    EXPECT_EQ(bar.chosen.get(), std::nullopt);
    EXPECT_TRUE(footerHas("Save"));

    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_EQ(bar.waitTarget.get(), std::optional<std::string>("codex:a"));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::tab(), ui::EventModifiers::shift));
    EXPECT_EQ(bar.waitTarget.get(), std::nullopt);

    // While a receipt is shown the line is disabled and its keys do nothing.
    bar.receipt.set(std::string("Added to Inbox"));
    h.update();
    EXPECT_FALSE(h.find(ui::byId("command-line")).isEnabled());
    EXPECT_FALSE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_EQ(bar.waitTarget.get(), std::nullopt);
    bar.receipt.set(std::nullopt);

    // Return reaches submit even for blank text; Command-Return works while the bar is engaged.
    type("fix the flaky test");
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));
    EXPECT_EQ(bar.mode.get(), Mode::hand);
}

TEST_F(VondCommandViewTest, PickerBoxesTabAroundAndTheirArrowsStepTheirPicker) {
    list({commandViewSession("codex:a", "A", 20, "/work/alpha"), commandViewSession("codex:b", "B", 10, "/work/beta")});
    type("write the release notes");
    bar.hand();
    auto& h = show();
    EXPECT_EQ(bar.task.folder.get(), "/work/alpha") << "the folder of the most recently active session";
    h.focus(ui::byId("command-line"));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::rightArrow()));
    EXPECT_EQ(bar.task.agent.get(), "claude-code") << "Tab from the line reaches the agent box";
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::leftArrow(), ui::EventModifiers::none, ui::KeyPhase::repeat));
    EXPECT_EQ(bar.task.agent.get(), "codex");
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::downArrow()));
    EXPECT_EQ(bar.task.folder.get(), "/work/beta") << "the folder box steps the folders";
    // With one Mac the folder box is the last: Tab goes back to the line.
    EXPECT_FALSE(h.find(ui::byId("picker-mac")));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_EQ(h.focusedTextField().identifier(), "command-line");
    // Shift-Tab from the line goes to the folder box, Shift-Tab in the agent box to the line.
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab(), ui::EventModifiers::shift));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::upArrow()));
    EXPECT_EQ(bar.task.folder.get(), "/work/alpha");
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab(), ui::EventModifiers::shift));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab(), ui::EventModifiers::shift));
    EXPECT_EQ(h.focusedTextField().identifier(), "command-line");

    // Two Macs: the Mac box follows the folder box; its arrows are taken and change nothing.
    VondMacRoster::shared().devices.set({{"vond", "Studio", true}, {"vond", "Air", false}});
    h.update();
    ASSERT_TRUE(h.find(ui::byId("picker-mac")));
    h.focus(ui::byId("picker-folder"));
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    auto agent = bar.task.agent.get();
    auto folder = bar.task.folder.get();
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::rightArrow()));
    EXPECT_EQ(bar.task.agent.get(), agent);
    EXPECT_EQ(bar.task.folder.get(), folder);
    ASSERT_TRUE(h.pressKey(ui::KeyEquivalent::tab()));
    EXPECT_EQ(h.focusedTextField().identifier(), "command-line") << "Tab in the last box wraps to the line";

    // The Mac menu opens on a click and only shows which Mac this is: its items cannot be chosen.
    EXPECT_TRUE(h.find(ui::byId("new-task-mac-chevron")));
    ASSERT_EQ(openMenu("new-task-mac"), (std::vector<std::string>{"Studio (this Mac)", "Air"}));
    for (auto& item : h.presentations().back().findAll(ui::byId("new-task-mac-item"))) EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(chooseItem("new-task-mac", "Air") && h.presentations().empty());
}

TEST_F(VondCommandViewTest, TheAgentChipsAndTheFolderMenu) {
    list({commandViewSession("codex:a", "A", 30, "/work/one/app"), commandViewSession("codex:b", "B", 20, "/work/two/app"),
          commandViewSession("codex:c", "C", 10, "/work/one/app")});
    type("x");
    bar.hand();
    auto& h = show();
    auto chip = h.find(ui::byId("agent-chip-codex"));
    EXPECT_TRUE(chip.hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_EQ(chip.label(), "Codex");
    h.tap(ui::byId("agent-chip-cursor"));
    EXPECT_EQ(bar.task.agent.get(), "cursor");
    EXPECT_TRUE(h.find(ui::byId("agent-chip-cursor")).hasTrait(ui::AccessibilityTrait::isSelected));

    // Two folders with the same last component: the label is short, the tooltip and the items whole.
    auto menu = h.find(ui::byId("folder-menu"));
    EXPECT_EQ(menu.text(), "app");
    EXPECT_EQ(menu.value(), "app");
    EXPECT_EQ(menu.label(), "Folder");
    EXPECT_EQ(menu.prop("help"), std::optional<std::string>("/work/one/app"));
    EXPECT_TRUE(h.find(ui::byId("folder-menu-chevron"))) << "the label says it opens";
    EXPECT_TRUE(h.presentations().empty());
    ASSERT_EQ(openMenu("folder-menu"), (std::vector<std::string>{"/work/one/app", "/work/two/app"}))
        << "a click opens one entry per folder";
    auto items = h.presentations().back().findAll(ui::byId("folder-menu-item"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].hasTrait(ui::AccessibilityTrait::isSelected)) << "the chosen folder is checked";
    EXPECT_TRUE(items[0].find(ui::byPredicate([](const ui::Found& f) { return f.prop("systemName") == std::optional<std::string>("checkmark"); })))
        << items[0].dump();
    EXPECT_FALSE(items[1].hasTrait(ui::AccessibilityTrait::isSelected));
    ASSERT_TRUE(chooseItem("folder-menu", "/work/two/app"));
    EXPECT_EQ(bar.task.folder.get(), "/work/two/app");
    EXPECT_TRUE(h.presentations().empty()) << "choosing closes the list";
    EXPECT_EQ(h.find(ui::byId("folder-menu")).text(), "app");
    EXPECT_EQ(h.find(ui::byId("folder-menu")).prop("help"), std::optional<std::string>("/work/two/app"));

    // A request in flight: neither the chips nor the boxes' keys change the task.
    bar.task.taskID.set(std::string("t-1"));
    h.update();
    h.tap(ui::byId("agent-chip-claude-code"));
    EXPECT_EQ(bar.task.agent.get(), "cursor");
    h.focus(ui::byId("picker-agent"));
    h.pressKey(ui::KeyEquivalent::rightArrow());
    EXPECT_EQ(bar.task.agent.get(), "cursor");
}

TEST_F(VondCommandViewTest, WithoutFoldersTheMenuIsShutAndTheNoteSaysWhy) {
    type("x");
    bar.task.folder.set("/old/place");
    bar.hand();
    auto& h = show();
    auto menu = h.find(ui::byId("folder-menu"));
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_EQ(menu.text(), "place") << "a folder still set from before";
    EXPECT_TRUE(openMenu("folder-menu").empty());
    EXPECT_TRUE(h.presentations().empty()) << "a click opens nothing";
    EXPECT_EQ(h.find(ui::byId("command-no-folder")).text(), "Open a project in its host first. Its folder will appear here.");
    bar.task.folder.set("");
    h.update();
    EXPECT_EQ(h.find(ui::byId("folder-menu")).text(), "Choose folder…");
    h.focus(ui::byId("picker-folder"));
    EXPECT_TRUE(h.pressKey(ui::KeyEquivalent::rightArrow()));
    EXPECT_EQ(bar.task.folder.get(), "");
}

TEST_F(VondCommandViewTest, TheWaitPickerListsWhatCanTakeAMessage) {
    auto ended = commandViewSession("codex:c", "Ended one", 5);
    ended.state = "ended";
    list({commandViewSession("codex:a", "Fix the login redirect", 10), commandViewSession("codex:b", "Billing", 8), ended});
    type("tell it to rebase");
    bar.cycleWait(1);
    auto& h = show();
    EXPECT_TRUE(h.find(ui::byId("wait-row-codex:a")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_FALSE(h.find(ui::byId("wait-row-codex:c"))) << "an ended session takes no message";
    EXPECT_EQ(h.find(ui::byId("wait-row-codex:b")).texts(), (std::vector<std::string>{"Billing", "reading the diff"}));
    h.tap(ui::byId("wait-row-codex:b"));
    EXPECT_EQ(bar.waitTarget.get(), std::optional<std::string>("codex:b"));
    EXPECT_FALSE(h.find(ui::byId("wait-agent-use-off")));

    std::optional<SetupPage> opened;
    VondNavigation::settings = [&](SetupPage p) { opened = p; };
    MacConfigModel::shared().agentUse.set(false);
    h.update();
    EXPECT_TRUE(h.find(ui::byId("wait-row-codex:a"))) << "the rows stay with Agent Use off";
    EXPECT_NE(h.find(ui::byId("wait-agent-use-off")).text().find("Agent Use is off"), std::string::npos);
    h.tap(ui::byId("wait-open-settings"));
    EXPECT_EQ(opened, SetupPage::privacy);

    // The target's session stops running: no row is chosen, the line still says waiting.
    list({commandViewSession("codex:a", "Fix the login redirect", 10)});
    h.update();
    EXPECT_FALSE(h.find(ui::byId("wait-row-codex:b")));
    EXPECT_FALSE(h.find(ui::byId("wait-row-codex:a")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_EQ(placeholder(), "Say when it stops…");
}

TEST_F(VondCommandViewTest, NotesShowWhatBecameOfTheTextInItsMode) {
    auto& h = show();
    EXPECT_FALSE(h.find(ui::byId("command-notes")));
    bar.receipt.set(std::string("Added to Inbox"));
    capture.error.set(std::string("Enter at most 8,000 characters."));
    h.update();
    auto notes = h.find(ui::byId("command-notes"));
    ASSERT_TRUE(notes);
    EXPECT_LT(h.find(ui::byId("command-receipt")).frame().y, h.find(ui::byId("command-error")).frame().y) << "receipt first";
    EXPECT_FALSE(h.find(ui::byId("error-retry"))) << "a capture error has no retry";
    bar.receipt.set(std::nullopt);

    // In hand mode the capture's error gives way to the new task's refusal, with its retry.
    list({commandViewSession("codex:a", "A", 20, "/no/such/folder")});
    type("start the migration");
    bar.hand();
    bar.task.status.set(std::string("This folder is unavailable. Choose it again."));
    h.update();
    EXPECT_EQ(h.find(ui::byId("command-error")).texts().front(), "This folder is unavailable. Choose it again.");
    ASSERT_TRUE(h.tap(ui::byId("error-retry")));
    EXPECT_EQ(bar.task.taskID.get(), std::nullopt);
    EXPECT_EQ(bar.task.text.get(), "start the migration") << "the retry sent the text again";
    // Back in note mode the capture's error returns.
    bar.cancel();
    h.update();
    EXPECT_EQ(h.find(ui::byId("command-error")).texts().front(), "Enter at most 8,000 characters.");
    // A request in flight shows no error line.
    bar.hand();
    bar.task.taskID.set(std::string("t-1"));
    h.update();
    EXPECT_FALSE(h.find(ui::byId("command-error")));
}

VondCaptureModel::Draft commandViewAttempt(std::optional<std::string> outcome, bool subtask = false, bool idea = false) {
    VondCaptureModel::Draft d;
    d.text = "Buy oat milk";
    d.kind = "today";
    d.started = true;
    d.outcome = std::move(outcome);
    if (subtask) d.subtaskID = "st-1";
    if (idea) d.ideaID = "id-1";
    return d;
}

TEST_F(VondCommandViewTest, AnAttemptThatMayBeSavedAsksBeforeItIsSetAside) {
    struct Case {
        const char* name;
        VondCaptureModel::Draft attempt;
        bool possiblySaved;
    };
    const Case cases[] = {
        {"no outcome", commandViewAttempt(std::nullopt), true},
        {"unknown", commandViewAttempt(std::string("unknown")), true},
        {"confirmed", commandViewAttempt(std::string("confirmed")), true},
        {"rejected with a subtask", commandViewAttempt(std::string("rejected"), true), true},
        {"rejected with an idea", commandViewAttempt(std::string("rejected"), false, true), true},
        {"rejected, nothing made", commandViewAttempt(std::string("rejected")), false},
    };
    for (auto& c : cases) {
        for (const char* action : {"attempt-edit", "attempt-abandon"}) {
            SCOPED_TRACE(std::string(c.name) + " " + action);
            capture.parked.set({});
            capture.draft.set(c.attempt);
            auto& h = show();
            ASSERT_TRUE(h.find(ui::byId("attempt-block")));
            EXPECT_EQ(bool(h.find(ui::byId("attempt-possibly-saved"))), c.possiblySaved);
            EXPECT_EQ(h.find(ui::byId("attempt-retry")).isEnabled(), c.attempt.outcome != "rejected")
                << "a rejected attempt cannot be retried";
            EXPECT_FALSE(h.find(ui::byId("search-list"))) << "no hits while an attempt is under way";
            ASSERT_TRUE(h.tap(ui::byId(action)));
            h.update();
            bool edit = std::string(action) == "attempt-edit";
            if (c.possiblySaved) {
                ASSERT_EQ(h.presentations().size(), 1u) << "asks first";
                EXPECT_TRUE(h.presentations()[0].find(ui::byText("The original save may have completed")));
                EXPECT_TRUE(h.presentations()[0].find(
                    ui::byText("The original operation stays in Captures to check. This does not undo anything already saved.")));
                EXPECT_TRUE(capture.parked.get().empty()) << "nothing set aside before the word";
                EXPECT_TRUE(capture.draft.get().started);
                ASSERT_TRUE(h.presentations()[0].find(ui::byText(edit ? "Edit as new capture" : "Set aside this attempt")).tap());
                h.update();
                EXPECT_TRUE(h.presentations().empty());
            } else {
                EXPECT_TRUE(h.presentations().empty()) << "nothing may be on the board: at once";
            }
            ASSERT_EQ(capture.parked.get().size(), 1u) << "the attempt is kept to check";
            EXPECT_EQ(capture.parked.get()[0].operation, c.attempt.operation);
            EXPECT_FALSE(capture.draft.get().started);
            EXPECT_EQ(capture.draft.get().text, edit ? "Buy oat milk" : "") << "edit keeps the text under new ids";
            EXPECT_NE(capture.draft.get().operation, c.attempt.operation);
            EXPECT_EQ(h.focusedTextField().identifier(), "command-line");
        }
    }
}

TEST_F(VondCommandViewTest, DismissingTheRecoveryDialogLeavesTheAttempt) {
    auto attempt = commandViewAttempt(std::string("unknown"));
    capture.draft.set(attempt);
    auto& h = show();
    ASSERT_TRUE(h.tap(ui::byId("attempt-abandon")));
    h.update();
    ASSERT_EQ(h.presentations().size(), 1u);
    ASSERT_TRUE(h.dismiss());
    h.update();
    EXPECT_TRUE(h.presentations().empty());
    EXPECT_EQ(capture.draft.get(), attempt);
    EXPECT_TRUE(capture.parked.get().empty());
    // While a save runs nothing of the block can start.
    capture.saving.set(true);
    h.update();
    for (const char* id : {"attempt-retry", "attempt-check", "attempt-edit", "attempt-abandon"})
        EXPECT_FALSE(h.find(ui::byId(id)).isEnabled()) << id;
    capture.saving.set(false);
    // In Chinese.
    UILanguage::Override zh(true);
    host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
    host->layout({340, 0});
    EXPECT_EQ(h.find(ui::byId("attempt-possibly-saved")).text(),
              "可能已经保存。重试会核对原来的操作；修改为新快记可能重复保存。");
    ASSERT_TRUE(h.tap(ui::byId("attempt-edit")));
    h.update();
    ASSERT_EQ(h.presentations().size(), 1u);
    EXPECT_TRUE(h.presentations()[0].find(ui::byText("原来的保存可能已完成")));
    EXPECT_TRUE(h.presentations()[0].find(ui::byText("修改为新快记")));
}

TEST_F(VondCommandViewTest, CapturesToCheckListsTheParkedAttemptsAndResumesOne) {
    VondCaptureModel::Draft longOne = commandViewAttempt(std::string("unknown"));
    longOne.text = std::string(70, 'a');
    VondCaptureModel::Draft empty = commandViewAttempt(std::string("unknown"));
    empty.text = "";
    capture.parked.set({longOne, empty});
    auto& h = show();
    auto menu = h.find(ui::byId("captures-to-check"));
    ASSERT_TRUE(menu) << "shown with nothing typed";
    EXPECT_EQ(menu.text(), "Captures to check (2)");
    EXPECT_TRUE(h.find(ui::byId("captures-to-check-chevron")));
    type("half a thought");
    EXPECT_EQ(openMenu("captures-to-check"), (std::vector<std::string>{std::string(60, 'a'), ""}))
        << "a click opens them, cut to 60 characters with nothing added; an empty text keeps its item";
    ASSERT_TRUE(chooseItem("captures-to-check", std::string(60, 'a')));
    h.update();
    EXPECT_TRUE(h.presentations().empty());
    EXPECT_EQ(capture.draft.get().operation, longOne.operation) << "the attempt is the draft again";
    ASSERT_EQ(capture.parked.get().size(), 2u);
    EXPECT_EQ(capture.parked.get()[1].text, "half a thought") << "the typed draft is parked in its place";
    EXPECT_EQ(h.find(ui::byId("captures-to-check")).text(), "Captures to check (2)");
    capture.saving.set(true);
    h.update();
    EXPECT_FALSE(h.find(ui::byId("captures-to-check")).isEnabled()) << "no resume during a save";
    capture.saving.set(false);
    // Not in hand mode; back in note mode it returns.
    capture.draft.set(VondCaptureModel::Draft{});
    list({commandViewSession("codex:a", "A", 20, "/work/alpha")});
    type("start it");
    bar.hand();
    h.update();
    EXPECT_FALSE(h.find(ui::byId("captures-to-check")));
    bar.cancel();
    h.update();
    EXPECT_TRUE(h.find(ui::byId("captures-to-check")));
    UILanguage::Override zh(true);
    host->environment(ui::env::language, std::optional<ui::Language>(ui::Language::zh));
    host->layout({340, 0});
    EXPECT_EQ(h.find(ui::byId("captures-to-check")).text(), "待核对快记（2）");
}

TEST_F(VondCommandViewTest, TheLineTakesFocusWhenAskedAndWhenTheBarReturnsToNote) {
    list({commandViewSession("codex:a", "A", 20, "/work/alpha")});
    auto& h = show();
    EXPECT_FALSE(h.focusedTextField());
    bar.focusRequest.set(bar.focusRequest.get() + 1);
    h.update();
    EXPECT_EQ(h.focusedTextField().identifier(), "command-line");
    type("x");
    bar.hand();
    h.update();
    h.focus(ui::byId("picker-agent"));
    EXPECT_NE(h.focusedTextField().identifier(), "command-line");
    bar.cancel();
    h.update();
    EXPECT_EQ(h.focusedTextField().identifier(), "command-line");
}

TEST_F(VondCommandViewTest, TheNewTasksResultIsReadEverySecondWhileTheBarIsOnScreen) {
    std::string folder = peers.path("project");
    platform::base::makeDirs(folder);
    list({commandViewSession("codex:a", "A", 20, folder)});
    auto& h = show();
    type("write the docs");
    bar.hand();
    bar.task.text.set("write the docs");
    bar.task.send();
    auto id = bar.task.taskID.get();
    ASSERT_TRUE(id);
    auto result = VondNewTaskModel::inboxDir() + "/" + *id + ".result.json";
    platform::base::writeAtomic(result, R"({"outcome":{"status":"done","session":{"agent":"codex","id":"t9"}}})");
    // Hidden, the tree stays but reads nothing.
    host->environment(ui::env::windowOnScreen, false);
    h.update();
    clock.advance(3);
    EXPECT_EQ(bar.task.status.get(), std::optional<std::string>("Sending"));
    host->environment(ui::env::windowOnScreen, true);
    h.update();
    clock.advance(1);
    EXPECT_EQ(bar.task.status.get(), std::optional<std::string>("Session created"));
    EXPECT_EQ(bar.task.sessionKey.get(), std::optional<std::string>("codex:t9"));
}

TEST_F(VondCommandViewTest, TheNarrowFooterDropsTheChoiceThenTheWord) {
    list({commandViewSession("codex:a", "Fix the login redirect", 10)});
    type("login");
    // The widest form that fits: all four hints, then without the choice, then Tab without its word.
    show(560);
    EXPECT_TRUE(footerHas("Choose"));
    EXPECT_TRUE(footerHas("When it stops"));
    double widths[] = {520, 500, 480, 460, 440, 420, 400, 380, 360, 340, 320, 300, 280, 260, 240};
    bool sawMiddle = false, sawNarrowest = false;
    for (double width : widths) {
        auto& h = show(width);
        bool choose = footerHas("Choose"), word = footerHas("When it stops");
        EXPECT_TRUE(word || !choose) << "the choice goes first, at " << width;
        if (!choose && word) sawMiddle = true;
        if (!word) {
            sawNarrowest = true;
            EXPECT_TRUE(h.find(ui::byLabel("When it stops"))) << "the bare keycap keeps its meaning for the reader";
        }
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_TRUE(sawNarrowest);
}

}  // namespace
}  // namespace mv
