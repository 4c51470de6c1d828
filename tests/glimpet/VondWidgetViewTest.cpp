// The small widget as the host draws it: what each glance amounts to, and what a person reads on it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "glimpet/VondWidget.hpp"
#include "glimpet/VondWidgetView.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;
namespace loop = platform::loop;
using mv::StateKind;
using mv::VondGlance;
using mv::VondWidgetView;
using Look = VondWidgetView::Look;

namespace {

VondGlance glanceOfAge(double now, double age, std::string vond = "present", std::optional<int> needs = 4,
                       std::optional<VondGlance::Counts> counts = VondGlance::Counts{3, 7, 9},
                       std::optional<std::string> title = std::string("Ship the release")) {
    return {std::move(vond), needs, now - age, counts, std::move(title)};
}

// The widget drawn as the host draws it, in a language (none: as the system's languages say).
struct DrawnWidget {
    ui::Host host;
    DrawnWidget(std::optional<VondGlance> g, std::optional<ui::Language> language)
        : host(mv::VondWidget::content({0, std::move(g)})) {
        if (language) host.environment(ui::env::language, language);
        host.layout(ui::widgetSize(ui::WidgetFamily::systemSmall));
    }
    // The drawn one of its kind: the number is offered at several sizes and one is chosen.
    ui::Found shown(const char* id) {
        for (auto& f : host.findAll(ui::byId(id)))
            if (!f.isHidden()) return f;
        return {};
    }
    std::string text(const char* id) { return shown(id).text(); }
    bool has(const char* id) { return bool(host.find(ui::byId(id))); }
    std::string glyph() { return host.find(ui::byKind("StateGlyph")).label(); }
};

}  // namespace

TEST(VondWidgetLook, AvailabilityAndKindOfEachGlance) {
    const double now = 1797292800;
    struct Case {
        const char* name;
        std::optional<VondGlance> g;
        Look look;
    } cases[] = {
        {"no glance", std::nullopt, {false, StateKind::wait}},
        {"fresh, four waiting", glanceOfAge(now, 10), {true, StateKind::you}},
        {"fresh, one waiting while away", glanceOfAge(now, 10, "covered", 1), {true, StateKind::you}},
        {"fresh, none waiting", glanceOfAge(now, 10, "present", 0), {true, StateKind::done}},
        {"fresh, a negative count", glanceOfAge(now, 10, "present", -2), {true, StateKind::done}},
        {"899 s old", glanceOfAge(now, 899), {true, StateKind::you}},
        {"899.999 s old", glanceOfAge(now, 899.999), {true, StateKind::you}},
        {"exactly 900 s old", glanceOfAge(now, 900), {false, StateKind::wait}},
        {"a day old", glanceOfAge(now, 86400), {false, StateKind::wait}},
        {"dated 60 s ahead", glanceOfAge(now, -60), {true, StateKind::you}},
        {"dated 60.5 s ahead", glanceOfAge(now, -60.5), {false, StateKind::wait}},
        {"dated a day ahead (a clock set back)", glanceOfAge(now, -86400), {false, StateKind::wait}},
        {"a time that is no number", glanceOfAge(now, std::nan("")), {false, StateKind::wait}},
        {"off, three waiting", glanceOfAge(now, 10, "off", 3), {false, StateKind::wait}},
        {"needs unknown", glanceOfAge(now, 10, "present", std::nullopt), {false, StateKind::wait}},
    };
    for (const auto& c : cases) EXPECT_EQ(VondWidgetView::look(c.g, now), c.look) << c.name;
}

TEST(VondWidgetView, WhatEachStateShows) {
    loop::ManualClock clock;
    const double now = clock.now();
    struct Case {
        const char* name;
        std::optional<VondGlance> g;
        ui::Language language;
        const char* glyph;
        const char* number;
        const char* colour;
        const char* line;
        std::optional<std::string> counts;
        const char* title;
    } cases[] = {
        {"none waiting", glanceOfAge(now, 10, "present", 0, VondGlance::Counts{2, 5, 1}), ui::Language::en, "Done", "0",
         "done", "No pending requests", "In progress 2", "Ship the release"},
        {"four waiting", glanceOfAge(now, 10), ui::Language::en, "Needs you", "4", "you", "Needs you", "In progress 3",
         "Ship the release"},
        {"four waiting, Chinese", glanceOfAge(now, 10, "present", 4, VondGlance::Counts{3, 7, 9}, std::string("发布")),
         ui::Language::zh, "需要你", "4", "you", "需要你", "进行中 3", "发布"},
        {"none waiting, Chinese", glanceOfAge(now, 10, "present", 0), ui::Language::zh, "已完成", "0", "done",
         "暂无待处理事项", "进行中 3", "Ship the release"},
        {"without counts or title", glanceOfAge(now, 10, "covered", 1, std::nullopt, std::nullopt), ui::Language::en,
         "Needs you", "1", "you", "Needs you", std::nullopt, "Open Mirravel Vond"},
        {"an empty title is shown as it is", glanceOfAge(now, 10, "present", 1, std::nullopt, std::string()),
         ui::Language::en, "Needs you", "1", "you", "Needs you", std::nullopt, ""},
        {"stale", glanceOfAge(now, 900), ui::Language::en, "Waiting", "—", "mute", "Status unavailable", std::nullopt,
         "Open Mirravel Vond"},
        {"dated ahead", glanceOfAge(now, -3600), ui::Language::en, "Waiting", "—", "mute", "Status unavailable",
         std::nullopt, "Open Mirravel Vond"},
        {"off, Chinese", glanceOfAge(now, 10, "off", 3), ui::Language::zh, "等待中", "—", "mute", "状态待更新",
         std::nullopt, "打开 Mirravel Vond"},
        {"needs unknown", glanceOfAge(now, 10, "present", std::nullopt), ui::Language::en, "Waiting", "—", "mute",
         "Status unavailable", std::nullopt, "Open Mirravel Vond"},
        {"unavailable, as the away guard says it", glanceOfAge(now, 10, "unavailable", 0), ui::Language::en, "Waiting",
         "—", "mute", "Status unavailable", std::nullopt, "Open Mirravel Vond"},
        {"a negative count reads as none", glanceOfAge(now, 10, "present", -5, VondGlance::Counts{-3, 0, 0}),
         ui::Language::en, "Done", "0", "done", "No pending requests", "In progress 0", "Ship the release"},
        {"99,999 waiting", glanceOfAge(now, 10, "present", 99999), ui::Language::en, "Needs you", "99999", "you",
         "Needs you", "In progress 3", "Ship the release"},
        {"100,000 waiting", glanceOfAge(now, 10, "present", 100000, VondGlance::Counts{123456, 0, 0}),
         ui::Language::en, "Needs you", "99,999+", "you", "Needs you", "In progress 99,999+", "Ship the release"},
        {"2^31 - 1 waiting, Chinese", glanceOfAge(now, 10, "present", INT32_MAX), ui::Language::zh, "需要你", "99,999+",
         "you", "需要你", "进行中 3", "Ship the release"},
        {"no glance, Chinese", std::nullopt, ui::Language::zh, "等待中", "—", "mute", "状态待更新", std::nullopt,
         "打开 Mirravel Vond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnWidget w(c.g, c.language);
        EXPECT_EQ(w.glyph(), c.glyph);
        EXPECT_EQ(w.text("widget-number"), c.number);
        EXPECT_EQ(w.shown("widget-number").foregroundToken(), c.colour);
        EXPECT_EQ(w.text("widget-state"), c.line);
        EXPECT_EQ(w.host.find(ui::byId("widget-state")).foregroundToken(), c.colour);
        EXPECT_EQ(w.has("widget-counts"), bool(c.counts));
        if (c.counts) EXPECT_EQ(w.text("widget-counts"), *c.counts);
        EXPECT_EQ(w.text("widget-title"), c.title);
        // Of the three counts only the asks in progress are ever shown.
        if (std::string(c.number).find('9') == std::string::npos)
            for (const auto& t : w.host.texts())
                EXPECT_TRUE(t.find('7') == std::string::npos && t.find('9') == std::string::npos) << t;
        // The number stays on its one line, beside the glyph and inside the widget's margins.
        auto number = w.shown("widget-number");
        auto state = w.shown("widget-state").frame();
        EXPECT_LE(number.frame().x + number.frame().width, 170 - 16 + 0.5);
        EXPECT_LE(number.frame().y + number.frame().height, state.y + 0.5);
        EXPECT_FALSE(number.isTruncated());
    }
}

TEST(VondWidgetView, LayoutOfTheSmallWidget) {
    loop::ManualClock clock;
    DrawnWidget w(glanceOfAge(clock.now(), 10), ui::Language::en);
    auto glyphs = w.host.findAll(ui::byKind("StateGlyph"));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].frame().width, 24);
    EXPECT_EQ(glyphs[1].frame().width, 12);
    EXPECT_EQ(glyphs[1].label(), "In progress");
    EXPECT_EQ(w.shown("widget-number").font().describe(), "36 semibold rounded tnum");
    EXPECT_EQ(w.host.find(ui::byId("widget-counts")).foregroundToken(), "secondary");
    // The content keeps to the leading side, inside the container's margins, with the last rows at the foot.
    auto container = w.host.find(ui::byId("widget-container")).frame();
    EXPECT_EQ(container.width, 170);
    EXPECT_EQ(container.height, 170);
    EXPECT_EQ(w.shown("widget-number").frame().x, 16 + 24 + 8);
    EXPECT_EQ(w.host.find(ui::byId("widget-state")).frame().x, 16);
    auto title = w.host.find(ui::byId("widget-title")).frame();
    EXPECT_NEAR(title.y + title.height, 170 - 16, 0.5);
    // Still glyphs: a widget is a picture, its running arc is drawn at rest.
    EXPECT_EQ(w.host.dump().find("SpinningArc"), std::string::npos);
    ui::Host moving(ui::view(VondWidgetView{glanceOfAge(clock.now(), 10)}));
    moving.layout({170, 170});
    EXPECT_NE(moving.dump().find("SpinningArc"), std::string::npos);
}

TEST(VondWidgetView, ALongTitleTakesTwoLinesAndOnlyABoundedPartIsLaidOut) {
    loop::ManualClock clock;
    std::string title;
    for (int i = 0; i < 20000; ++i) title += "word ";
    DrawnWidget w(glanceOfAge(clock.now(), 10, "present", 1, std::nullopt, title), ui::Language::en);
    auto shown = w.host.find(ui::byId("widget-title"));
    EXPECT_TRUE(shown.isTruncated());
    EXPECT_LE(platform::base::Text::graphemeCount(shown.text()), VondWidgetView::titleGraphemes);
    EXPECT_LE(shown.frame().height, 2 * 16.0);
}

TEST(VondWidget, LanguageFollowsTheFirstPreferredLanguage) {
    loop::ManualClock clock;
    struct Case {
        std::vector<std::string> languages;
        mv::MvLanguage lang;
    } cases[] = {
        {{"zh-Hans-CN"}, mv::MvLanguage::zh},
        {{"zh-Hant-TW", "en-US"}, mv::MvLanguage::zh},
        {{"en-CN", "zh-Hans"}, mv::MvLanguage::en},
        {{"fr-FR"}, mv::MvLanguage::en},
        {{}, mv::MvLanguage::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.empty() ? "none" : c.languages.front());
        platform::base::Locale::Override languages(c.languages);
        EXPECT_EQ(mv::VondWidget::lang(), c.lang);
        // Asked afresh each time: a widget drawn now speaks it, with no language named by the host.
        DrawnWidget w(glanceOfAge(clock.now(), 10), std::nullopt);
        bool zh = c.lang == mv::MvLanguage::zh;
        EXPECT_EQ(w.text("widget-state"), zh ? "需要你" : "Needs you");
        EXPECT_EQ(w.glyph(), zh ? "需要你" : "Needs you");
        EXPECT_EQ(w.text("widget-counts"), zh ? "进行中 3" : "In progress 3");
        EXPECT_EQ(mv::VondWidget::description(mv::VondWidget::lang()),
                  zh ? "需要你和进行中的任务。" : "Pending requests and asks in progress.");
    }
}
