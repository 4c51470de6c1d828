#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "MirravelUI/Faces/CharacterFace.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/TaskRow/AnchorCard.hpp"
#include "MirravelUI/TaskRow/BriefingCard.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/MirravelUI/Question/QuestionTestSupport.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

BriefRow briefingTestRow(std::string id, BriefGroup g, StateKind s = StateKind::done) {
    return {id, "t-" + id, "Task " + id, g, s, Who::codex(), "did " + id, "09:00"};
}

TEST(BriefRecords, SpokenLabelParts) {
    const double now = 1'800'000'000;
    BriefRow idle = briefingTestRow("a", BriefGroup::quiet, StateKind::pause);
    idle.time = "";
    EXPECT_EQ(idle.accessibilityLabel(MvLanguage::en, now),
              "Task a, " + StateKind(StateKind::pause).word(MvLanguage::en) + ", Codex · did a");
    BriefRow running = briefingTestRow("b", BriefGroup::running, StateKind::run);
    running.runningSince = now - 120;
    EXPECT_EQ(running.accessibilityLabel(MvLanguage::zh, now),
              "Task b，" + StateKind(StateKind::run).word(MvLanguage::zh) + "，Codex · did b，已进行 2 分钟，09:00");
    EXPECT_EQ(running.elapsedSince(), now - 120);
    running.state = StateKind::wait;
    EXPECT_EQ(running.elapsedSince(), std::nullopt);
    EXPECT_EQ(running.accessibilityLabel(MvLanguage::en, now).find("Running"), std::string::npos);
    BriefRow startless = briefingTestRow("c", BriefGroup::running, StateKind::run);
    EXPECT_EQ(startless.elapsedSince(), std::nullopt);
}

TEST(BriefRecords, GroupsWindowsAndActions) {
    struct Case {
        int raw;
        const char *en, *zh;
        StateKind glyph;
    };
    for (const Case& c : {Case{0, "Needs you", "需要你", StateKind::you}, Case{1, "Results", "有结果", StateKind::done},
                          Case{2, "Needs attention", "需关注", StateKind::risk}, Case{3, "In progress", "进行中", StateKind::run},
                          Case{4, "Waiting", "等待中", StateKind::wait}, Case{5, "No recent activity", "暂无动态", StateKind::pause}}) {
        auto g = BriefGroup::fromRawValue(c.raw);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->title(MvLanguage::en), c.en);
        EXPECT_EQ(g->title(MvLanguage::zh), c.zh);
        EXPECT_EQ(g->glyph(), c.glyph);
    }
    EXPECT_FALSE(BriefGroup::fromRawValue(6));
    EXPECT_FALSE(SitrepGroup::fromRawValue(3));
    EXPECT_FALSE(BriefWindow::fromRawValue("week"));
    EXPECT_EQ(BriefWindow::fromRawValue("day")->label(MvLanguage::zh), "最近 24 小时");
    EXPECT_EQ(BriefWindow(BriefWindow::away).id(), "away");
    EXPECT_EQ(BriefWindow(BriefWindow::away).label(MvLanguage::en), "Since you left");
    EXPECT_EQ(BriefAction::makeOptions({"a", "b"}), BriefAction::makeOptions({"a", "b"}));
    EXPECT_NE(BriefAction::makeOptions({"a", "b"}, 1), BriefAction::makeOptions({"a", "b"}));
    EXPECT_NE(BriefAction::makeApprove(), BriefAction::makeNone());
    EXPECT_EQ(std::hash<BriefAction>{}(BriefAction::makeOptions({"a"}, 0)), std::hash<BriefAction>{}(BriefAction::makeOptions({"a"}, 0)));
}

TEST(SitrepGrouping, OfAndGrouped) {
    EXPECT_EQ(SitrepGroup::of(true, StateKind::risk), SitrepGroup::look);   // the decision is tested first
    EXPECT_EQ(SitrepGroup::of(false, std::nullopt), SitrepGroup::know);
    EXPECT_EQ(SitrepGroup::of(false, StateKind::lost), SitrepGroup::yours);
    EXPECT_EQ(SitrepGroup::of(false, StateKind::unpicked), SitrepGroup::know);
    EXPECT_EQ(SitrepGroup(SitrepGroup::yours).glyph(StateKind::done), StateKind::you);
    EXPECT_EQ(SitrepGroup(SitrepGroup::know).glyph(StateKind::done), StateKind::done);
    EXPECT_EQ(SitrepGroup(SitrepGroup::look).title(MvLanguage::zh), "请你看看");

    struct Entry {
        std::string name;
        SitrepGroup group;
        std::optional<double> at;
    };
    std::function<SitrepGroup(const Entry&)> groupOf = [](const Entry& e) { return e.group; };
    std::function<std::optional<double>(const Entry&)> atOf = [](const Entry& e) { return e.at; };
    EXPECT_TRUE(SitrepGroup::grouped<Entry>({}, groupOf, atOf).empty());
    std::vector<Entry> entries{{"k-old", SitrepGroup::know, 10}, {"k-none1", SitrepGroup::know, std::nullopt},
                               {"y", SitrepGroup::yours, 5},     {"k-new", SitrepGroup::know, 20},
                               {"k-none2", SitrepGroup::know, std::nullopt}};
    auto out = SitrepGroup::grouped(entries, groupOf, atOf);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, SitrepGroup::yours);
    std::vector<std::string> know;
    for (const auto& e : out[1].second) know.push_back(e.name);
    EXPECT_EQ(know, (std::vector<std::string>{"k-new", "k-old", "k-none1", "k-none2"}));
}

struct BriefingCardTest : ::testing::Test {
    platform::loop::ManualClock clock;
    ui::Host host;
    std::vector<std::string> log;
    std::string window = "away";

    BriefingCard card(std::vector<BriefRow> rows, BriefData data = BriefData::current) {
        BriefingCard c;
        c.lead = "Lead";
        c.windows = {BriefWindow::away, BriefWindow::day};
        c.window = ui::Binding<std::string>([this] { return window; }, [this](std::string w) { window = w; });
        c.rows = std::move(rows);
        c.data = data;
        c.open = [this](const BriefRow& r) { log.push_back("open " + r.id); };
        c.approve = [this](const BriefRow& r) { log.push_back("approve " + r.id); };
        c.answer = [this](const BriefRow& r, int i) { log.push_back("answer " + r.id + " " + std::to_string(i)); };
        return c;
    }
    void show(const BriefingCard& c) {
        host.setRoot(ui::View(c));
        host.environment(mvLanguage, MvLanguage(MvLanguage::en));
        host.layout({420, 0});
    }
    std::vector<std::string> headings() {
        std::vector<std::string> out;
        std::string last;
        for (auto& f : host.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().rfind("briefing-heading-", 0) == 0; }))) {
            if (f.identifier() == last) continue;   // the same view, further down its chain of modifiers
            last = f.identifier();
            out.push_back(f.text());
        }
        return out;
    }
};

TEST_F(BriefingCardTest, EmptyStates) {
    show(card({}));
    EXPECT_TRUE(host.find(ui::byText("No updates during this period.")));
    EXPECT_FALSE(host.find(ui::byId("briefing-chip-0")));
    show(card({}, BriefData::loading));
    EXPECT_TRUE(host.find(ui::byText("Loading updates for this period…")));
    EXPECT_TRUE(headings().empty());
    show(card({briefingTestRow("a", BriefGroup::done)}, BriefData::unavailable));
    auto notice = host.find(ui::byId("briefing-notice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice.find(ui::byText("Status unavailable")));
    EXPECT_EQ(headings(), (std::vector<std::string>{"Results"}));
    EXPECT_EQ(BriefingCard::emptyLine(BriefData::current, MvLanguage::zh), (std::pair<std::string, bool>{"这段时间暂无更新。", true}));
    EXPECT_FALSE(BriefingCard::emptyLine(BriefData::loading, MvLanguage::en).second);
}

TEST_F(BriefingCardTest, GroupsInOrderAndChipsFilter) {
    show(card({briefingTestRow("w1", BriefGroup::waiting), briefingTestRow("y1", BriefGroup::you), briefingTestRow("w2", BriefGroup::waiting),
               briefingTestRow("d1", BriefGroup::done)}));
    EXPECT_EQ(headings(), (std::vector<std::string>{"Needs you", "Results", "Waiting"}));
    EXPECT_LT(host.find(ui::byId("briefing-row-w1")).frame().y, host.find(ui::byId("briefing-row-w2")).frame().y);
    EXPECT_EQ(host.find(ui::byId("briefing-chip-4")).text(), "Waiting 2");
    host.tap(ui::byId("briefing-chip-1"));
    EXPECT_EQ(headings(), (std::vector<std::string>{"Results"}));
    EXPECT_TRUE(host.find(ui::byId("briefing-chip-1")).hasTrait(ui::AccessibilityTrait::isSelected));
    bool animated = false;
    for (const auto& m : host.motion())
        if (m.kind == ui::MotionRecord::Kind::stateChange && m.animation && m.animation->duration == 0.2) animated = true;
    EXPECT_TRUE(animated);
    host.tap(ui::byId("briefing-chip-1"));
    EXPECT_EQ(headings().size(), 3u);
    // A filter whose group loses its rows selects no chip and shows the empty line.
    host.tap(ui::byId("briefing-chip-1"));
    show(card({briefingTestRow("y1", BriefGroup::you)}));
    EXPECT_TRUE(headings().empty());
    EXPECT_TRUE(host.find(ui::byText("No updates during this period.")));
    EXPECT_FALSE(host.find(ui::byId("briefing-chip-0")).hasTrait(ui::AccessibilityTrait::isSelected));
}

TEST_F(BriefingCardTest, InlineOptionsAndApproval) {
    BriefRow q = briefingTestRow("q", BriefGroup::you, StateKind::you);
    q.action = BriefAction::makeOptions({"One", "Two"}, 1);
    BriefRow a = briefingTestRow("a", BriefGroup::you, StateKind::you);
    a.action = BriefAction::makeApprove();
    show(card({q, a}));
    auto first = host.find(ui::byId("briefing-answer-q-0"));
    auto second = host.find(ui::byId("briefing-answer-q-1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second.find(ui::byText("Two")).foregroundToken(), ui::ShapeStyle(MvColor::onInk()).token());
    EXPECT_EQ(first.find(ui::byText("One")).foregroundToken(), ui::ShapeStyle(MvColor::ink()).token());
    EXPECT_FALSE(host.find(ui::byId("briefing-row-q")).find(ui::byText("09:00")));
    // pulled up 4 pt into the row's bottom margin
    EXPECT_NEAR(first.frame().y, host.find(ui::byId("briefing-row-q")).frame().maxY() - 4, 0.01);
    host.tap(ui::byId("briefing-answer-q-0"));
    EXPECT_TRUE(host.find(ui::byText("Approve")));
    host.tap(ui::byId("briefing-review-a"));
    EXPECT_EQ(log, (std::vector<std::string>{"answer q 0", "open a"}));
    BriefingCard off = card({q});
    off.inlineActions = false;
    show(off);
    EXPECT_FALSE(host.find(ui::byId("briefing-answer-q-0")));
    EXPECT_TRUE(host.find(ui::byId("briefing-row-q")).find(ui::byText("09:00")));
}

// A row answered elsewhere drops out and the next request's row takes its place: the countdown started on the
// first approves neither of them.
TEST_F(BriefingCardTest, AnApproveCountdownBelongsToItsRow) {
    auto approveRow = [](std::string id) {
        BriefRow r = briefingTestRow(std::move(id), BriefGroup::you, StateKind::you);
        r.action = BriefAction::makeApprove();
        return r;
    };
    auto advance = [&](double s) {
        clock.advance(s);
        testkit::redraw(host, {420, 0});
    };
    show(card({approveRow("a")}));
    ASSERT_TRUE(host.tap(ui::byText("Approve")));
    advance(1);
    show(card({approveRow("b")}));
    EXPECT_TRUE(host.find(ui::byText("Approve")));
    advance(5);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(host.tap(ui::byText("Approve")));
    advance(3);
    EXPECT_EQ(log, (std::vector<std::string>{"approve b"}));
}

TEST_F(BriefingCardTest, HeaderAndPeriodSwitch) {
    BriefingCard c = card({});
    c.windows = {BriefWindow::day};
    show(c);
    EXPECT_TRUE(host.find(ui::byKind("SegmentedSwitch")));
    c.windows = {};
    c.lead.reset();
    c.sub = "Sub only";
    show(c);
    EXPECT_FALSE(host.find(ui::byKind("SegmentedSwitch")));
    EXPECT_FALSE(host.find(ui::byText("Sub only")));
    show(card({}));
    host.tap(ui::byText("Last 24 hours"));
    EXPECT_EQ(window, "day");
}

// The companion's head rises a quarter of her face above its frame: the header gives it room inside the card's
// margin, and no character's picture runs off its own top edge, so the cap is drawn round, not cut flat.
TEST_F(BriefingCardTest, TheHeaderFaceIsDrawnWholeInsideTheCard) {
    show(card({}));
    auto face = host.find(ui::byKind("ZuliFace"));
    ASSERT_TRUE(face);
    auto lead = host.find(ui::byText("Lead"));
    EXPECT_GE(face.frame().y - CharacterFace::headRoom(36), lead.frame().y - 0.5) << "the head inside the header";
    EXPECT_GE(face.frame().y - CharacterFace::headRoom(36), 12 - 0.5) << "below the card's top margin";
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MV_SOURCE_DIR) / "resources")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("char-", 0) != 0 || entry.path().extension() != ".png") continue;
        ++pictures;
        cairo_surface_t* img = cairo_image_surface_create_from_png(entry.path().c_str());
        ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS) << name;
        cairo_surface_flush(img);
        const unsigned char* top = cairo_image_surface_get_data(img);   // the first row, ARGB
        int touching = 0;
        for (int x = 0; x < cairo_image_surface_get_width(img); ++x) touching += top[x * 4 + 3] > 0;
        EXPECT_EQ(touching, 0) << name << ": cut at its top edge";
        cairo_surface_destroy(img);
    }
    EXPECT_GE(pictures, 3);
}

TEST(AnchorCard, StepAndOpen) {
    bool done = false;
    int opened = 0;
    auto make = [&](std::optional<std::string> step) {
        return ui::View(AnchorCard{"Fix login", StateKind::run, std::move(step),
                                   ui::Binding<bool>([&] { return done; }, [&](bool v) { done = v; }), [&] { ++opened; }})
            .environment(mvLanguage, MvLanguage(MvLanguage::en));
    };
    ui::Host host(make(std::nullopt));
    host.layout({320, 0});
    EXPECT_TRUE(host.find(ui::byText("Your focus")));
    EXPECT_FALSE(host.find(ui::byId("step-check")));
    host.setRoot(make(std::string("Review the copy")));
    host.layout({320, 0});
    auto check = host.find(ui::byId("step-check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check.value(), "Not done");
    EXPECT_TRUE(check.hasTrait(ui::AccessibilityTrait::isToggle));
    host.tap(ui::byId("step-check"));
    EXPECT_TRUE(done);
    EXPECT_EQ(host.find(ui::byId("step-check")).value(), "Done");
    EXPECT_TRUE(host.find(ui::byText("Marked complete")));
    host.tap(ui::byId("step-check"));
    EXPECT_FALSE(done);
    int feedback = 0;
    for (const auto& m : host.motion()) feedback += m.kind == ui::MotionRecord::Kind::feedback ? 1 : 0;
    EXPECT_EQ(feedback, 2);
    host.tap(ui::byId("anchor-open"));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(done);
}

TEST(AnchorCard, WordsInBothLanguages) {
    struct Case {
        MvLanguage::Value lang;
        const char *heading, *next, *marked, *notDone, *isDone;
    } cases[] = {{MvLanguage::en, "Your focus", "Your next step", "Marked complete", "Not done", "Done"},
                 {MvLanguage::zh, "你在做", "需要你完成", "已标记完成", "未完成", "已完成"}};
    for (const auto& c : cases) {
        bool done = false;
        ui::Host host(ui::View(AnchorCard{"Fix login", StateKind::run, std::string("Review the copy"),
                                          ui::Binding<bool>([&] { return done; }, [&](bool v) { done = v; }), [] {}})
                          .environment(mvLanguage, MvLanguage(c.lang)));
        host.layout({320, 0});
        EXPECT_TRUE(host.find(ui::byText(c.heading))) << c.heading;
        EXPECT_TRUE(host.find(ui::byText(c.next))) << c.next;
        EXPECT_EQ(host.find(ui::byId("step-check")).value(), c.notDone);
        host.tap(ui::byId("step-check"));
        EXPECT_TRUE(host.find(ui::byText(c.marked))) << c.marked;
        EXPECT_EQ(host.find(ui::byId("step-check")).value(), c.isDone);
    }
}

}  // namespace
}  // namespace mv
