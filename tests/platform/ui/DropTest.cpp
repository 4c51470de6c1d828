// Drop destinations driven as a person drags things in from another application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Host.hpp"
#include "platform/ui/ItemProvider.hpp"

namespace {

namespace dt = ui::dropType;

struct Dropped {
    std::string row;
    std::vector<std::string> texts;
    ui::Point at;
};

// Two rows; the first takes files and text and holds a badge that takes text only, the second takes files.
// Each shows whether a drag is over it, as a row's highlight would.
struct Rows {
    std::vector<Dropped>* log;
    bool badgeAnswer = true;
    ui::View body(ui::Context& ctx) const {
        auto dest = [&](const std::string& id, std::vector<std::string> types, ui::View content, bool answer) {
            auto on = ctx.state<bool>(id + ".on", false);
            auto log = this->log;
            return ui::VStack({content, ui::Text(on.get() ? id + " targeted" : id + " idle").accessibilityIdentifier(id + "-state")})
                .frame(ui::Frame().maxWidth(ui::infinity))
                .onDrop(std::move(types), ui::Binding<bool>([on] { return on.get(); }, [on](bool v) { on.set(v); }),
                        [log, id, answer](const std::vector<ui::ItemProvider>& items, ui::Point at) {
                            Dropped d{id, {}, at};
                            for (auto& i : items) d.texts.push_back(i.canLoadString() ? "text" : "file");
                            log->push_back(d);
                            return answer;
                        })
                .accessibilityIdentifier(id);
        };
        auto badge = dest("badge", {dt::plainText}, ui::Text("badge").frame(ui::Frame().width(60).height(20)), badgeAnswer);
        return ui::VStack({
            dest("first", {dt::fileURL, dt::utf8PlainText}, badge, true),
            dest("second", {dt::fileURL}, ui::Text("second row").frame(ui::Frame().height(40)), true),
            ui::Text("inert").frame(ui::Frame().height(30)).allowsHitTesting(false)
                .onDrop({dt::fileURL}, {}, [log = this->log](const std::vector<ui::ItemProvider>&, ui::Point) {
                    log->push_back({"inert", {}, {}});
                    return true;
                })
                .accessibilityIdentifier("inert"),
        });
    }
};

std::string state(ui::Host& h, const std::string& id) { return h.find(ui::byId(id + "-state")).text(); }

TEST(Drop, TheDestinationUnderTheDragThatTakesItsTypesIsTargeted) {
    std::vector<Dropped> log;
    ui::Host h(ui::view(Rows{&log}));
    h.layout({300, 0});
    const std::vector<ui::ItemProvider> text{ui::ItemProvider::text("hello")};
    const std::vector<ui::ItemProvider> file{ui::ItemProvider::fileURL("/tmp/a.txt")};

    // Text over the files-only row: nothing there takes it.
    EXPECT_FALSE(h.dragOver(ui::byId("second"), text));
    EXPECT_EQ(state(h, "second"), "second idle");
    // Text over the badge: the innermost destination that takes it wins; the row around it is not targeted.
    EXPECT_TRUE(h.dragOver(ui::byId("badge"), text));
    EXPECT_EQ(state(h, "badge"), "badge targeted");
    EXPECT_EQ(state(h, "first"), "first idle");
    // A file over the badge: the badge does not take files, the row around it does.
    EXPECT_TRUE(h.dragOver(ui::byId("badge"), file));
    EXPECT_EQ(state(h, "badge"), "badge idle");
    EXPECT_EQ(state(h, "first"), "first targeted");
    // Moving on to the other row hands the highlight over.
    EXPECT_TRUE(h.dragOver(ui::byId("second"), file));
    EXPECT_EQ(state(h, "first"), "first idle");
    EXPECT_EQ(state(h, "second"), "second targeted");
    // A view that takes no hits is no destination, and over it the last one is left.
    EXPECT_FALSE(h.dragOver(ui::byId("inert"), file));
    EXPECT_EQ(state(h, "second"), "second idle");
    EXPECT_TRUE(h.dragOver(ui::byId("second"), file));
    h.dragExit();
    EXPECT_EQ(state(h, "second"), "second idle");
    EXPECT_TRUE(log.empty()) << "hovering drops nothing";
}

TEST(Drop, LettingGoHandsTheItemsAndThePointToTheDestination) {
    std::vector<Dropped> log;
    ui::Host h(ui::view(Rows{&log, false}));
    h.layout({300, 0});
    ui::Rect second = h.find(ui::byId("second")).frame();
    std::vector<ui::ItemProvider> items{ui::ItemProvider::fileURL("/tmp/a"), ui::ItemProvider::text("b")};

    EXPECT_TRUE(h.dragOver(ui::byId("second"), items));
    EXPECT_TRUE(h.drop(ui::Point{second.x + 10, second.y + 5}, items));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].row, "second");
    EXPECT_EQ(log[0].texts, (std::vector<std::string>{"file", "text"})) << "every item, in order";
    EXPECT_EQ(log[0].at, (ui::Point{10, 5})) << "in the destination's own coordinates";
    EXPECT_EQ(state(h, "second"), "second idle") << "the drag has ended";

    // The destination's answer is the drop's: the badge refuses this time.
    EXPECT_FALSE(h.drop(ui::byId("badge"), {ui::ItemProvider::text("x")}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].row, "badge");
    EXPECT_EQ(state(h, "badge"), "badge idle");

    // Nothing there takes the items: no handler runs.
    EXPECT_FALSE(h.drop(ui::byId("second"), {ui::ItemProvider::text("x")}));
    EXPECT_FALSE(h.drop(ui::byId("inert"), {ui::ItemProvider::fileURL("/tmp/a")}));
    EXPECT_FALSE(h.drop(ui::byId("no-such-view"), items));
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
