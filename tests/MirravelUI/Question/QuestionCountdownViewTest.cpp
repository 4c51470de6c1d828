// The send-undo countdown over a held control, and the held control's accessibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cairo.h>

#include <cstring>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/HeldAccessibility.hpp"
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionCountdown.hpp"
#include "MirravelUI/Question/QuestionHold.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/MirravelUI/Question/QuestionTestSupport.hpp"

using namespace mv;
namespace ui = platform::ui;
using platform::loop::ManualClock;
using Pieces = std::vector<std::pair<double, double>>;

TEST(QuestionCountdown, OutlinePieces) {
    EXPECT_EQ(QuestionCountdown::Outline::pieces(1), (Pieces{{0, 1}}));
    EXPECT_EQ(QuestionCountdown::Outline::pieces(1.5), (Pieces{{0, 1}}));
    EXPECT_EQ(QuestionCountdown::Outline::pieces(0.75), (Pieces{{0, 0.75}}));
    auto over = QuestionCountdown::Outline::pieces(0.8);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_NEAR(over[0].first, 0.95, 1e-12);
    EXPECT_EQ(over[0].second, 1);
    EXPECT_EQ(over[1], (std::pair<double, double>{0, 0.75}));
    auto half = QuestionCountdown::Outline::pieces(0.5);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0].first, 0.25, 1e-12);
    EXPECT_EQ(half[0].second, 0.75);
    EXPECT_TRUE(QuestionCountdown::Outline::pieces(0).empty());
}

TEST(QuestionCountdown, SecondsLeftUnderEitherMotion) {
    EXPECT_EQ(QuestionCountdown::secondsLeft(10, 3.5, 5, true), 3.5);   // capped at the window before it starts
    EXPECT_EQ(QuestionCountdown::secondsLeft(10, 3.5, 5, false), 5);
    EXPECT_EQ(QuestionCountdown::secondsLeft(10, 3.5, 11, false), 0);
    EXPECT_EQ(QuestionCountdown::secondsLeft(10, 3.5, 8.5, true), 1.5);
}

namespace {

ui::View held(double until, double width, MvLanguage lang, bool reduce = false) {
    return ui::RoundedRectangle(12)
        .fill()
        .frame(width, 48)
        .overlay(QuestionCountdown{until, QuestionHold::seconds, ui::RoundedRectangle(12), 12})
        .environment(mvLanguage, lang)
        .environment(ui::env::reduceMotion, reduce);
}

}  // namespace

namespace {

// How dark the picture is at a point, 0 (white) to 255 (black), at one pixel a point.
struct Ink {
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    explicit Ink(ui::Host& h) {
        std::string png = h.pngBytes(1, ui::Color::hex(0xFFFFFF));
        struct R {
            const std::string* s;
            size_t pos = 0;
        } r{&png};
        cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
            [](void* c, unsigned char* d, unsigned len) {
                auto* rr = static_cast<R*>(c);
                if (rr->pos + len > rr->s->size()) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(d, rr->s->data() + rr->pos, len);
                rr->pos += len;
                return CAIRO_STATUS_SUCCESS;
            },
            &r);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            width = cairo_image_surface_get_width(s);
            height = cairo_image_surface_get_height(s);
            const int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    px.push_back(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + size_t(y) * stride)[x]);
        }
        cairo_surface_destroy(s);
    }
    int at(int x, int y) const {
        const uint32_t p = px[size_t(y) * size_t(width) + size_t(x)];
        return 255 - int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    }
};

}  // namespace

// The outline runs just inside the held control's edge: its two-point stroke lies wholly within the control,
// whatever room the text line is given, and reaches that edge.
TEST(QuestionCountdown, TheOutlineLiesWhollyInsideTheControl) {
    ManualClock clock;
    for (double textInset : {6.0, 12.0}) {
        for (ui::Shape shape : {ui::RoundedRectangle(14), ui::Capsule()}) {
            SCOPED_TRACE(textInset);
            // Under reduced motion the outline stays whole, so every side of the control is traced.
            ui::Host host(ui::Rectangle()
                              .fill(ui::ShapeStyle(ui::Color::white(1)))
                              .frame(200, 48)
                              .overlay(QuestionCountdown{clock.now() + 3.5, QuestionHold::seconds, shape, textInset})
                              .padding(10)
                              .environment(mvLanguage, MvLanguage(MvLanguage::en))
                              .environment(ui::env::reduceMotion, true));
            host.layout({220, 68});
            Ink ink(host);
            ASSERT_EQ(ink.width, 220);
            // Down the middle of the top and bottom sides and across the middle of the left and right ones.
            for (int x : {90, 130}) {
                EXPECT_LT(ink.at(x, 9), 8) << "nothing above the top edge";
                EXPECT_GT(ink.at(x, 11), 60) << "the stroke just inside it";
                EXPECT_LT(ink.at(x, 58), 8) << "nothing below the bottom edge";
                EXPECT_GT(ink.at(x, 56), 60) << "the stroke just inside it";
            }
            if (shape.shapeKind() == "RoundedRectangle") {
                EXPECT_LT(ink.at(9, 34), 8) << "nothing left of the control";
                EXPECT_GT(ink.at(11, 34), 60);
                EXPECT_LT(ink.at(210, 34), 8) << "nothing right of it";
                EXPECT_GT(ink.at(208, 34), 60);
            }
        }
    }
}

TEST(QuestionCountdown, ShowsSecondsAndUndoAsTimePasses) {
    ManualClock clock;
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        const double until = clock.now() + 3.5;
        ui::Host host(held(until, 300, lang));
        host.layout({300, 48});
        EXPECT_TRUE(host.find(ui::byText(QuestionHold::words(4, QuestionHold::Fit::full, lang)))) << host.dump();
        EXPECT_TRUE(host.find(ui::byText(QuestionHold::withdraw(lang))));
        clock.advance(0.5);
        mv::testkit::redraw(host, {300, 48});
        EXPECT_TRUE(host.find(ui::byText(QuestionHold::words(3, QuestionHold::Fit::full, lang))));
        clock.advance(3.3);  // past the end: one second is shown until the card takes the countdown away
        mv::testkit::redraw(host, {300, 48});
        EXPECT_TRUE(host.find(ui::byText(QuestionHold::words(1, QuestionHold::Fit::full, lang))));
        EXPECT_TRUE(host.find(ui::byText(QuestionHold::withdraw(lang))));
        clock.advance(1);
    }
}

TEST(QuestionCountdown, NarrowControlsGetShorterWords) {
    ManualClock clock;
    ui::Host host(held(clock.now() + 2.5, 60, MvLanguage::en));
    host.layout({60, 48});
    EXPECT_TRUE(host.find(ui::byText("3 sec"))) << host.dump();
    EXPECT_TRUE(host.find(ui::byText("Undo")));
    // A control with room for the bare words but not for them and their inset shows them whole, inside it.
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        for (double width : {90.0, 150.0, 300.0}) {
            SCOPED_TRACE(width);
            ui::Host h(held(clock.now() + 2.5, width, lang));
            h.layout({width, 48});
            auto undo = h.find(ui::byText(QuestionHold::withdraw(lang)));
            ASSERT_TRUE(undo) << h.dump();
            EXPECT_FALSE(undo.isTruncated()) << "the undo word is never cut";
            EXPECT_GE(undo.frame().x, 0);
            EXPECT_LE(undo.frame().maxX(), width);
        }
    }
}

TEST(QuestionCountdown, ReducedMotionChangesOnlyAtTheTicks) {
    ManualClock clock;
    const double until = clock.now() + 3.5;
    ui::Host host(held(until, 300, MvLanguage::en, true));
    host.layout({300, 48});
    EXPECT_TRUE(host.find(ui::byText("Sends in 4 sec")));
    clock.advance(0.4);  // no tick yet
    mv::testkit::redraw(host, {300, 48});
    EXPECT_TRUE(host.find(ui::byText("Sends in 4 sec")));
    clock.advance(0.1);  // until - 3
    mv::testkit::redraw(host, {300, 48});
    EXPECT_TRUE(host.find(ui::byText("Sends in 3 sec")));
    ASSERT_TRUE(host.nextTimelineDate());
    EXPECT_DOUBLE_EQ(*host.nextTimelineDate(), until - 2);
}

TEST(HeldAccessibility, ValueAndUndoActionOnlyWhileHeld) {
    EXPECT_EQ(HeldAccessibility::value(true, 10.0, 7.2, MvLanguage::en), "Sends in 3 sec. Tap to undo");
    EXPECT_EQ(HeldAccessibility::value(true, 10.0, 7.2, MvLanguage::zh), "3 秒后发送，点按撤回");
    EXPECT_EQ(HeldAccessibility::value(true, 10.0, 12, MvLanguage::en), "Sends in 1 sec. Tap to undo");
    // An endless or far-off window is spoken as the view shows it, never as a wrapped number.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(HeldAccessibility::value(true, inf, 7, MvLanguage::en), "Sends in 86400 sec. Tap to undo");
    EXPECT_EQ(HeldAccessibility::value(true, 1e300, 7, MvLanguage::zh), "86400 秒后发送，点按撤回");
    EXPECT_EQ(HeldAccessibility::value(true, std::nan(""), 7, MvLanguage::en), "Sends in 1 sec. Tap to undo");
    EXPECT_EQ(HeldAccessibility::value(false, 10.0, 7, MvLanguage::en), std::nullopt);
    EXPECT_EQ(HeldAccessibility::value(true, std::nullopt, 7, MvLanguage::en), std::nullopt);

    ManualClock clock;
    int undone = 0;
    ui::Host host(ui::Button("Yes", [] {})
                      .accessibilityIdentifier("opt")
                      .modifier(HeldAccessibility{true, clock.now() + 2.5, [&] { ++undone; }})
                      .environment(mvLanguage, MvLanguage(MvLanguage::en)));
    host.layout({200, 0});
    auto opt = host.find(ui::byId("opt"));
    EXPECT_EQ(opt.value(), "Sends in 3 sec. Tap to undo");
    EXPECT_EQ(opt.actionNames(), std::vector<std::string>{"Undo"});
    EXPECT_TRUE(host.performAction(ui::byId("opt"), "Undo"));
    EXPECT_EQ(undone, 1);

    ui::Host plain(ui::Button("Yes", [] {}).accessibilityIdentifier("opt").modifier(HeldAccessibility{false, 5.0, [] {}}));
    plain.layout({200, 0});
    EXPECT_EQ(plain.find(ui::byId("opt")).value(), "");
    EXPECT_TRUE(plain.find(ui::byId("opt")).actionNames().empty());
}

TEST(QuestionCardActions, HoldLengthAndInertActions) {
    const auto& inert = QuestionCardActions::inert();
    EXPECT_FALSE(inert.later);
    EXPECT_FALSE(inert.fullRequest);
    EXPECT_FALSE(inert.hold);
    EXPECT_FALSE(inert.written);
    EXPECT_FALSE(inert.picks);
    // Every required closure is there and does nothing.
    inert.answer("a", {"x"}, std::nullopt);
    inert.takeBack("a");
    inert.cancelHold("a");
    inert.resend("a");
    inert.changeAnswer("a");
    inert.drop("a");
    inert.verified("a", nullptr);
    inert.approvalFailed("a", BiometricFailure::cancelled);
    inert.writing("a", true);
    // The countdown is drawn over the owner's window when it gives one, else over the standard one.
    EXPECT_EQ(inert.holdTotal(), QuestionHold::seconds);
    QuestionCardActions owned([](auto&, auto&, auto&) {}, nullptr);
    owned.hold = 5;
    EXPECT_EQ(owned.holdTotal(), 5);
}
