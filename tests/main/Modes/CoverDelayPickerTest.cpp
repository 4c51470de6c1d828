// The cover delay picker: every stored value, odd ones included, shows as exactly one choice, the one the away
// guard counts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "main/Modes/CoverDelayPicker.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

TEST(CoverDelayPicker, EveryStoredValueShowsAsOneSensibleChoiceTable) {
    struct Case {
        double stored;
        const char* en;
        const char* zh;
        size_t options;
    } cases[] = {
        {0, "Automatic", "自动", 6},
        {-5, "Automatic", "自动", 6},
        {std::numeric_limits<double>::quiet_NaN(), "Automatic", "自动", 6},
        {std::numeric_limits<double>::infinity(), "Automatic", "自动", 6},
        {900, "15 min", "15 分钟", 6},
        {3600.5, "1 hr", "1 小时", 6},
        {45, "2 min", "2 分钟", 7},
        {5400, "90 min", "90 分钟", 7},
        {7200, "2 hr", "2 小时", 7},
        {1e12, "16666667 min", "16666667 分钟", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const double shown = CoverDelayPicker::shown(c.stored);
        auto options = CoverDelayPicker::options(c.stored);
        EXPECT_EQ(options.size(), c.options);
        EXPECT_EQ(std::count(options.begin(), options.end(), shown), 1);
        std::set<std::string> labels;
        for (double o : options) labels.insert(CoverDelayPicker::label(o, false));
        EXPECT_EQ(labels.size(), options.size()) << "no two choices read alike";
        EXPECT_EQ(CoverDelayPicker::label(shown, false), c.en);
        EXPECT_EQ(CoverDelayPicker::label(shown, true), c.zh);
        // Drawn: the picker shows that choice, with the automatic line only for automatic.
        platform::base::Defaults defaults("app.mirravel.test.coverdelaypicker");
        defaults.setDouble(CoverDelayPicker::kKey, c.stored);
        ui::Host h(ui::view(CoverDelayPicker{&defaults}));
        h.layout({640, 0});
        auto picker = h.find(ui::byId("coverDelay.picker"));
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker.find(ui::byText(c.en)));
        EXPECT_EQ(bool(h.find(ui::byText("Follows macOS, or after 10 min"))), shown == 0);
    }
}

}  // namespace
}  // namespace mv
