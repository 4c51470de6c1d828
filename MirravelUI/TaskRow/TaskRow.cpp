#include "MirravelUI/TaskRow/TaskRow.hpp"

#include "MirravelUI/Controls/MacChip.hpp"
#include "MirravelUI/Faces/LiveAvatar.hpp"
#include "MirravelUI/Faces/PlayingBadge.hpp"
#include "MirravelUI/Faces/SessionFace.hpp"
#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/ElapsedLine.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/State/StatePill.hpp"
#include "MirravelUI/TaskRow/StreamLine.hpp"

namespace mv {

namespace ui = platform::ui;

ui::Text TaskRow::summaryLine(const TaskRowModel& m, MvLanguage lang) {
    ui::Text line = ui::Text(m.state.word(lang)).bold().foregroundColor(m.state.color());
    if (m.summary.empty()) return line;
    line = line + ui::Text(" · ");
    size_t at = m.emphasis && !m.emphasis->empty() ? m.summary.find(*m.emphasis) : std::string::npos;
    if (at == std::string::npos) return line + ui::Text(m.summary);
    return line + ui::Text(m.summary.substr(0, at)) +
           ui::Text(*m.emphasis).fontWeight(ui::Weight::semibold).foregroundColor(MvColor::ink()) +
           ui::Text(m.summary.substr(at + m.emphasis->size()));
}

std::string TaskRow::sessionStatus(const TaskRowModel& m, MvLanguage lang) {
    if (!m.readOnly) return m.summary;
    return m.summary + " · " + lang.pick("只能看", "View only");
}

ui::Color TaskRow::sessionStatusColor(const TaskRowModel& m) {
    if (m.quoted || m.stateUnknown) return MvColor::ink2();
    StateKind b = m.effectiveBadge();
    if (b == StateKind::you) return MvColor::you();
    if (b == StateKind::fail || b == StateKind::risk || b == StateKind::lost) return MvColor::risk();
    return MvColor::ink2();
}

ui::View TaskRow::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    bool task = layout == Layout::task;
    ui::View content = task ? taskLayout(ctx, lang) : sessionLayout(ctx, lang);
    ui::View ground = selected ? ui::View(ui::Rectangle().fill(MvColor::fill()).ignoresSafeArea()) : ui::View();
    auto action = open;
    return ui::Button(content.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                          .background(ground)
                          .contentShape(ui::Rectangle()),
                      [action] {
                          if (action) action();
                      })
        .buttonStyle(ui::ButtonStyle::plain)
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityLabel(model.accessibilityLabel(lang, ctx.now()))
        .accessibilityHint(task ? lang.pick("打开这个任务", "Opens this task") : lang.pick("打开这个会话", "Opens this session"));
}

ui::View TaskRow::taskLayout(ui::Context&, MvLanguage lang) const {
    const TaskRowModel& m = model;
    std::vector<ui::View> lines{
        ui::Text(m.title).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(1),
        summaryLine(m, lang).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()).lineLimit(2)
            .fixedSize(false, true),
    };
    if (m.state == StateKind::run && m.runningSince) lines.push_back(ElapsedLine{*m.runningSince});
    if (m.alert) lines.push_back(ui::View(AlertTag{*m.alert}).modifier(mvFont(MvTextStyle::note)).fixedSize(false, true));

    std::vector<ui::View> trailing{ui::Text(m.time).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3())};
    if (!m.sessions.empty()) trailing.push_back(AvatarStack{m.sessions});

    return ui::HStack(ui::VAlign::center, 12,
                      {ui::View(StateGlyph{m.state, 20}).accessibilityHidden(),
                       ui::VStack(ui::HAlign::leading, 2, std::move(lines))
                           .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                           .fixedSize(false, true),
                       ui::VStack(ui::HAlign::trailing, 5, std::move(trailing)), Chevron{}})
        .padding(ui::EdgeInsets{11, 16, 11, 14})
        .frame(ui::Frame().minHeight(taskMinHeight));
}

ui::View TaskRow::sessionLayout(ui::Context& ctx, MvLanguage lang) const {
    const TaskRowModel& m = model;
    bool big = ui::isAccessibilitySize(ctx.env(ui::env::dynamicTypeSize));
    bool active = ctx.env(ui::env::scenePhase) == ui::ScenePhase::active;
    std::optional<int> oneLine = big ? std::nullopt : std::optional<int>(1);

    std::vector<ui::View> titleRow{ui::Text(m.title)
                                       .font(m.nested ? ui::Font::subheadline() : ui::Font::body())
                                       .fontWeight(ui::Weight::semibold)
                                       .foregroundColor(MvColor::ink())
                                       .lineLimit(oneLine)};
    if (m.role)
        titleRow.push_back(ui::Text(*m.role)
                               .font(ui::Font::caption2())
                               .fontWeight(ui::Weight::semibold)
                               .foregroundColor(MvColor::ink2())
                               .padding(ui::EdgeInsets{1, 6, 1, 6})
                               .background(ui::Capsule(true).fill(MvColor::fill())));

    ui::View line;
    if (showsStream(m)) {
        std::vector<std::string> lines = m.stream.empty() ? std::vector<std::string>{m.summary} : m.stream;
        line = ui::HStack(ui::VAlign::center, 5,
                          {PlayingBadge{15, true},
                           ui::View(StreamLine{lines}).font(ui::Font::subheadline()).foregroundColor(MvColor::ink2())});
    } else {
        std::vector<ui::View> parts;
        if (!m.quoted && !m.stateUnknown) parts.push_back(StateGlyph{m.effectiveBadge(), 13});
        parts.push_back(ui::Text(sessionStatus(m, lang))
                            .font(ui::Font::subheadline())
                            .foregroundColor(sessionStatusColor(m))
                            .lineLimit(oneLine));
        line = ui::HStack(ui::VAlign::center, 5, std::move(parts));
    }

    ui::View time;
    if (m.liveClock && m.state == StateKind::run && m.runningSince) {
        double since = *m.runningSince;
        time = ui::TimelineView(ui::TimelineSchedule::animation(1.0, !active), [since](const ui::TimelineContext& t) {
            return ui::Text(TaskRowModel::clock(since, t.date))
                .font(ui::Font::subheadline().monospacedDigit())
                .fontWeight(ui::Weight::medium)
                .foregroundColor(MvColor::run());
        });
    } else {
        time = ui::Text(m.time).font(ui::Font::subheadline().monospacedDigit()).foregroundColor(MvColor::ink3());
    }
    bool chip = !m.nested && m.machine;

    std::vector<ui::View> lines{ui::HStack(ui::VAlign::center, 6, std::move(titleRow)), line};
    if (big) {
        lines.push_back(time);
        if (chip) lines.push_back(ui::View(MacChip(*m.machine, false)).padding(ui::Edge::top, 2));
    }
    std::vector<ui::View> row;
    if (!m.sessions.empty())
        row.push_back(ui::View(SessionFace(m.sessions.front(), m.model, std::nullopt, m.nested ? 30.0 : 40.0))
                          .accessibilityHidden());
    row.push_back(ui::VStack(ui::HAlign::leading, 2, std::move(lines)));
    row.push_back(ui::Spacer(8));
    if (!big) {
        std::vector<ui::View> trailing{time};
        if (chip) trailing.push_back(MacChip(*m.machine, false));
        row.push_back(ui::VStack(ui::HAlign::trailing, 3, std::move(trailing)));
    }
    double side = inset ? 11 : (m.nested ? 2 : 4);
    return ui::HStack(ui::VAlign::center, 12, std::move(row))
        .padding(ui::EdgeInsets{side, inset ? 16.0 : 0.0, side, inset ? 14.0 : 0.0});
}

}  // namespace mv
