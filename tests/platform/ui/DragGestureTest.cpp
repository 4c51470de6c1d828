// A drag gesture as the pointer drives it: its threshold in the view's own space and on the screen, the click
// that a short press stays for the taps inside, and a view that goes away under the press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Context.hpp"
#include "platform/ui/Host.hpp"

namespace {

std::string dragWords(const char* what, const ui::DragValue& v) {
    auto n = [](double d) { return std::to_string(int(std::lround(d))); };
    return std::string(what) + " " + n(v.translation.width) + "," + n(v.translation.height);
}

// A card with a drag gesture holding a tappable row and a plain one; `keep` false takes the gesture away.
struct DragCard {
    std::vector<std::string>* log;
    ui::CoordinateSpace space = ui::CoordinateSpace::local;
    bool* keep = nullptr;
    ui::View body(ui::Context&) const {
        auto log = this->log;
        auto rows = ui::VStack(0, {ui::Text("inner").frame(ui::Frame().width(100).height(40)).onTapGesture([log] {
                                       log->push_back("tap");
                                   }).accessibilityIdentifier("inner"),
                                   ui::Text("plain").frame(ui::Frame().width(100).height(40)).accessibilityIdentifier("plain")});
        if (keep && !*keep) return rows;
        return rows
            .onDragGesture([log](const ui::DragValue& v) { log->push_back(dragWords("changed", v)); },
                           [log](const ui::DragValue& v) { log->push_back(dragWords("ended", v)); }, 3, space)
            .accessibilityIdentifier("card");
    }
};

ui::Point middleOf(ui::Host& h, const char* id) {
    auto r = h.find(ui::byId(id)).frame();
    return {r.midX(), r.midY()};
}

}  // namespace

TEST(DragGesture, StartsPastItsDistanceAndAShorterPressIsTheClickUnderIt) {
    std::vector<std::string> log;
    ui::Host h(ui::view(DragCard{&log}));
    h.layout({100, 80});
    EXPECT_EQ(h.find(ui::byId("card")).prop("dragGesture"), "3 local");

    ASSERT_TRUE(h.drag(ui::byId("inner"), {30, -6}, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"changed 10,-2", "changed 20,-4", "changed 30,-6", "ended 30,-6"}))
        << "a drag is no tap";

    log.clear();
    auto p = middleOf(h, "inner");
    ASSERT_TRUE(h.pointerDown(p));
    EXPECT_TRUE(h.tracksPointer());
    EXPECT_TRUE(h.pointerDragged({p.x + 2, p.y + 1}));
    EXPECT_TRUE(log.empty()) << "under the minimum distance nothing moves yet";
    EXPECT_TRUE(h.pointerUp({p.x + 2, p.y + 1}));
    EXPECT_EQ(log, std::vector<std::string>{"tap"}) << "the press was a click on the row inside";
    EXPECT_FALSE(h.tracksPointer());

    log.clear();
    auto q = middleOf(h, "plain");
    ASSERT_TRUE(h.pointerDown(q));
    EXPECT_FALSE(h.pointerUp(q)) << "a click on what takes no taps is not taken";
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(h.pointerDragged(q)) << "no press, no drag";
}

TEST(DragGesture, OnTheScreenAViewThatFollowsThePointerStillDrags) {
    for (auto space : {ui::CoordinateSpace::local, ui::CoordinateSpace::global}) {
        std::vector<std::string> log;
        ui::Host h(ui::view(DragCard{&log, space}));
        h.layout({100, 80});
        auto p = middleOf(h, "inner");
        // The window moves with the pointer: the point in the tree stays, the screen point goes on.
        ASSERT_TRUE(h.pointerDown(p, ui::Point{500, 300}));
        for (int i = 1; i <= 3; ++i) h.pointerDragged(p, ui::Point{500.0 + 4 * i, 300});
        h.pointerUp(p, ui::Point{512, 300});
        if (space == ui::CoordinateSpace::global)
            EXPECT_EQ(log, (std::vector<std::string>{"changed 4,0", "changed 8,0", "changed 12,0", "ended 12,0"}));
        else
            EXPECT_EQ(log, std::vector<std::string>{"tap"}) << "in its own space the view never moved";
    }
}

TEST(DragGesture, AViewWithoutOneTakesThePressAsAClickAndOneGoneUnderThePressEndsIt) {
    int taps = 0;
    ui::Host plain(ui::Text("x").frame(ui::Frame().width(50).height(20)).onTapGesture([&] { ++taps; }));
    plain.layout({50, 20});
    EXPECT_TRUE(plain.pointerDown({25, 10}));
    EXPECT_EQ(taps, 1) << "at once, as before";
    EXPECT_FALSE(plain.tracksPointer());
    EXPECT_FALSE(plain.pointerUp({25, 10}));
    EXPECT_EQ(taps, 1);

    std::vector<std::string> log;
    bool keep = true;
    ui::Host h(ui::view(DragCard{&log, ui::CoordinateSpace::local, &keep}));
    h.layout({100, 80});
    auto p = middleOf(h, "inner");
    ASSERT_TRUE(h.pointerDown(p));
    EXPECT_TRUE(h.pointerDragged({p.x + 10, p.y}));
    keep = false;
    h.setRoot(ui::view(DragCard{&log, ui::CoordinateSpace::local, &keep}));
    h.layout({100, 80});
    EXPECT_FALSE(h.pointerDragged({p.x + 20, p.y}));
    EXPECT_FALSE(h.pointerUp({p.x + 20, p.y}));
    EXPECT_EQ(log, std::vector<std::string>{"changed 10,0"}) << "nothing ran on a gesture that is gone";
}
