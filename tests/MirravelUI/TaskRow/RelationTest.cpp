#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/TaskRow/RelationGraph.hpp"
#include "MirravelUI/TaskRow/RelationList.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/ImageDecoding.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using G = RelationItem::Group;

std::vector<RelationItem> relationTestItems() {
    return {{"a1", G::after, "After one", StateKind::done},
            {"f1", G::from, "From one", StateKind::done, {Who::claude()}},
            {"s1", G::split, "Split one", StateKind::run},
            {"f2", G::from, "From two", StateKind::run, {}, RelationItem::MergeTarget{"m", "Merged target"}},
            {"s2", G::split, "Split two", StateKind::you},
            {"a2", G::after, "After two", StateKind::wait},
            {"a3", G::after, "After three", StateKind::fail},
            {"s3", G::split, "Split three", StateKind::pause}};
}

// The map as drawn, on white: how dark it is at a point, 0 (white) to 255 (black).
class Drawn {
public:
    explicit Drawn(ui::Host& host, double scale = 2)
        : m_scale(scale), m_picture(ui::decodePicture(host.pngBytes(scale, ui::Color::hex(0xFFFFFF)))) {
        if (m_picture) cairo_surface_flush(m_picture);
    }
    ~Drawn() {
        if (m_picture) cairo_surface_destroy(m_picture);
    }
    Drawn(const Drawn&) = delete;
    Drawn& operator=(const Drawn&) = delete;
    explicit operator bool() const { return m_picture != nullptr; }
    int ink(ui::Point p) const {
        int x = int(std::lround(p.x * m_scale)), y = int(std::lround(p.y * m_scale));
        if (!m_picture || x < 0 || y < 0 || x >= cairo_image_surface_get_width(m_picture) ||
            y >= cairo_image_surface_get_height(m_picture))
            return 0;
        const uint32_t px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_picture) +
                                                              size_t(y) * size_t(cairo_image_surface_get_stride(m_picture)))[x];
        return 255 - int(((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3;
    }
    // Cards and labels, and their edges, are drawn over lines.
    static bool covered(ui::Point p, const std::vector<ui::Rect>& cards, const std::vector<ui::Rect>& labels) {
        auto inside = [&](ui::Rect r, double by) {
            return p.x > r.minX() - by + 0.5 && p.x < r.maxX() + by - 0.5 && p.y > r.minY() - by + 0.5 && p.y < r.maxY() + by - 0.5;
        };
        for (const auto& r : cards)
            if (inside(r, 1.5)) return true;
        for (const auto& r : labels)
            if (inside(r, 1)) return true;
        return false;
    }
    // A line led around cards is drawn with its corners rounded, off its corner points.
    static bool nearCorner(ui::Point p, const RelationGraph::Curve& line) {
        for (size_t r = 1; r + 1 < line.route.size(); ++r)
            if (std::hypot(p.x - line.route[r].x, p.y - line.route[r].y) < 8) return true;
        return false;
    }

private:
    double m_scale;
    cairo_surface_t* m_picture;
};

TEST(RelationItem, MergeTargetForcesMergedAndOpensTheTarget) {
    RelationItem i("x", G::after, "T", StateKind::run, {}, RelationItem::MergeTarget{"t", "Target"});
    EXPECT_EQ(i.state(), StateKind::merged);
    EXPECT_EQ(i.opens(), "t");
    EXPECT_EQ(i.stateLine(MvLanguage::en), "Merged into \u201CTarget\u201D");
    EXPECT_EQ(i.stateLine(MvLanguage::zh), "已并入「Target」");
    RelationItem plain("x", G::after, "T", StateKind::run);
    EXPECT_EQ(plain.state(), StateKind::run);
    EXPECT_EQ(plain.opens(), "x");
}

TEST(RelationItem, WordsAndLabels) {
    RelationItem done("d", G::after, "Ship", StateKind::done);
    EXPECT_EQ(done.accessibilityLabel(MvLanguage::en), "Led to: Ship, " + StateKind(StateKind::done).word(MvLanguage::en));
    RelationItem two("d", G::after, "Ship", StateKind::done, {Who::claude(), Who::codex()});
    EXPECT_EQ(two.accessibilityLabel(MvLanguage::zh), "后续任务：Ship，" + StateKind(StateKind::done).word(MvLanguage::zh) + "，Claude、Codex");
    struct Case {
        G group;
        const char *titleEn, *titleZh, *edgeEn, *edgeZh;
    };
    for (const Case& c : {Case{G::from, "Follows", "接续自", "Continued", "接着"},
                          Case{G::split, "Split from this task", "从此任务拆分", "Split off", "分出"},
                          Case{G::after, "Led to", "后续任务", "Then", "之后"}}) {
        EXPECT_EQ(c.group.title(MvLanguage::en), c.titleEn);
        EXPECT_EQ(c.group.title(MvLanguage::zh), c.titleZh);
        EXPECT_EQ(c.group.edge(MvLanguage::en), c.edgeEn);
        EXPECT_EQ(c.group.edge(MvLanguage::zh), c.edgeZh);
    }
    EXPECT_EQ(G::fromRawValue(2), G(G::after));
    EXPECT_FALSE(G::fromRawValue(3));
    EXPECT_FALSE(G::fromRawValue(-1));
    auto p = RelationNode::placeholder(MvLanguage::zh);
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.title, "此任务");
    EXPECT_FALSE(p.state);
    EXPECT_EQ(RelationNode::placeholder(MvLanguage::en).title, "This task");
}

TEST(RelationItem, DisplayOrderIsStableByGroup) {
    std::vector<RelationItem> given{{"a", G::after, "", StateKind::done}, {"f1", G::from, "", StateKind::done},
                                    {"s", G::split, "", StateKind::done}, {"f2", G::from, "", StateKind::done}};
    std::vector<std::string> ids;
    for (const auto& i : RelationItem::displayOrder(given)) ids.push_back(i.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"f1", "f2", "s", "a"}));
}

TEST(RelationGraphEdges, FromEarlierToLater) {
    EXPECT_TRUE(RelationGraph::edges({}).empty());
    auto e = RelationGraph::edges({{"f", G::from, "", StateKind::done}, {"s", G::split, "", StateKind::done},
                                   {"this", G::after, "", StateKind::done}});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], (RelationGraph::Edge{"item:f", "this", G::from}));
    EXPECT_EQ(e[1], (RelationGraph::Edge{"this", "item:s", G::split}));
    EXPECT_EQ(e[2], (RelationGraph::Edge{"this", "item:this", G::after}));   // an id never makes the key "this"
}

TEST(RelationGraphEdges, CurveEnds) {
    ui::Rect a{0, 0, 100, 40}, b{200, 100, 100, 60};
    auto h = RelationGraph::curve(a, b, ui::Axis::horizontal);
    EXPECT_EQ(h.end, (ui::Point{200, 130}));
    EXPECT_EQ(h.mid, (ui::Point{150, 75}));
    ASSERT_EQ(h.path.elements().size(), 2u);
    EXPECT_EQ(h.path.elements()[0].p[0], (ui::Point{100, 20}));
    EXPECT_EQ(h.path.elements()[1].p[0], (ui::Point{200, 130}));
    EXPECT_EQ(h.path.elements()[1].p[1], (ui::Point{150, 20}));    // flat as it leaves
    EXPECT_EQ(h.path.elements()[1].p[2], (ui::Point{150, 130}));   // and as it arrives
    auto v = RelationGraph::curve(a, b, ui::Axis::vertical);
    EXPECT_EQ(v.path.elements()[0].p[0], (ui::Point{50, 40}));
    EXPECT_EQ(v.end, (ui::Point{250, 100}));
    EXPECT_EQ(v.mid, (ui::Point{150, 70}));
}

struct RelationGraphViewTest : ::testing::Test {
    ui::Host host;
    std::vector<std::string> opened;
    void show(std::vector<RelationItem> items, double width) {
        host.setRoot(ui::View(RelationGraph({"me", "This one", StateKind::run, {}}, std::move(items),
                                            [this](const std::string& id) { opened.push_back(id); })));
        host.environment(mvLanguage, MvLanguage(MvLanguage::en));
        host.layout({width, 0});
    }
    bool columns() { return !host.find(ui::byId("relation-columns")).isHidden(); }
};

TEST_F(RelationGraphViewTest, LayoutSwitchesAtTheColumnsWidth) {
    EXPECT_DOUBLE_EQ(RelationGraph::columnsWidth, 588);
    for (auto [width, wide] : {std::pair{560.0, false}, {587.0, false}, {588.0, true}, {600.0, true}, {900.0, true}}) {
        show(relationTestItems(), width);
        EXPECT_EQ(columns(), wide) << width;
        EXPECT_EQ(host.find(ui::byId("relation-stacked")).isHidden(), wide) << width;
    }
}

// Every drawn line ends on the card of the later task: its left edge at mid-height in columns, its top
// edge at the middle when stacked.
TEST_F(RelationGraphViewTest, EveryEdgeEndsOnItsTargetsAnchor) {
    for (double width : {640.0, 430.0}) {
        show(relationTestItems(), width);
        bool wide = columns();
        auto edges = RelationGraph::edges(RelationItem::displayOrder(relationTestItems()));
        ASSERT_EQ(edges.size(), 8u);
        std::vector<ui::Rect> cards;
        for (size_t i = 0; i < edges.size(); ++i) {
            const auto& e = edges[i];
            std::string card = e.to == RelationGraph::thisKey ? "relation-card-this" : "relation-card-" + e.to.substr(5);
            auto target = host.find(ui::byPredicate([&](const ui::Found& f) {
                return f.identifier() == card && !f.isHidden();
            }));
            ASSERT_TRUE(target) << card;
            auto dot = host.find(ui::byPredicate([&](const ui::Found& f) {
                return f.identifier() == "relation-dot-" + e.to + "-" + std::to_string(i) && !f.isHidden();
            }));
            ASSERT_TRUE(dot) << width << " " << i;
            auto circle = dot.find(ui::byKind("Circle"));
            ASSERT_TRUE(circle);
            ui::Rect t = target.frame(), d = circle.frame();
            EXPECT_EQ(d.width, 6);
            ui::Point end{d.midX(), d.midY()};
            if (wide) EXPECT_EQ(end, (ui::Point{t.minX(), t.midY()})) << i;
            else EXPECT_EQ(end, (ui::Point{t.midX(), t.minY()})) << i;
            cards.push_back(t);
        }
    }
}

// A link's label lies on no card and on no other label, in both forms and both languages, also where a row
// of cards wraps and the midpoint of a line falls on a card of the row.
TEST_F(RelationGraphViewTest, LabelsLieClearOfCardsAndOfEachOther) {
    auto overlap = [](ui::Rect a, ui::Rect b) {
        return a.maxX() > b.minX() + 0.5 && a.minX() < b.maxX() - 0.5 && a.maxY() > b.minY() + 0.5 &&
               a.minY() < b.maxY() - 0.5;
    };
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)})
        for (double width : {900.0, 640.0, 560.0, 430.0, 340.0}) {
            show(relationTestItems(), width);
            host.environment(mvLanguage, lang);
            host.layout({width, 0});
            std::vector<ui::Rect> cards, labels;
            for (auto& f : host.findAll(ui::byPredicate([](const ui::Found& f) {
                     return f.identifier().rfind("relation-card-", 0) == 0 && !f.isHidden();
                 })))
                cards.push_back(f.frame());
            for (size_t i = 0; i < 8; ++i) {
                auto l = host.find(ui::byPredicate([&](const ui::Found& f) {
                    return f.identifier() == "relation-label-" + std::to_string(i) && !f.isHidden();
                }));
                ASSERT_TRUE(l) << width << " " << i;
                auto capsule = l.find(ui::byKind("Capsule"));
                ASSERT_TRUE(capsule);
                labels.push_back(capsule.frame());
            }
            ASSERT_GE(cards.size(), 9u);
            std::vector<ui::Rect> dots;
            for (auto& f : host.findAll(ui::byKind("Circle")))
                if (!f.isHidden()) dots.push_back(f.frame());
            for (const auto& l : labels)
                for (const auto& d : dots) EXPECT_FALSE(overlap(l, d)) << width << ": a label over an arrival dot";
            for (size_t i = 0; i < labels.size(); ++i) {
                for (const auto& c : cards) EXPECT_FALSE(overlap(labels[i], c)) << lang.pick("zh", "en") << " " << width << " label " << i << " at " << labels[i].x << "," << labels[i].y << " " << labels[i].width << "x" << labels[i].height << " card " << c.x << "," << c.y << " " << c.width << "x" << c.height;
                for (size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(overlap(labels[i], labels[j])) << width << " labels " << i << " " << j;
            }
        }
}

// Stacked with rows that wrap, no line runs behind a card other than its own two: the lines to the later lines
// of a row go around the cards above them, leaving and arriving as the curve does, and the map draws them so;
// a row that does not wrap keeps the curve.
TEST_F(RelationGraphViewTest, StackedLinesNeverRunBehindCards) {
    for (double width : {560.0, 430.0, 340.0, 200.0}) {
        show(relationTestItems(), width);
        ASSERT_FALSE(columns()) << width;
        Drawn drawn(host, 2);
        ASSERT_TRUE(drawn);
        std::map<std::string, ui::Rect> frames;
        std::vector<ui::Rect> cards, labels;
        for (auto& f : host.findAll(ui::byPredicate([](const ui::Found& f) {
                 return f.identifier().rfind("relation-card-", 0) == 0 && !f.isHidden();
             })))
            if (frames.emplace(f.identifier(), f.frame()).second) cards.push_back(f.frame());   // the card, not its parts
        for (size_t i = 0; i < relationTestItems().size(); ++i) {
            auto l = host.find(ui::byPredicate([&](const ui::Found& f) {
                return f.identifier() == "relation-label-" + std::to_string(i) && !f.isHidden();
            }));
            ASSERT_TRUE(l) << width << " " << i;
            labels.push_back(l.find(ui::byKind("Capsule")).frame());
        }
        auto rectOf = [&](const std::string& key) {
            return frames.at(key == RelationGraph::thisKey ? "relation-card-this" : "relation-card-" + key.substr(5));
        };
        int routed = 0;
        for (const auto& e : RelationGraph::edges(RelationItem::displayOrder(relationTestItems()))) {
            ui::Rect a = rectOf(e.from), b = rectOf(e.to);
            auto line = RelationGraph::stackedLine(a, b, cards, RelationGraph::stackedLane(ui::DynamicTypeSize::large));
            routed += !line.route.empty();
            EXPECT_EQ(line.at(0), (ui::Point{a.midX(), a.maxY()}));
            EXPECT_EQ(line.end, (ui::Point{b.midX(), b.minY()}));
            int undrawn = 0;
            for (int i = 1; i < 200; ++i) {
                ui::Point p = line.at(i / 200.0);
                for (const auto& c : cards) {
                    if (c == a || c == b) continue;
                    EXPECT_FALSE(p.x > c.minX() + 1 && p.x < c.maxX() - 1 && p.y > c.minY() + 1 && p.y < c.maxY() - 1)
                        << width << " " << e.from << "->" << e.to << " at " << p.x << "," << p.y;
                }
                if (!Drawn::covered(p, cards, labels) && !Drawn::nearCorner(p, line) && drawn.ink(p) < 50) ++undrawn;
            }
            EXPECT_EQ(undrawn, 0) << width << " " << e.from << "->" << e.to << ": the map draws the line led around the cards";
        }
        EXPECT_GT(routed, 0) << width << ": some rows wrap";
    }
    show({{"a", G::after, "A", StateKind::done}, {"b", G::after, "B", StateKind::run}}, 430);
    auto self = host.find(ui::byId("relation-card-this")).frame();
    auto one = host.find(ui::byId("relation-card-a")).frame();
    auto line = RelationGraph::stackedLine(self, one, {self, one, host.find(ui::byId("relation-card-b")).frame()}, 30);
    EXPECT_TRUE(line.route.empty()) << "one line of cards: the curve";
}

// A label lies on its line or beside it, never over all of it: the line shows, as drawn, on both sides of its
// label, leaving its start card and reaching its end dot, in both forms and both languages, whether it runs flat,
// straight down, slanting, or around the cards of a wrapped row. Cards (lines run behind them) and every label
// hide lines.
TEST_F(RelationGraphViewTest, NoLabelHidesItsOwnLine) {
    struct Case {
        const char* name;
        std::vector<RelationItem> items;
        double width;
        bool wide;
    };
    const std::vector<RelationItem> pair{{"f", G::from, "Earlier", StateKind::done}, {"a", G::after, "Later", StateKind::run}};
    const std::vector<RelationItem> split{{"s1", G::split, "One", StateKind::run},
                                          {"s2", G::split, "Two", StateKind::wait},
                                          {"s3", G::split, "Three", StateKind::done}};
    const Case cases[] = {
        {"flat lines between three columns", pair, 640, true},
        {"slanting lines to columns of several cards", relationTestItems(), 640, true},
        {"straight down, stacked", pair, 430, false},
        {"slanting down to a row of three", split, 560, false},
        {"around the cards of wrapped rows", relationTestItems(), 340, false},
        {"a narrow map, one card to a row", relationTestItems(), 200, false},
    };
    // At least as much as the end dot is wide, on either side.
    const double enough = 6;
    auto inside = [](ui::Point p, ui::Rect r) {
        return p.x > r.minX() + 0.5 && p.x < r.maxX() - 0.5 && p.y > r.minY() + 0.5 && p.y < r.maxY() - 0.5;
    };
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)})
        for (const Case& c : cases) {
            show(c.items, c.width);
            host.environment(mvLanguage, lang);
            host.layout({c.width, 0});
            const std::string where = std::string(c.name) + " (" + lang.pick("zh", "en") + ")";
            ASSERT_EQ(columns(), c.wide) << where;
            Drawn drawn(host, 2);
            ASSERT_TRUE(drawn) << where;
            std::map<std::string, ui::Rect> frames;
            std::vector<ui::Rect> cards, labels;
            for (auto& f : host.findAll(ui::byPredicate([](const ui::Found& f) {
                     return f.identifier().rfind("relation-card-", 0) == 0 && !f.isHidden();
                 })))
                if (frames.emplace(f.identifier(), f.frame()).second) cards.push_back(f.frame());
            auto rectOf = [&](const std::string& key) {
                return frames.at(key == RelationGraph::thisKey ? "relation-card-this" : "relation-card-" + key.substr(5));
            };
            const auto edges = RelationGraph::edges(RelationItem::displayOrder(c.items));
            for (size_t i = 0; i < edges.size(); ++i) {
                auto l = host.find(ui::byPredicate([&](const ui::Found& f) {
                    return f.identifier() == "relation-label-" + std::to_string(i) && !f.isHidden();
                }));
                ASSERT_TRUE(l) << where << " " << i;
                labels.push_back(l.find(ui::byKind("Capsule")).frame());
            }
            for (size_t i = 0; i < edges.size(); ++i) {
                const auto& e = edges[i];
                ui::Rect a = rectOf(e.from), b = rectOf(e.to);
                auto line = c.wide ? RelationGraph::curve(a, b, ui::Axis::horizontal)
                                   : RelationGraph::stackedLine(a, b, cards, RelationGraph::stackedLane(ui::DynamicTypeSize::large));
                auto dot = host.find(ui::byPredicate([&](const ui::Found& f) {
                    return f.identifier() == "relation-dot-" + e.to + "-" + std::to_string(i) && !f.isHidden();
                }));
                ASSERT_TRUE(dot) << where << " " << i;
                ui::Rect d = dot.find(ui::byKind("Circle")).frame();
                ASSERT_EQ((ui::Point{d.midX(), d.midY()}), line.end) << where << " " << i << ": the line drawn ends at its dot";
                // Walking the line: how much of it shows before its label first lies on it, and after the label
                // last does, up to the dot. A point shows where no card and no label lies on it and it is drawn.
                const int n = 800;
                double before = 0, after = 0;
                bool covered = false;
                int undrawn = 0;
                ui::Point firstUndrawn{};
                ui::Point last = line.at(0);
                for (int k = 1; k <= n; ++k) {
                    ui::Point p = line.at(double(k) / n);
                    double step = std::hypot(p.x - last.x, p.y - last.y);
                    last = p;
                    if (std::hypot(p.x - line.end.x, p.y - line.end.y) < d.width / 2) break;
                    if (inside(p, labels[i])) {
                        covered = true;
                        after = 0;
                        continue;
                    }
                    if (Drawn::covered(p, cards, labels)) continue;
                    if (!Drawn::nearCorner(p, line) && drawn.ink(p) < 50) {
                        if (!undrawn++) firstUndrawn = p;
                        continue;
                    }
                    (covered ? after : before) += step;
                }
                if (!covered) after = before;
                EXPECT_EQ(undrawn, 0) << where << " edge " << i << ": the line is drawn where it shows, not at "
                                      << firstUndrawn.x << "," << firstUndrawn.y;
                EXPECT_GE(before, enough) << where << " edge " << i << ": its label hides where the line leaves its card";
                EXPECT_GE(after, enough) << where << " edge " << i << ": its label hides where the line reaches its dot";
            }
        }
}

// A state word too long for one line of a card wraps, and its pill grows around both lines.
TEST_F(RelationGraphViewTest, APillGrowsWithItsWrappedWord) {
    for (double width : {900.0, 430.0}) {
        show({{"q", G::after, "Quiet one", StateKind::pause}, {"w", G::after, "Short one", StateKind::done}}, width);
        auto card = host.find(ui::byId("relation-card-q"));
        ASSERT_TRUE(card);
        auto pill = card.find(ui::byKind("StatePill"));
        ASSERT_TRUE(pill);
        auto word = pill.find(ui::byKind("Text"));
        ASSERT_TRUE(word);
        ui::Rect p = pill.frame(), w = word.frame(), c = card.frame();
        EXPECT_GT(w.height, 30) << "the word wraps";
        EXPECT_GE(p.height, w.height) << width;
        EXPECT_LE(p.maxY(), c.maxY() - 12 + 0.5) << "the card grows with it";
        EXPECT_LE(p.maxX(), c.maxX() - 12 + 0.5) << "and it stays inside the card";
    }
}

TEST_F(RelationGraphViewTest, CardsOpenTheirTaskAndThisCardIsAHeading) {
    show(relationTestItems(), 640);
    auto self = host.find(ui::byId("relation-card-this"));
    EXPECT_TRUE(self.hasTrait(ui::AccessibilityTrait::isHeader));
    EXPECT_EQ(self.label(), "This task: This one, " + StateKind(StateKind::run).word(MvLanguage::en));
    EXPECT_EQ(self.kind() == "Button", false);
    host.tap(ui::byId("relation-card-f2"));
    host.tap(ui::byId("relation-card-s1"));
    EXPECT_EQ(opened, (std::vector<std::string>{"m", "s1"}));
    EXPECT_EQ(host.find(ui::byId("relation-card-f2")).hint(), "Opens the task it was merged into");
    EXPECT_TRUE(host.find(ui::byId("relation-card-f2")).find(ui::byText("Merged target")));
    // Only earlier tasks: the right column is an empty one and this card stays between the two.
    show({{"f", G::from, "F", StateKind::done}}, 640);
    auto c = host.find(ui::byId("relation-card-this")).frame();
    auto whole = host.find(ui::byId("relation-columns")).frame();
    EXPECT_DOUBLE_EQ(c.minX() - whole.minX(), RelationGraph::cardWidth + RelationGraph::gap);
    EXPECT_DOUBLE_EQ(whole.width, RelationGraph::columnsWidth);
    show({}, 640);
    EXPECT_FALSE(host.find(ui::byKind("RelationEdge")));
}

TEST(RelationGraphSheet, CloseOnTheCancelKeyAndAtLeastItsSize) {
    int closed = 0;
    ui::Host host(ui::View(RelationGraphSheet{RelationNode::placeholder(MvLanguage::en), relationTestItems(), {}, [&] { ++closed; }}));
    ui::Size s = host.layout({0, 0});
    EXPECT_GE(s.width, RelationGraphSheet::minWidth);
    EXPECT_GE(s.height, RelationGraphSheet::minHeight);
    EXPECT_FALSE(host.find(ui::byId("relation-stacked")).isHidden() && host.find(ui::byId("relation-columns")).isHidden());
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    EXPECT_EQ(closed, 1);
    // At its least width the map has 600 pt and so three columns.
    host.layout({640, 0});
    EXPECT_FALSE(host.find(ui::byId("relation-columns")).isHidden());
    // A map taller than the sheet scrolls, and says so with its indicator; one that fits shows none.
    host.layout({640, RelationGraphSheet::minHeight});
    auto knob = host.find(ui::byKind("ScrollView")).scrollIndicator();
    ASSERT_TRUE(knob) << "eight related tasks overflow the least height";
    EXPECT_GT(knob->height, 0);
    ui::Host small(ui::View(RelationGraphSheet{RelationNode::placeholder(MvLanguage::en), {}, {}, [] {}}));
    small.layout({640, RelationGraphSheet::minHeight});
    EXPECT_FALSE(small.find(ui::byKind("ScrollView")).scrollIndicator());
}

struct RelationListViewTest : ::testing::Test {
    ui::Host host;
    std::vector<std::string> opened;
    int graphs = 0;
    void show(std::vector<RelationItem> items, double width, bool hostGraph, std::optional<RelationNode> self = std::nullopt) {
        std::function<void()> og;
        if (hostGraph) og = [this] { ++graphs; };
        host.setRoot(ui::View(RelationList(std::move(items), std::move(self), [this](const std::string& id) { opened.push_back(id); }, og)));
        host.environment(mvLanguage, MvLanguage(MvLanguage::en));
        host.layout({width, 0});
    }
    int hairlines() {
        return int(host.findAll(ui::byPredicate([](const ui::Found& f) {
                       return f.kind() == "Rectangle" && f.frame().height == 0.5;
                   })).size());
    }
    bool mapButton() {
        auto b = host.find(ui::byId("relation-view-map"));
        return b && !b.isHidden();
    }
};

TEST_F(RelationListViewTest, RowsHairlinesAndOrder) {
    show({{"a", G::after, "A", StateKind::done}}, 500, false);
    EXPECT_EQ(hairlines(), 0);
    show({{"a", G::after, "A", StateKind::done}, {"f", G::from, "F", StateKind::done}, {"s", G::split, "S", StateKind::done}}, 500, false);
    EXPECT_EQ(hairlines(), 2);
    // The outermost view of each identified chain.
    std::vector<ui::Found> rows;
    for (auto& f : host.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().rfind("relation-row-", 0) == 0; })))
        if (rows.empty() || rows.back().identifier() != f.identifier()) rows.push_back(f);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].identifier(), "relation-row-f");
    EXPECT_LT(rows[0].frame().y, rows[1].frame().y);
    EXPECT_EQ(host.find(ui::byId("relation-glyph")).frame().width, StateGlyph{}.size) << "the glyph at its default size";
    show({{"x", G::from, "X", StateKind::run, {}, RelationItem::MergeTarget{"t", "T"}}}, 500, false);
    EXPECT_EQ(host.find(ui::byId("relation-row-x")).hint(), "Opens the task it was merged into");
    host.tap(ui::byId("relation-row-x"));
    EXPECT_EQ(opened, (std::vector<std::string>{"t"}));
}

TEST_F(RelationListViewTest, MapOfferByWidthAndByHost) {
    auto one = std::vector<RelationItem>{{"a", G::after, "A", StateKind::done}};
    show(one, 419, false);
    EXPECT_FALSE(mapButton());
    show(one, 420, false);
    EXPECT_TRUE(mapButton());
    show({}, 600, false);
    EXPECT_FALSE(mapButton());
    show({}, 300, true);
    EXPECT_TRUE(mapButton());
    host.tap(ui::byId("relation-view-map"));
    EXPECT_EQ(graphs, 1);
    EXPECT_TRUE(host.presentations().empty());
    EXPECT_TRUE(RelationList::offersGraph(420, true));
    EXPECT_FALSE(RelationList::offersGraph(419, true));
    EXPECT_FALSE(RelationList::offersGraph(800, false));
}

TEST_F(RelationListViewTest, OwnSheetOpensAndCloses) {
    show(relationTestItems(), 700, false);
    host.tap(ui::byId("relation-view-map"));
    ASSERT_EQ(host.presentations().size(), 1u);
    EXPECT_EQ(host.find(ui::byId("relation-card-this")).label(), "This task: This task");
    host.tap(ui::byId("relation-card-s1"));
    EXPECT_TRUE(host.presentations().empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"s1"}));
    host.tap(ui::byId("relation-view-map"));
    host.tap(ui::byId("relation-sheet-close"));
    EXPECT_TRUE(host.presentations().empty());
    EXPECT_EQ(opened.size(), 1u);
    // The sheet speaks the list's language.
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        host.environment(mvLanguage, lang);
        host.update();
        EXPECT_EQ(host.find(ui::byId("relation-view-map")).find(ui::byKind("Text")).text(), lang.pick("查看脉络图", "View map"));
        host.tap(ui::byId("relation-view-map"));
        EXPECT_TRUE(host.find(ui::byText(lang.pick("脉络图", "Throughline map"))));
        EXPECT_EQ(host.find(ui::byId("relation-sheet-close")).find(ui::byKind("Text")).text(), lang.pick("关闭", "Close"));
        host.tap(ui::byId("relation-sheet-close"));
    }
}

TEST_F(RelationListViewTest, GroupLabelsTakeOneWidthPerLanguage) {
    show(relationTestItems(), 600, true);
    auto en = host.find(ui::byText("Follows")).parent();
    EXPECT_EQ(RelationList::groupLabelWidth(MvLanguage::en), 92);
    EXPECT_EQ(RelationList::groupLabelWidth(MvLanguage::zh), 78);
    auto a = host.find(ui::byId("relation-row-f1")).find(ui::byText("From one")).frame();
    auto b = host.find(ui::byId("relation-row-a1")).find(ui::byText("After one")).frame();
    EXPECT_DOUBLE_EQ(a.x, b.x);
    (void)en;
}

}  // namespace
}  // namespace mv
