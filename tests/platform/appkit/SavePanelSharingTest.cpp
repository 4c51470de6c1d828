#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/appkit/SavePanel.hpp"
#include "platform/appkit/SharingServicePicker.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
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

TEST(SavePanel, AsksBeforeGivingBackANameSomethingHolds) {
    ak::SavePanel::reset();
    namespace pb = platform::base;
    std::string dir = *pb::Env::nonEmpty("MV_TEST_TREE") + "/save-panel";
    pb::makeDirs(dir, 0700);
    pb::writeAtomic(dir + "/taken.png", "mine", 0600);
    ASSERT_EQ(::symlink("/nowhere/at/all", (dir + "/link.png").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        bool replace;
        bool given;
        bool asked;
    };
    std::vector<Case> cases{
        {"a free name", dir + "/free.png", false, true, false},
        {"a file, not agreed", dir + "/taken.png", false, false, true},
        {"a file, agreed", dir + "/taken.png", true, true, true},
        {"a dangling link, not agreed", dir + "/link.png", false, false, true},
        {"a dangling link, agreed", dir + "/link.png", true, true, true},
    };
    for (auto& c : cases) {
        ak::SavePanel::scriptSaveAt(c.path, c.replace);
        ak::SavePanel panel;
        auto got = panel.runModal();
        EXPECT_EQ(got, c.given ? std::optional(c.path) : std::nullopt) << c.name;
        EXPECT_EQ(ak::SavePanel::shown().back().askedToReplace, c.asked) << c.name;
    }
    ak::SavePanel::scriptSaveInFolder(dir, true);
    ak::SavePanel panel;
    panel.nameFieldStringValue = "taken.png";
    EXPECT_EQ(panel.runModal(), std::optional(dir + "/taken.png"));
    EXPECT_EQ(*pb::readFile(dir + "/taken.png"), "mine") << "the panel itself writes nothing";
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
