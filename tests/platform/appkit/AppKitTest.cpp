#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/Context.hpp"
#include "platform/ui/View.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
using ak::ModifierFlags;

namespace {
struct Target : ak::Responder {
    int calls = 0;
    bool allow = true;
    Target() { setAction("doIt", [this](const void*) { ++calls; }); }
    bool validateMenuItem(ak::MenuItem&) override { return allow; }
};
}  // namespace

TEST(AppKitMenu, OpenMenuTracksAndChoiceRunsAfterClosing) {
    t::Stage stage;
    Target target;
    auto menu = std::make_shared<ak::Menu>("Status");
    menu->addItem("Do it", "doIt").target = &target;
    auto item = ak::StatusBar::system().statusItem(ak::StatusItem::variableLength);
    item->menu = menu;
    platform::loop::Mode during = platform::loop::Mode::defaultMode;
    int callsWhileOpen = -1;
    t::whenMenuOpens([&](ak::Menu& m) {
        during = platform::loop::RunLoop::main().currentMode();
        EXPECT_EQ(ak::Application::shared().openMenu(), &m);
        EXPECT_TRUE(t::choose(m, "Do it"));
        callsWhileOpen = target.calls;
    });
    t::clickStatusItem(*item);
    EXPECT_EQ(during, platform::loop::Mode::eventTracking);
    EXPECT_EQ(callsWhileOpen, 0);
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(platform::loop::RunLoop::main().currentMode(), platform::loop::Mode::defaultMode);
    EXPECT_EQ(ak::Application::shared().openMenu(), nullptr);
}

TEST(AppKitMenu, KeyEquivalentsNeedTheirExactModifiersAndAnEnabledItem) {
    t::Stage stage;
    auto& app = ak::Application::shared();
    Target target;
    auto main = std::make_shared<ak::Menu>("Main");
    auto sub = std::make_shared<ak::Menu>("App");
    auto& hide = sub->addItem("Hide", "doIt", "h");
    hide.target = &target;
    auto top = std::make_shared<ak::MenuItem>("App", "");
    top->setSubmenu(sub);
    main->addItem(top);
    app.setMainMenu(main);

    t::pressKey("h", ModifierFlags::command);
    EXPECT_EQ(target.calls, 0) << "an inactive application's menu bar does not take keys";
    app.activate();
    t::pressKey("h", ModifierFlags::command | ModifierFlags::option);
    EXPECT_EQ(target.calls, 0);
    t::pressKey("h", ModifierFlags::command);
    EXPECT_EQ(target.calls, 1);
    target.allow = false;
    t::pressKey("h", ModifierFlags::command);
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(hide.keyEquivalentDisplay(), "⌘H");
}

TEST(AppKitMenu, NilTargetTravelsTheChainToTheApplication) {
    t::Stage stage;
    auto& app = ak::Application::shared();
    ak::Menu menu;
    auto& quit = menu.addItem("Quit", "terminate:", "q");
    auto& unknown = menu.addItem("Nobody", "noSuchAction:");
    menu.update();
    EXPECT_TRUE(quit.enabled);
    EXPECT_FALSE(unknown.enabled);
    EXPECT_EQ(menu.resolvedTarget(quit), &app);
    EXPECT_TRUE(menu.performActionForItem(quit));
    EXPECT_TRUE(app.hasTerminated());
}

TEST(AppKitWindow, NonactivatingPanelTakesKeyWithoutActivating) {
    t::Stage stage;
    auto& app = ak::Application::shared();
    ak::Panel panel({100, 100, 200, 100}, ak::styleMask::titled | ak::styleMask::nonactivatingPanel);
    ak::Window titled({400, 100, 200, 100}, ak::styleMask::titled);
    int becameKey = 0;
    auto obs = platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::windowDidBecomeKey, [&](const auto&) { ++becameKey; });
    t::addApplication("com.example.editor", "Editor", 4242);
    t::activateApplication("com.example.editor");
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_FALSE(app.isActive());
    titled.makeKeyAndOrderFront();   // an inactive application's ordinary window waits for activation
    EXPECT_FALSE(titled.isKeyWindow());
    app.activate();
    EXPECT_TRUE(titled.isKeyWindow());
    EXPECT_EQ(becameKey, 2);
    titled.orderOut();
    EXPECT_FALSE(titled.isKeyWindow());
}

TEST(AppKitWindow, FirstClickIntoAnInactivePanelActsOnlyWithFirstMouse) {
    for (bool firstMouse : {false, true}) {
        t::Stage stage;
        t::addApplication("com.example.editor", "Editor", 4242);
        t::activateApplication("com.example.editor");
        int taps = 0;
        auto content = platform::ui::Rectangle().frame(platform::ui::Frame().width(100).height(60)).onTapGesture([&] { ++taps; });
        ak::Panel panel({100, 100, 100, 60}, ak::styleMask::nonactivatingPanel);
        std::shared_ptr<ak::HostingView> host = firstMouse ? std::make_shared<ak::FirstMouseHostingView>(content)
                                                           : std::make_shared<ak::HostingView>(content);
        panel.setContentView(host);
        panel.orderFrontRegardless();
        t::click({150, 130});
        EXPECT_EQ(taps, firstMouse ? 1 : 0) << firstMouse;
        EXPECT_FALSE(ak::Application::shared().isActive());
    }
}

TEST(AppKitWindow, AClickBesideAPresentedSheetDoesNotReachTheViewUnderIt) {
    t::Stage stage;
    int under = 0;
    bool shown = false;
    namespace pui = platform::ui;
    pui::Binding<bool> b([&] { return shown; }, [&](bool v) { shown = v; });
    auto content = pui::Rectangle()
                       .frame(pui::Frame().width(300).height(200))
                       .onTapGesture([&] { ++under; })
                       .sheet(b, [] { return pui::Text("Pairing").padding(20); });
    ak::Window window({100, 100, 300, 200}, ak::styleMask::titled);
    auto hosting = std::make_shared<ak::HostingView>(content);
    window.setContentView(hosting);
    ak::Application::shared().activate();
    window.makeKeyAndOrderFront();
    const ak::Rect area = window.contentRectForFrame(window.frame());
    t::click({area.x + 5, area.y + 5});
    EXPECT_EQ(under, 1);
    shown = true;
    hosting->setRootView(content);
    ASSERT_EQ(hosting->host().presentations().size(), 1u);
    t::click({area.x + 5, area.y + 5});                              // beside the sheet
    t::click({area.x + area.width / 2, area.y + area.height / 2});   // on the sheet's text
    EXPECT_EQ(under, 1);
}

TEST(AppKitWindow, AHostedTreeKnowsWhetherItsWindowIsOnAScreen) {
    t::Stage stage;
    ak::Panel panel({100, 100, 200, 100}, ak::styleMask::nonactivatingPanel | ak::styleMask::miniaturizable);
    auto hosting = std::make_shared<ak::HostingView>(platform::ui::Text("Allow"));
    panel.setContentView(hosting);
    auto onScreen = [&] { return hosting->host().environmentValue().get(platform::ui::env::windowOnScreen); };
    EXPECT_FALSE(onScreen());   // not shown yet
    panel.orderFrontRegardless();
    EXPECT_TRUE(onScreen());
    panel.orderOut();           // hidden, the tree kept
    EXPECT_FALSE(onScreen());
    panel.orderFrontRegardless();
    panel.setFrameOrigin({5000, 5000});
    EXPECT_FALSE(onScreen());   // off every screen
    panel.setFrameOrigin({100, 100});
    EXPECT_TRUE(onScreen());
    t::setScreens({ak::Screen::make({2000, 0, 800, 600})});   // its screen went away
    EXPECT_FALSE(onScreen());
    t::setScreens(ak::Screen::defaults());
    EXPECT_TRUE(onScreen());
    panel.miniaturize();
    EXPECT_FALSE(onScreen());
}

TEST(AppKitWindow, TheEditMenuReachesTheFieldAClickFocused) {
    t::Stage stage;
    namespace pui = platform::ui;
    std::string text = "draft";
    pui::Binding<std::string> b([&] { return text; }, [&](std::string v) { text = std::move(v); });
    ak::Window window({100, 100, 300, 100}, ak::styleMask::titled);
    window.setContentView(std::make_shared<ak::HostingView>(pui::TextField("Answer", b).frame(300, 100)));
    auto& app = ak::Application::shared();
    app.activate();
    window.makeKeyAndOrderFront();
    EXPECT_FALSE(app.sendAction("selectAll:", nullptr, nullptr));   // no field has the focus yet
    const ak::Rect area = window.contentRectForFrame(window.frame());
    t::click({area.x + 150, area.y + 50});
    EXPECT_EQ(window.firstResponder(), window.contentView());
    EXPECT_TRUE(app.sendAction("selectAll:", nullptr, nullptr));
    EXPECT_TRUE(app.sendAction("copy:", nullptr, nullptr));
    EXPECT_EQ(ak::Pasteboard::general().string().value_or(""), "draft");
    EXPECT_TRUE(app.sendAction("paste:", nullptr, nullptr));
    EXPECT_EQ(text, "draft");   // pasted over the selection
    EXPECT_TRUE(app.sendAction("paste:", nullptr, nullptr));
    EXPECT_EQ(text, "draftdraft");
    EXPECT_TRUE(app.sendAction("undo:", nullptr, nullptr));
    EXPECT_EQ(text, "draft");
}

TEST(AppKitWindow, ClicksPassThroughAWindowThatIgnoresTheMouse) {
    t::Stage stage;
    ak::Window below({0, 0, 300, 300}, ak::styleMask::titled);
    ak::Panel above({0, 0, 300, 300}, ak::styleMask::nonactivatingPanel);
    above.level = ak::windowLevel::status;
    below.orderFront();
    above.orderFrontRegardless();
    EXPECT_EQ(t::click({10, 10}), &above);
    above.setIgnoresMouseEvents(true);
    EXPECT_EQ(t::click({10, 10}), &below);
}

TEST(AppKitWindow, ChildMovesWithParentAndIsOrderedBelowIt) {
    t::Stage stage;
    ak::Panel parent({100, 100, 50, 50}, 0), child({200, 200, 30, 30}, 0);
    parent.level = child.level = ak::windowLevel::status;
    parent.orderFront();
    child.orderFront();
    parent.addChildWindow(&child, ak::OrderingMode::below);
    auto order = ak::Application::shared().orderedWindows();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], &parent);
    parent.setFrameOrigin({110, 90});
    EXPECT_EQ(child.frame(), (ak::Rect{210, 190, 30, 30}));
}

TEST(AppKitWindow, OrderOutHidesWithoutCloseNotification) {
    t::Stage stage;
    ak::Window w({0, 0, 100, 100}, ak::styleMask::titled | ak::styleMask::closable);
    int closes = 0;
    auto obs = platform::observe::NotificationCenter::defaultCenter().addObserver(ak::notifications::windowWillClose,
                                                                                  [&](const auto&) { ++closes; });
    w.orderFront();
    w.orderOut();
    EXPECT_EQ(closes, 0);
    w.orderFront();
    w.performClose();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(w.isVisible());
}

TEST(AppKitScreen, PointInRectTakesLeftAndBottomEdgesOnly) {
    ak::Rect r{0, 0, 10, 10};
    EXPECT_TRUE(ak::pointInRect({0, 0}, r));
    EXPECT_FALSE(ak::pointInRect({10, 5}, r));
    EXPECT_FALSE(ak::pointInRect({5, 10}, r));
    EXPECT_EQ(ak::integral({0.5, 0.2, 9.2, 9.9}), (ak::Rect{0, 0, 10, 11}));
}

TEST(AppKitScreen, ChangingScreensIsAnnounced) {
    t::Stage stage;
    int changes = 0;
    auto obs = platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::screenParametersChanged, [&](const auto&) { ++changes; });
    t::setScreens({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1440, 0, 1920, 1080}, 0, "External", 1)});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ak::Screen::screens().size(), 2u);
    EXPECT_EQ(ak::Screen::menuBarHeight(), 25);
    EXPECT_EQ(ak::Screen::maximumBackingScale(), 2);
}

TEST(AppKitMonitor, LocalMonitorCanSwallowAKey) {
    t::Stage stage;
    int seen = 0;
    auto mon = ak::EventMonitor::addLocal(ak::eventMask::keyDown, [&](const ak::Event& e) -> std::optional<ak::Event> {
        ++seen;
        if (e.keyCode == ak::keyCode::escape) return std::nullopt;
        return e;
    });
    int global = 0;
    auto g = ak::EventMonitor::addGlobal(ak::eventMask::keyDown, [&](const ak::Event&) { ++global; });
    t::pressKey("escape");
    t::pressKeyElsewhere("a");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(global, 1);
}

TEST(AppKitHotKey, TakenCombinationFailsAndHandlerAnswers) {
    int32_t status = 0;
    auto a = ak::HotKey::registerHotKey(37, 0x1900, {ak::HotKeyID::fourCC("MVCL"), 1}, [](ak::HotKeyID id) {
        return id.id == 1 ? 0 : ak::eventNotHandledErr;
    });
    ASSERT_TRUE(a);
    auto b = ak::HotKey::registerHotKey(37, 0x1900, {ak::HotKeyID::fourCC("MVCL"), 2}, nullptr, &status);
    EXPECT_FALSE(b);
    EXPECT_EQ(status, ak::eventHotKeyExistsErr);
    EXPECT_EQ(t::pressHotKey(37, 0x1900), 0);
    a->unregister();
    EXPECT_EQ(t::pressHotKey(37, 0x1900), ak::eventNotHandledErr);
}

TEST(AppKitAlert, ScriptedAnswerElseFirstButton) {
    t::Stage stage;
    ak::Alert alert;
    alert.messageText = "Move?";
    alert.addButton("Move");
    alert.addButton("Not now");
    t::answerNextAlert(1);
    EXPECT_EQ(alert.runModal(), ak::alertSecondButtonReturn);
    EXPECT_EQ(alert.runModal(), ak::alertFirstButtonReturn);
    EXPECT_EQ(ak::Alert::shown().size(), 2u);
}

TEST(AppKitSnapshot, DrawsEveryScreenIntoOnePicture) {
    t::Stage stage;
    t::setScreens({ak::Screen::make({0, 0, 800, 500}), ak::Screen::make({800, 0, 400, 300}, 0)});
    ak::Window w({50, 50, 200, 100}, ak::styleMask::titled);
    w.title = "Test";
    w.orderFront();
    auto png = ak::Application::shared().snapshotPNG();
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1200u);
    EXPECT_EQ(be32(20), 500u);
}

TEST(AppKitStage, AResetForgetsTheObserversMonitorsAndHotKeysOfTheTestBefore) {
    int heard = 0;
    {
        t::Stage earlier;
        // Registered for the process's life, as the application's own wiring does.
        platform::observe::NotificationCenter::defaultCenter()
            .addObserver(ak::notifications::windowDidBecomeKey, [&](const platform::observe::Notification&) { ++heard; })
            .forget();
        platform::observe::NotificationCenter::workspace()
            .addObserver(ak::notifications::workspaceDidActivateApplication, [&](const platform::observe::Notification&) { ++heard; })
            .forget();
        static std::optional<ak::EventMonitor> lifelong;
        lifelong = ak::EventMonitor::addLocal(ak::eventMask::keyDown, [&](const ak::Event& e) -> std::optional<ak::Event> {
            ++heard;
            return e;
        });
        static std::optional<ak::HotKey> hotKey;
        hotKey = ak::HotKey::registerHotKey(37, 0x1900, {ak::HotKeyID::fourCC("MVCL"), 1}, [&](ak::HotKeyID) {
            ++heard;
            return 0;
        });
        ASSERT_TRUE(hotKey);
    }
    t::Stage stage;
    EXPECT_EQ(ak::EventMonitor::count(), 0u);
    EXPECT_EQ(ak::HotKey::count(), 0u);
    ak::Window w({100, 100, 300, 200}, ak::styleMask::titled);
    ak::Application::shared().activate(true);
    w.makeKeyAndOrderFront();
    t::addApplication("com.example.Editor", "Editor", 4242);
    t::activateApplication("com.example.Editor");
    t::pressKey("a");
    EXPECT_EQ(ak::HotKey::press(37, 0x1900), ak::eventNotHandledErr);
    int32_t status = -1;
    auto again = ak::HotKey::registerHotKey(37, 0x1900, {ak::HotKeyID::fourCC("MVCL"), 2}, nullptr, &status);
    EXPECT_TRUE(again);
    EXPECT_EQ(status, 0) << "the combination is still taken";
    EXPECT_EQ(heard, 0);
}

namespace {
// A model whose views follow it through its will-change signal, as most of the application's do.
struct PairModel : platform::observe::ObservableObject {
    platform::observe::Published<int> a{this, 0};
    platform::observe::Published<std::string> b{this, "short"};
};
struct PairView {
    PairModel* model;
    std::shared_ptr<std::vector<std::string>> seen;
    platform::ui::View body(platform::ui::Context& ctx) const {
        ctx.observe(model->objectWillChange);
        const std::string shown = std::to_string(model->a.peek()) + " " + model->b.peek();
        seen->push_back(shown);
        return platform::ui::Text(shown).frame(platform::ui::Frame().width(120));
    }
};
}  // namespace

// However many changes a turn makes, the tree is resolved once, at the turn's end.
TEST(AppKitWindow, AHostedTreeRedrawsOnceAtTheEndOfTheTurnOfItsChanges) {
    t::Stage stage;
    PairModel model;
    auto seen = std::make_shared<std::vector<std::string>>();
    auto hosting = std::make_shared<ak::FirstMouseHostingView>(platform::ui::view(PairView{&model, seen}));
    int sizeChanges = 0;
    hosting->onSizeChange = [&] { ++sizeChanges; };
    ak::Panel panel({100, 100, 120, 40}, ak::styleMask::nonactivatingPanel);
    panel.setContentView(hosting);
    panel.orderFrontRegardless();
    seen->clear();

    auto& loop = platform::loop::RunLoop::main();
    model.a = 1;   // announced before the value changes: the redraw still sees the new one
    EXPECT_TRUE(seen->empty()) << "nothing resolves inside the assignment";
    loop.runOnce(0);
    EXPECT_EQ(*seen, std::vector<std::string>{"1 short"});

    seen->clear();
    sizeChanges = 0;
    {
        platform::observe::Batch step;   // two values in one step, and more changes in the turn: one redraw
        model.a = 2;
        model.b = "a text long enough to wrap onto a second line";
    }
    model.a = 3;
    EXPECT_TRUE(seen->empty());
    loop.runOnce(0);
    EXPECT_EQ(*seen, std::vector<std::string>{"3 a text long enough to wrap onto a second line"});
    EXPECT_EQ(sizeChanges, 1);   // the taller text changed the fitting size
    loop.runOnce(0);
    EXPECT_EQ(seen->size(), 1u) << "nothing changed since";

    seen->clear();
    model.objectWillChange.send();   // a model that changed something of its own and says so afterwards
    loop.runOnce(0);
    EXPECT_EQ(seen->size(), 1u);
}

// A hosting view told to defer resolves nothing while its window is ordered out, however often its model
// changes; shown again it resolves once, before any draw, to what a fresh host of the same model shows. One
// that does not defer keeps following at once.
TEST(AppKitWindow, AnOrderedOutWindowThatDefersCatchesUpOnceWhenShown) {
    namespace pui = platform::ui;
    const std::string longText = "a text long enough to wrap onto a second line";
    for (bool defers : {false, true}) {
        SCOPED_TRACE(defers ? "defers" : "follows");
        t::Stage stage;
        PairModel model;
        auto seen = std::make_shared<std::vector<std::string>>();
        auto hosting = std::make_shared<ak::FirstMouseHostingView>(pui::view(PairView{&model, seen}));
        hosting->defersWhileOrderedOut = defers;
        int sizeChanges = 0;
        hosting->onSizeChange = [&] { ++sizeChanges; };
        ak::Panel panel({100, 100, 120, 40}, ak::styleMask::nonactivatingPanel);
        panel.setContentView(hosting);
        panel.orderFrontRegardless();
        const ak::Size shortSize = hosting->intrinsicContentSize();
        panel.orderOut();
        seen->clear();

        for (int i = 1; i <= 5; ++i) {
            model.a = i;
            model.b = i == 5 ? longText : "short " + std::to_string(i);
        }
        platform::loop::RunLoop::main().runOnce(0);
        if (!defers) {
            EXPECT_EQ(*seen, std::vector<std::string>{"5 " + longText}) << "once, at the turn's end";
            continue;
        }
        EXPECT_TRUE(seen->empty()) << "nothing resolves while hidden";
        EXPECT_EQ(sizeChanges, 0);
        EXPECT_TRUE(hosting->isStale());

        panel.orderFrontRegardless();
        EXPECT_EQ(*seen, std::vector<std::string>{"5 " + longText}) << "one resolve on show";
        EXPECT_EQ(sizeChanges, 1) << "the window hears of the taller content as it is shown";
        EXPECT_FALSE(hosting->isStale());
        pui::Host fresh(pui::view(PairView{&model, std::make_shared<std::vector<std::string>>()}));
        fresh.environment(pui::env::windowOnScreen, true);
        fresh.environment(pui::env::windowVisible, true);
        fresh.layout({120, 40});
        EXPECT_EQ(hosting->host().dump(), fresh.dump());
        EXPECT_EQ(hosting->intrinsicContentSize(), fresh.fittingSize());
        EXPECT_NE(hosting->intrinsicContentSize(), shortSize);

        // Asked while hidden, the tree answers what the model holds now, and so does its size.
        panel.orderOut();
        seen->clear();
        model.b = "short";
        EXPECT_TRUE(seen->empty());
        EXPECT_TRUE(hosting->host().find(pui::byText("5 short")));
        EXPECT_EQ(hosting->intrinsicContentSize(), shortSize);
        EXPECT_EQ(seen->size(), 1u);
        EXPECT_EQ(sizeChanges, 1);
        panel.orderFrontRegardless();
        EXPECT_EQ(sizeChanges, 2) << "the show still tells of the size the window has not heard of";
        EXPECT_EQ(seen->size(), 1u) << "already current: no second resolve";

        // The application hidden and shown again: the same.
        ak::Application::shared().hide();
        seen->clear();
        model.a = 6;
        EXPECT_TRUE(seen->empty());
        ak::Application::shared().unhide();
        EXPECT_EQ(*seen, std::vector<std::string>{"6 short"});
    }
}

TEST(AppKitWindow, ADragFollowsTheViewThatTookTheMouseDownWhileItsWindowMovesAndAClickStaysAClick) {
    t::Stage stage;
    namespace pui = platform::ui;
    ak::Panel panel({100, 100, 80, 80}, ak::styleMask::nonactivatingPanel);
    std::vector<std::string> log;
    int taps = 0;
    ak::Point grabbed;
    ak::Rect from;
    // The content moves its own window with the pointer, as a figure dragged by its body does.
    auto content = pui::Rectangle()
                       .frame(pui::Frame().width(80).height(80))
                       .onTapGesture([&] { ++taps; })
                       .onDragGesture(
                           [&](const pui::DragValue& v) {
                               if (log.empty()) grabbed = ak::Event::mouseLocation(), from = panel.frame();
                               log.push_back(std::to_string(int(v.translation.width)) + "," + std::to_string(int(v.translation.height)));
                               ak::Point m = ak::Event::mouseLocation();
                               panel.setFrame({from.x + m.x - grabbed.x, from.y + m.y - grabbed.y, 80, 80});
                           },
                           [&](const pui::DragValue&) { log.push_back("end"); }, 3, pui::CoordinateSpace::global);
    panel.setContentView(std::make_shared<ak::FirstMouseHostingView>(content));
    panel.orderFrontRegardless();
    t::dragMouse({140, 140}, {180, 120}, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"10,5", "20,10", "30,15", "40,20", "end"}))
        << "screen space, y downward: steady while the window follows";
    EXPECT_EQ(panel.frame().x, 100 + 30);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(ak::View::mouseTracker(), nullptr);
    t::click({panel.frame().midX(), panel.frame().midY()});
    EXPECT_EQ(taps, 1) << "a click is a press and a release";
    EXPECT_TRUE(t::lastClickDelivered());
    EXPECT_EQ(log.size(), 5u);
}
