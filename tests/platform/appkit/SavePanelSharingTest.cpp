#include <gtest/gtest.h>

#include "platform/appkit/SavePanel.hpp"
#include "platform/appkit/SharingServicePicker.hpp"
#include "platform/loop/Clock.hpp"

namespace ak = platform::appkit;

TEST(SavePanel, AnswersAsScriptedAndCancelsWithoutAnAnswer) {
    ak::SavePanel::reset();
    ak::SavePanel::scriptSaveInFolder("/home/p/Pictures");
    ak::SavePanel::scriptCancel();
    ak::SavePanel::scriptSaveAt("/home/p/x.png");
    ak::SavePanel panel;
    panel.allowedContentTypes = {"public.png"};
    panel.nameFieldStringValue = "Mirravel-2026-03-03.png";
    EXPECT_EQ(panel.runModal(), std::optional<std::string>("/home/p/Pictures/Mirravel-2026-03-03.png"));
    EXPECT_EQ(panel.runModal(), std::nullopt);
    EXPECT_EQ(panel.runModal(), std::optional<std::string>("/home/p/x.png"));
    EXPECT_EQ(panel.runModal(), std::nullopt) << "no one to ask: cancelled";
    ASSERT_EQ(ak::SavePanel::shown().size(), 4u);
    EXPECT_EQ(ak::SavePanel::shown()[0].allowedContentTypes, std::vector<std::string>{"public.png"});
    EXPECT_EQ(ak::SavePanel::shown()[0].proposedName, "Mirravel-2026-03-03.png");
    ak::SavePanel::reset();
}

namespace {
struct Chooser : ak::SharingServicePickerDelegate {
    std::vector<std::optional<std::string>> heard;
    void didChooseSharingService(const std::optional<ak::SharingService>& s) override {
        heard.push_back(s ? std::optional(s->title) : std::nullopt);
    }
};
}  // namespace

TEST(SharingServicePicker, TellsItsDelegateTheChoiceOnTheMainQueue) {
    platform::loop::ManualClock clock;
    ak::SharingServicePicker::reset();
    auto chooser = std::make_shared<Chooser>();
    ak::SharingServicePicker picker({"/tmp/a.png"});
    picker.delegate = chooser;
    picker.show({0, 0, 80, 24}, ak::RectEdge::minY);
    picker.show({0, 0, 80, 24}, ak::RectEdge::minY);
    EXPECT_EQ(ak::SharingServicePicker::open(), 2);
    ASSERT_EQ(ak::SharingServicePicker::shown().size(), 2u);
    EXPECT_EQ(ak::SharingServicePicker::shown()[0].items, std::vector<std::string>{"/tmp/a.png"});
    EXPECT_EQ(ak::SharingServicePicker::shown()[0].edge, ak::RectEdge::minY);
    EXPECT_TRUE(ak::SharingServicePicker::answer("Mail"));
    EXPECT_TRUE(chooser->heard.empty()) << "delivered on the main queue, not inside the answer";
    clock.advance(0);
    EXPECT_TRUE(ak::SharingServicePicker::answer(std::nullopt));
    clock.advance(0);
    EXPECT_EQ(chooser->heard, (std::vector<std::optional<std::string>>{"Mail", std::nullopt}));
    EXPECT_FALSE(ak::SharingServicePicker::answer("Mail")) << "no picker open";
    // A delegate gone before the answer hears nothing, and nothing breaks.
    picker.show({}, ak::RectEdge::minY);
    chooser.reset();
    EXPECT_TRUE(ak::SharingServicePicker::answer("Mail"));
    clock.advance(0);
    ak::SharingServicePicker::reset();
}
