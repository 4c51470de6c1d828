// A weight set around a text style holds: each control's text, laid out, in the weight it asks for.
#include <gtest/gtest.h>

#include "MirravelUI/Controls/MacChip.hpp"
#include "MirravelUI/Controls/MvEmpty.hpp"
#include "MirravelUI/Controls/SegmentedSwitch.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "MirravelUI/Question/ClickToApprove.hpp"
#include "MirravelUI/Question/FaceReuseLine.hpp"
#include "MirravelUI/Question/PhoneApproveButton.hpp"
#include "MirravelUI/Question/PreferenceOffer.hpp"
#include "MirravelUI/Question/QuestionDisclosure.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace {

using namespace mv;

TEST(MvFontWeight, AWeightAroundATextStyleWins) {
    platform::loop::ManualClock clock(1000.0);
    struct Case {
        const char* name;
        ui::View view;
        std::string text;
        ui::Weight weight;
        double size;
    };
    const Case cases[] = {
        {"plain", ui::Text("Plain").modifier(mvFont(MvTextStyle::row)).fontWeight(ui::Weight::bold), "Plain", ui::Weight::bold, 15.5},
        {"style alone", ui::Text("Row").modifier(mvFont(MvTextStyle::row)), "Row", ui::Weight::semibold, 15.5},
        {"Mac chip", MacChip(MacChipModel("Studio", "laptopcomputer", 2, true)), "Studio", ui::Weight::regular, 12},
        {"segment", SegmentedSwitch({{"a", "Logos"}, {"b", "Characters"}}, ui::Binding<std::string>::constant("a")), "Logos",
         ui::Weight::semibold, 14},
        {"empty action", MvEmpty{MvEmptyKind::empty, "Nothing here", 0, MvEmptyAction{"Refresh", [] {}}}, "Refresh",
         ui::Weight::semibold, 14},
        {"compact approve", ClickToApprove{"Allow", true, std::nullopt, [] {}}, "Allow", ui::Weight::semibold, 14},
        {"phone approve", PhoneApproveButton{PhoneApproveMode::faceTap, false, true, std::nullopt, {}, {}},
         ApprovalWords::tap(MvLanguage::en), ui::Weight::semibold, 14},
        {"preference offer", PreferenceOffer{"Always allow npm test?", [] {}, [] {}}, "Save preference", ui::Weight::semibold, 14},
        {"disclosure", QuestionDisclosure("Command", [] { return ui::Text("ls"); }), "Command", ui::Weight::medium, 14},
        {"face reuse", FaceReuseLine{1010, false}, ApprovalWords::faceReuse(10, MvLanguage::en), ui::Weight::regular, 12},
    };
    for (const auto& c : cases) {
        ui::Host host(ui::View(c.view).environment(mvLanguage, MvLanguage(MvLanguage::en)));
        host.layout({360, 0});
        auto t = host.find(ui::byText(c.text));
        ASSERT_TRUE(t) << c.name << "\n" << host.dump();
        EXPECT_EQ(t.font().fontWeight, c.weight) << c.name;
        EXPECT_DOUBLE_EQ(t.font().pointSize, c.size) << c.name;
        EXPECT_TRUE(t.font().monoDigits) << c.name;
    }
}

}  // namespace
