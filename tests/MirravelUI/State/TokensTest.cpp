#include <gtest/gtest.h>

#include "MirravelUI/State/MvKey.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

TEST(MvTextStyle, TableOfStyles) {
    struct Row {
        MvTextStyle::Value style;
        double base;
        ui::Weight weight;
        ui::TextStyle relative;
    };
    const Row rows[] = {
        {MvTextStyle::page, 30, ui::Weight::bold, ui::TextStyle::largeTitle},
        {MvTextStyle::title, 26, ui::Weight::bold, ui::TextStyle::title},
        {MvTextStyle::anchor, 20, ui::Weight::bold, ui::TextStyle::title3},
        {MvTextStyle::row, 15.5, ui::Weight::semibold, ui::TextStyle::body},
        {MvTextStyle::body, 14, ui::Weight::regular, ui::TextStyle::callout},
        {MvTextStyle::note, 12, ui::Weight::semibold, ui::TextStyle::caption},
    };
    for (const auto& r : rows) {
        MvTextStyle s = r.style;
        SCOPED_TRACE(s.name());
        EXPECT_EQ(s.base(), r.base);
        EXPECT_EQ(s.weight(), r.weight);
        EXPECT_EQ(s.relative(), r.relative);
        // At the default type size the font is the base size, with figures of equal width.
        ui::Font f = s.font();
        EXPECT_DOUBLE_EQ(f.pointSize, r.base);
        EXPECT_EQ(f.fontWeight, r.weight);
        EXPECT_TRUE(f.monoDigits);
        EXPECT_EQ(f.fontDesign, ui::Design::standard);
    }
}

TEST(MvTextStyle, SizesFollowTheTypeSize) {
    MvTextStyle row = MvTextStyle::row;
    EXPECT_GT(row.size(ui::DynamicTypeSize::accessibility3), row.size(ui::DynamicTypeSize::large));
    EXPECT_LT(row.size(ui::DynamicTypeSize::xSmall), row.size(ui::DynamicTypeSize::large));
    EXPECT_DOUBLE_EQ(row.size(ui::DynamicTypeSize::xxLarge),
                     ui::scaledMetric(15.5, ui::DynamicTypeSize::xxLarge, ui::TextStyle::body));
}

TEST(MvShadow, Levels) {
    MvShadow low = MvShadow::low, raised = MvShadow::raised;
    EXPECT_EQ(low.opacity(), 0.05);
    EXPECT_EQ(low.radius(), 9);
    EXPECT_EQ(low.y(), 6);
    EXPECT_EQ(raised.opacity(), 0.14);
    EXPECT_EQ(raised.radius(), 24);
    EXPECT_EQ(raised.y(), 12);
    EXPECT_EQ(mvMinTarget, 44);
}

}  // namespace
}  // namespace mv
