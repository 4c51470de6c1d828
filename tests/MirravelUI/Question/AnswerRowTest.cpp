// The answer row's width rule and its two layout passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MirravelUI/Question/AnswerRow.hpp"
#include "platform/ui/Host.hpp"

using namespace mv;
namespace ui = platform::ui;

namespace {
void expectWidths(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << i;
}
}  // namespace

TEST(AnswerRow, WidthRuleWorkedExamples) {
    struct Case {
        double total;
        std::vector<double> ideal;
        std::vector<bool> grows;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {300, {60, 80, 40}, {true, true, true}, {94.67, 94.67, 94.67}},
        {300, {60, 80, 40}, {true, true, false}, {122, 122, 40}},
        {400, {200, 50, 40}, {true, true, false}, {247, 97, 40}},
        {300, {200, 50, 40}, {true, true, false}, {200, 50, 40}},
        {300, {60, 80}, {false, false}, {60, 80}},
        {300, {}, {}, {}},
        {100, {100}, {true}, {100}},  // exactly the share fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        expectWidths(AnswerRow::widths(c.total, c.ideal, c.grows, 8), c.widths);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto crowded = AnswerRow::widths(300, {nan, 50}, {true, true}, 8);
    EXPECT_TRUE(std::isnan(crowded[0]));  // a width that is no number does not fit the share
}

namespace {
ui::View box(double w, double h) { return ui::View(ui::Color::gray()).frame(ui::Frame().idealWidth(w).minHeight(h).maxWidth(ui::infinity)); }
ui::View fixedBox(double w, double h, const char* id) { return ui::View(ui::Color::gray()).frame(w, h).accessibilityIdentifier(id); }
}  // namespace

TEST(AnswerRow, PlacesChildrenLeftToRight) {
    ui::Host host(AnswerRow()({fixedBox(60, 20, "a"), fixedBox(80, 30, "b"),
                               fixedBox(40, 10, "c").layoutValue(AnswerRow::Grows, false)}));
    const auto size = host.layout({300, 0});
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 30);
    EXPECT_EQ(host.find(ui::byId("a")).frame().x, 0);
    EXPECT_EQ(host.find(ui::byId("b")).frame().x, 130);
    EXPECT_EQ(host.find(ui::byId("c")).frame().x, 260);
}

TEST(AnswerRow, EmptySingleAndOverflowingRows) {
    ui::Host empty(AnswerRow()({}));
    EXPECT_EQ(empty.layout({250, 0}).height, 0);
    EXPECT_EQ(empty.fittingSize().width, 0);

    ui::Host natural(AnswerRow()({fixedBox(200, 20, "a"), fixedBox(150, 20, "b")}));
    EXPECT_EQ(natural.fittingSize(100).width, 358);  // never narrower than its children
    EXPECT_EQ(natural.fittingSize().width, 358);

    ui::Host alone(AnswerRow()({box(50, 20).accessibilityIdentifier("only")}));
    alone.layout({240, 0});
    EXPECT_EQ(alone.find(ui::byId("only")).frame().width, 240);

    ui::Host kept(AnswerRow()({fixedBox(50, 20, "only").layoutValue(AnswerRow::Grows, false)}));
    kept.layout({240, 0});
    EXPECT_EQ(kept.find(ui::byId("only")).frame().x, 0);
    EXPECT_EQ(kept.find(ui::byId("only")).frame().width, 50);
}
