#include "glimpet/VondWidgetView.hpp"

#include <functional>
#include <string>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "glimpet/VondProvider.hpp"
#include "glimpet/VondWidget.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/Widget.hpp"

namespace mv {

namespace ui = platform::ui;

VondWidgetView::Look VondWidgetView::look(const std::optional<VondGlance>& g, double now) {
    if (!g) return {};
    double age = now - g->at;
    if (!(age < staleAfter) || age < -aheadAllowance) return {};
    // "unavailable" is the away guard's own word for a Mac it cannot read: as little to go on as "off".
    if (g->vond == "off" || g->vond == "unavailable" || !g->needs) return {};
    return {true, *g->needs >= 1 ? StateKind::you : StateKind::done};
}

std::string VondWidgetView::count(int n) {
    if (n <= 0) return "0";
    if (n > shownCap) return "99,999+";
    return std::to_string(n);
}

namespace {

// The number keeps to its one line: a long one is set smaller rather than wrapped or pushed past the edge.
ui::View widgetNumber(const std::string& number, StateKind kind) {
    std::vector<ui::View> sizes;
    for (double points : {36.0, 30.0, 24.0, 20.0})
        sizes.push_back(ui::Text(number)
                            .font(ui::Font::system(points, ui::Weight::semibold, ui::Design::rounded).monospacedDigit())
                            .foregroundColor(kind.color())
                            .lineLimit(1)
                            .fixedSize()
                            .accessibilityIdentifier("widget-number"));
    return ui::ViewThatFits(std::move(sizes));
}

}  // namespace

ui::View VondWidgetView::body(ui::Context& ctx) const {
    MvLanguage lang = VondWidget::lang(ctx.env(ui::env::language));
    Look l = look(g, ctx.now());
    StateKind kind = l.kind;

    std::string number = l.available ? count(*g->needs) : "—";
    std::string line = !l.available           ? lang.pick("状态待更新", "Status unavailable")
                       : kind == StateKind::you ? kind.word(lang)
                                                : lang.pick("暂无待处理事项", "No pending requests");
    std::string title = l.available && g->askTitle
                            ? platform::base::Text::graphemePrefix(*g->askTitle, titleGraphemes)
                            : lang.pick("打开 Mirravel Vond", "Open Mirravel Vond");

    std::vector<ui::View> rows{
        ui::HStack(ui::VAlign::center, 8,
                   {StateGlyph{kind, 24}, widgetNumber(number, kind)}),
        ui::Text(line)
            .font(ui::Font::caption().weight(ui::Weight::semibold))
            .foregroundColor(kind.color())
            .accessibilityIdentifier("widget-state"),
        ui::Spacer(0),
    };
    if (l.available && g->counts) {
        StateKind run = StateKind::run;
        rows.push_back(ui::HStack(ui::VAlign::center, 5,
                                  {StateGlyph{run, 12},
                                   ui::Text(run.word(lang) + " " + count(g->counts->in_progress))
                                       .font(ui::Font::caption())})
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .accessibilityIdentifier("widget-counts"));
    }
    rows.push_back(ui::Text(title)
                       .font(ui::Font::caption().weight(ui::Weight::medium))
                       .lineLimit(2)
                       .accessibilityIdentifier("widget-title"));
    return ui::VStack(ui::HAlign::leading, 6, std::move(rows))
        .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity).alignment(ui::Alignment::topLeading()))
        .environment(mvLanguage, lang);
}

namespace {

// Previews show the widget as the host draws it, in its container at the small family's size, with sample
// records in the preview's language.
struct VondWidgetSample {
    std::function<std::optional<VondGlance>(MvLanguage)> make;
    ui::View body(ui::Context& ctx) const {
        return VondWidget::content(VondEntry{ctx.now(), make(VondWidget::lang(ctx.env(ui::env::language)))});
    }
};

ui::View sample(std::function<std::optional<VondGlance>(MvLanguage)> make) {
    return ui::view(VondWidgetSample{std::move(make)});
}

VondGlance glanceAged(double age, std::string vond, std::optional<int> needs,
                      std::optional<VondGlance::Counts> counts, std::optional<std::string> title) {
    return VondGlance{std::move(vond), needs, platform::loop::Clock::current().now() - age, counts, std::move(title)};
}

const ui::Size kSmall = ui::widgetSize(ui::WidgetFamily::systemSmall);

}  // namespace

UI_PREVIEW("VondWidget/needs you", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(30, "present", 4, VondGlance::Counts{3, 1, 0}, l.pick("发布说明定稿", "Ship the release notes"));
    });
});
UI_PREVIEW("VondWidget/no pending requests", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(30, "present", 0, VondGlance::Counts{2, 5, 0}, l.pick("整理登录流程", "Tidy the login flow"));
    });
});
UI_PREVIEW("VondWidget/away, without counts or title", kSmall, [] {
    return sample([](MvLanguage) { return glanceAged(30, "covered", 1, std::nullopt, std::nullopt); });
});
UI_PREVIEW("VondWidget/stale", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(VondWidgetView::staleAfter, "present", 4, VondGlance::Counts{3, 1, 0},
                          l.pick("发布说明定稿", "Ship the release notes"));
    });
});
UI_PREVIEW("VondWidget/dated ahead", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(-3600, "present", 4, VondGlance::Counts{3, 1, 0}, l.pick("发布说明定稿", "Ship the release notes"));
    });
});
UI_PREVIEW("VondWidget/off", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(30, "off", 3, VondGlance::Counts{3, 1, 0}, l.pick("发布说明定稿", "Ship the release notes"));
    });
});
UI_PREVIEW("VondWidget/needs unknown", kSmall, [] {
    return sample([](MvLanguage) { return glanceAged(30, "present", std::nullopt, VondGlance::Counts{3, 1, 0}, std::nullopt); });
});
UI_PREVIEW("VondWidget/no glance", kSmall, [] {
    return sample([](MvLanguage) { return std::optional<VondGlance>(); });
});
UI_PREVIEW("VondWidget/placeholder", kSmall, [] {
    return sample([](MvLanguage) { return std::optional<VondGlance>(VondProvider::sample()); });
});
UI_PREVIEW("VondWidget/more waiting than fit", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(30, "present", 250000, VondGlance::Counts{12345, 0, 0}, l.pick("发布说明定稿", "Ship the release notes"));
    });
});
UI_PREVIEW("VondWidget/unavailable", kSmall, [] {
    return sample([](MvLanguage) { return glanceAged(30, "unavailable", 0, VondGlance::Counts{3, 1, 0}, std::nullopt); });
});
UI_PREVIEW("VondWidget/long title", kSmall, [] {
    return sample([](MvLanguage l) {
        return glanceAged(30, "present", 12, VondGlance::Counts{27, 3, 1},
                          l.pick("把账单导出迁到新队列，旧报表继续跑到所有客户都切换过去为止，再把旧队列下线",
                                 "Move the billing export to the new queue and keep the old report running until "
                                 "every customer has switched over"));
    });
});

}  // namespace mv
