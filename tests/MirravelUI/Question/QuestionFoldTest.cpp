// Fold limit, disclosure, stacked card, Mac hover, press style, preference offer and the status lines.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/FoldLimit.hpp"
#include "MirravelUI/Question/MacHover.hpp"
#include "MirravelUI/Question/PreferenceOffer.hpp"
#include "MirravelUI/Question/QuestionDisclosure.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionPress.hpp"
#include "MirravelUI/Question/RequestNoteLine.hpp"
#include "MirravelUI/Question/RequestStatusLine.hpp"
#include "MirravelUI/Question/StackedCard.hpp"
#include "platform/ui/Host.hpp"

using namespace mv;
namespace ui = platform::ui;

TEST(FoldLimit, FoldsOnlyWellPastTheLimit) {
    struct Case { double full, line; bool isLong; };
    const Case cases[] = {{0, 0, false}, {100, 0, false}, {5 * 16, 16, false}, {5.4 * 16, 16, false},
                          {5.5 * 16, 16, true}, {6 * 16, 16, true}, {0, 16, false}};
    for (const auto& c : cases) EXPECT_EQ(FoldLimit::isLong(c.full, c.line, 3), c.isLong) << c.full / std::max(c.line, 1.0);
    EXPECT_EQ(FoldLimit::slack, 2);
}

namespace {
// A paragraph that wraps onto about n lines at the test's width.
std::string words(int n) {
    std::string s = "word";
    for (int i = 1; i < n * 6; ++i) s += " word";
    return s;
}
struct FoldHost {
    bool folds = true;
    ui::Host host;
    double show(const std::string& text, bool expanded) {
        host.setRoot(ui::Text(text)
                         .accessibilityIdentifier("context")
                         .modifier(foldLimit(3, expanded, ui::Binding<bool>([this] { return folds; },
                                                                            [this](bool v) { folds = v; }))));
        host.layout({300, 0});
        host.update();
        host.update();
        return host.find(ui::byId("context")).frame().height;
    }
};
}  // namespace

TEST(FoldLimit, CutsALongTextUntilExpanded) {
    FoldHost two;
    const double h2 = two.show(words(2), false);
    EXPECT_FALSE(two.folds);  // the first showing writes false

    FoldHost many;
    const double cut = many.show(words(12), false);
    EXPECT_TRUE(many.folds);
    EXPECT_GT(cut, h2);
    const double open = many.show(words(12), true);
    EXPECT_TRUE(many.folds);  // still long while expanded
    EXPECT_GT(open, cut * 2);  // all of it, against three lines

    FoldHost empty;
    empty.show("", false);
    EXPECT_FALSE(empty.folds);
}

TEST(QuestionDisclosure, OpensAndClosesOnTheTitle) {
    int built = 0;
    auto content = [&] {
        ++built;
        return ui::View(ui::Text("rm -rf build"));
    };
    ui::Host host(QuestionDisclosure("Full request", content));
    host.layout({300, 0});
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(host.find(ui::byText("rm -rf build")));
    auto title = host.find(ui::byKind("Button"));
    EXPECT_EQ(title.value(), MvLanguage::current().pick("已收起", "Collapsed"));
    host.tap(ui::byText("Full request"));
    EXPECT_TRUE(host.find(ui::byText("rm -rf build")));
    EXPECT_EQ(host.find(ui::byKind("Button")).value(), MvLanguage::current().pick("已展开", "Expanded"));
    host.tap(ui::byText("Full request"));
    EXPECT_FALSE(host.find(ui::byText("rm -rf build")));

    ui::Host open(QuestionDisclosure("Full request", true, content));
    open.layout({300, 0});
    EXPECT_TRUE(open.find(ui::byText("rm -rf build")));
}

TEST(StackedCard, DepthAddsBottomRoom) {
    auto heightAt = [](int depth) {
        ui::Host host(StackedCard(depth, [] { return ui::View(ui::Color::gray()).frame(100, 50); }));
        return host.layout({200, 0}).height;
    };
    EXPECT_EQ(heightAt(0), 50);
    EXPECT_EQ(heightAt(1), 57);
    EXPECT_EQ(heightAt(2), 64);
    EXPECT_EQ(heightAt(5), 64);
    EXPECT_EQ(heightAt(-1), 50);
    EXPECT_EQ(StackedCard(7, {}).depth, 2);
    EXPECT_EQ(StackedCard(-3, {}).depth, 0);
}

TEST(MacHover, LightsOnlyInTheMacKeyboardMode) {
    EXPECT_EQ(MacHover::opacity(true, false), 0.06);
    EXPECT_EQ(MacHover::opacity(true, true), 0.14);
    EXPECT_EQ(MacHover::opacity(false, true), 0);
    auto row = ui::Text("Option").accessibilityIdentifier("row").modifier(MacHover{ui::RoundedRectangle(10), false});

    ui::Host outside(row);
    outside.layout({200, 0});
    EXPECT_FALSE(outside.hover(ui::byId("row"), true));  // no hover tracking at all

    ui::Host mac(row.modifier(useQuestionMac(QuestionMac{"q1"})));
    mac.layout({200, 0});
    EXPECT_TRUE(mac.hover(ui::byId("row"), true));
    EXPECT_TRUE(mac.hover(ui::byId("row"), false));
}

TEST(QuestionPress, ShrinksWhilePressedUnlessMotionIsReduced) {
    EXPECT_EQ(QuestionPress::scale(true, false), 0.97);
    EXPECT_EQ(QuestionPress::scale(true, true), 1);
    EXPECT_EQ(QuestionPress::scale(false, false), 1);
    for (bool reduce : {false, true}) {
        ui::Host host(ui::Button("Yes", [] {}).buttonStyle(QuestionPress::style()).accessibilityIdentifier("yes"));
        host.environment(ui::env::reduceMotion, reduce);
        host.layout({200, 0});
        EXPECT_EQ(host.find(ui::byText("Yes")).prop("scale"), "1,1");
        ASSERT_TRUE(host.setPressed(ui::byId("yes"), true));
        // The label as drawn while the pointer holds it down, and the spring it moves with.
        EXPECT_EQ(host.find(ui::byText("Yes")).prop("scale"), reduce ? "1,1" : "0.97,0.97") << reduce;
        bool sprang = false;
        for (const auto& m : host.motion())
            sprang = sprang || (m.kind == ui::MotionRecord::Kind::implicitAnimation && m.animation &&
                                m.animation->describe() == "spring(0.15,0.85,0)");
        EXPECT_EQ(sprang, !reduce);
        ASSERT_TRUE(host.setPressed(ui::byId("yes"), false));
        EXPECT_EQ(host.find(ui::byText("Yes")).prop("scale"), "1,1");
    }
}

TEST(PreferenceOffer, EachButtonCallsOneClosure) {
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        int accepted = 0, declined = 0;
        ui::Host host(ui::View(PreferenceOffer{"Always allow npm test?", [&] { ++accepted; }, [&] { ++declined; }})
                          .environment(mvLanguage, lang));
        host.layout({320, 0});
        EXPECT_TRUE(host.find(ui::byText("Always allow npm test?")));
        host.tap(ui::byText(lang.pick("每次问我", "Ask me each time")));
        EXPECT_EQ(declined, 1);
        EXPECT_EQ(accepted, 0);
        host.tap(ui::byText(lang.pick("记住此偏好", "Save preference")));
        EXPECT_EQ(accepted, 1);
        EXPECT_TRUE(host.find(ui::byText("Always allow npm test?")));  // it stays
    }
}

TEST(RequestStatusLine, OneElementLabelledWithTheSentence) {
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        ui::Host host(ui::View(RequestStatusLine{RequestStatus(RequestStatus::Stage::resulted)})
                          .accessibilityIdentifier("line")
                          .environment(mvLanguage, lang));
        host.layout({300, 0});
        EXPECT_EQ(host.find(ui::byId("line")).label(), lang.pick("Agent 提交了结果", "Agent posted a result"));

        ui::Host note(ui::View(RequestNoteLine{RequestNote::sessionStopped}).accessibilityIdentifier("note").environment(mvLanguage, lang));
        note.layout({300, 0});
        EXPECT_EQ(note.find(ui::byId("note")).label(), lang.pick("会话已停止", "Session stopped"));
        EXPECT_EQ(note.find(ui::byKind("Image")).font().pointSize, 12);
    }
}
