#include "MirravelUI/TaskRow/BriefingCard.hpp"

#include "MirravelUI/Controls/FlowLayout.hpp"
#include "MirravelUI/Controls/SegmentedSwitch.hpp"
#include "MirravelUI/Faces/CharacterFace.hpp"
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "MirravelUI/Question/ClickToApprove.hpp"
#include "MirravelUI/Question/PhoneApproveButton.hpp"
#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/ElapsedLine.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/MvTicks.hpp"
#include "MirravelUI/State/StateGlyph.hpp"

namespace mv {

namespace ui = platform::ui;

std::pair<std::string, bool> BriefingCard::emptyLine(BriefData data, MvLanguage l) {
    switch (data) {
    case BriefData::current: return {l.pick("这段时间暂无更新。", "No updates during this period."), true};
    case BriefData::loading: return {l.pick("正在读取这段时间的更新…", "Loading updates for this period…"), false};
    case BriefData::unavailable: return {l.pick("状态待更新", "Status unavailable"), false};
    }
    return {};
}

std::vector<BriefGroup> BriefingCard::present(const std::vector<BriefRow>& rows) {
    std::vector<BriefGroup> out;
    for (BriefGroup::Value g : BriefGroup::allCases)
        for (const auto& r : rows)
            if (r.group == g) {
                out.push_back(g);
                break;
            }
    return out;
}

std::vector<BriefGroup> BriefingCard::shown(const std::vector<BriefRow>& rows, std::optional<BriefGroup> filter) {
    auto all = present(rows);
    if (!filter) return all;
    std::vector<BriefGroup> out;
    for (BriefGroup g : all)
        if (g == *filter) out.push_back(g);
    return out;
}

namespace {

ui::View briefingSmallButton(const std::string& title, bool primary, std::function<void()> action) {
    return ui::Button(ui::Text(title)
                          .modifier(mvFont(MvTextStyle::body))
                          .fontWeight(ui::Weight::semibold)
                          .foregroundColor(primary ? MvColor::onInk() : MvColor::ink())
                          .padding(ui::Edge::horizontal, 14)
                          .frame(ui::Frame().minHeight(36))
                          .background(ui::Capsule(true).fill(primary ? MvColor::ink() : MvColor::fill())),
                      std::move(action))
        .buttonStyle(ui::ButtonStyle::plain);
}

ui::View briefingNotice(BriefData data, MvLanguage l) {
    return ui::HStack(ui::VAlign::center, 10,
                      {ui::Image::system(data == BriefData::loading ? "arrow.triangle.2.circlepath" : "questionmark.circle")
                           .font(ui::Font::system(17))
                           .foregroundColor(MvColor::mute())
                           .accessibilityHidden(),
                       ui::Text(BriefingCard::emptyLine(data, l).first).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()),
                       ui::Spacer()})
        .padding(ui::EdgeInsets{12, 16, 12, 16})
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityIdentifier("briefing-notice");
}

}  // namespace

ui::View BriefingCard::inline_(const BriefRow& r, MvLanguage lang) const {
    std::vector<ui::View> parts;
    if (r.action.kind == BriefAction::approve) {
        auto approveFn = approve;
        auto openFn = open;
        BriefRow copy = r;
        if (approveStyle.kind == ApproveStyle::click) {
            // The countdown belongs to this row's request: drawn for another, it is cancelled.
            parts.push_back(ClickToApprove{lang.pick("批准", "Approve"), true, std::nullopt,
                                           [approveFn, copy] {
                                               if (approveFn) approveFn(copy);
                                           },
                                           r.id});
        } else {
            PhoneApproveButton b;
            b.mode = approveStyle.mode;
            b.needsFaceID = approveStyle.biometric.has_value();
            b.compact = true;
            b.onFailure = [](BiometricFailure) {};
            b.action = [approveFn, copy](AuthContext) {
                if (approveFn) approveFn(copy);
            };
            parts.push_back(b);
        }
        parts.push_back(briefingSmallButton(lang.pick("查看请求", "Review request"), false, [openFn, copy] {
                            if (openFn) openFn(copy);
                        }).accessibilityIdentifier("briefing-review-" + r.id));
    } else if (r.action.kind == BriefAction::options) {
        auto answerFn = answer;
        BriefRow copy = r;
        for (size_t i = 0; i < r.action.titles.size(); ++i) {
            int index = int(i);
            parts.push_back(briefingSmallButton(r.action.titles[i], r.action.recommended == index, [answerFn, copy, index] {
                                if (answerFn) answerFn(copy, index);
                            })
                                .accessibilityIdentifier("briefing-answer-" + r.id + "-" + std::to_string(i))
                                .id(index));
        }
    }
    // Pulled 4 pt up into the margin below the row, lined up under the row's text.
    return ui::HStack(ui::VAlign::center, 6, std::move(parts)).padding(ui::EdgeInsets{-4, 47, 10, 16});
}

ui::View BriefingCard::row(const BriefRow& r, MvLanguage lang, double now) const {
    bool inlined = inlineActions && r.action.kind != BriefAction::none;
    std::vector<ui::View> text{
        ui::Text(r.taskTitle).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()),
        (ui::Text(r.who.name(lang)).fontWeight(ui::Weight::semibold) + ui::Text(" · " + r.sentence).fontWeight(ui::Weight::regular))
            .modifier(mvFont(MvTextStyle::row))
            .foregroundColor(MvColor::ink())
            .multilineTextAlignment(ui::TextAlignment::leading)
            .fixedSize(false, true),
    };
    if (r.state == StateKind::run && r.runningSince) text.push_back(ElapsedLine{*r.runningSince});
    std::vector<ui::View> line{ui::View(StateGlyph{r.state, MvTicks::doubleWidth}).padding(ui::Edge::top, 1),
                               ui::VStack(ui::HAlign::leading, 1, std::move(text)), ui::Spacer(6)};
    if (!inlined)
        line.push_back(ui::HStack(ui::VAlign::center, 4,
                                  {ui::Text(r.time).modifier(mvFont(MvTextStyle::note)).fontWeight(ui::Weight::medium)
                                       .foregroundColor(MvColor::ink3()),
                                   Chevron{}})
                           .padding(ui::Edge::top, 1));
    auto openFn = open;
    BriefRow copy = r;
    ui::View button =
        ui::Button(ui::HStack(ui::VAlign::top, 11, std::move(line))
                       .padding(ui::EdgeInsets{10, 16, 10, 16})
                       .frame(ui::Frame().minHeight(56).alignment(ui::Alignment::top()))
                       .contentShape(ui::Rectangle()),
                   [openFn, copy] {
                       if (openFn) openFn(copy);
                   })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityLabel(r.accessibilityLabel(lang, now))
            .accessibilityHint(lang.pick("打开这个任务", "Opens this task"))
            .accessibilityIdentifier("briefing-row-" + r.id);
    std::vector<ui::View> col{button};
    if (inlined) col.push_back(inline_(r, lang));
    return ui::VStack(ui::HAlign::leading, 0, std::move(col));
}

ui::View BriefingCard::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    auto filter = ctx.state<std::optional<BriefGroup>>("filter", std::nullopt);
    auto groups = present(rows);
    auto visible = shown(rows, filter.get());
    std::vector<ui::View> parts;

    if (lead) {
        std::vector<ui::View> words{ui::Text(*lead).modifier(mvFont(MvTextStyle::row))};
        if (sub) words.push_back(ui::Text(*sub).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()));
        // Her head rises above her face's frame: it is given its room, so it stays whole inside the card.
        parts.push_back(ui::HStack(ui::VAlign::top, 12,
                                   {ui::View(ZuliFace(36, "build")).padding(ui::Edge::top, CharacterFace::headRoom(36)),
                                    ui::VStack(ui::HAlign::leading, 2, std::move(words))})
                            .padding(ui::Edge::horizontal, 16));
    }
    if (!windows.empty()) {
        std::vector<std::pair<std::string, std::string>> options;
        for (BriefWindow w : windows) options.push_back({w.id(), w.label(lang)});
        parts.push_back(ui::View(SegmentedSwitch(options, window)).padding(ui::EdgeInsets{14, 16, 0, 16}));
    }
    if (showChips && !groups.empty()) {
        std::vector<ui::View> chips;
        for (BriefGroup g : groups) {
            bool on = filter.get() == g;
            int count = 0;
            for (const auto& r : rows) count += r.group == g ? 1 : 0;
            ui::View label =
                ui::HStack(ui::VAlign::center, 6,
                           {ui::View(StateGlyph{g.glyph(), 18}).accessibilityHidden(),
                            ui::Text(g.title(lang)).modifier(mvFont(MvTextStyle::body)).fontWeight(ui::Weight::semibold)
                                .foregroundColor(on ? MvColor::onInk() : MvColor::ink()),
                            ui::Text(std::to_string(count)).modifier(mvFont(MvTextStyle::body)).fontWeight(ui::Weight::bold)
                                .foregroundColor(on ? MvColor::onInk() : g.glyph().color())})
                    .padding(ui::EdgeInsets{0, 8, 0, 13})
                    .frame(ui::Frame().minHeight(36))
                    .background(ui::Capsule(true).fill(on ? MvColor::ink() : MvColor::card()))
                    .overlay(ui::Capsule(true).strokeBorder(on ? ui::Color::clear() : MvColor::hair(), 1));
            chips.push_back(ui::Button(label,
                                       [filter, g, on] {
                                           ui::withAnimation(filterMotion(), [&] {
                                               filter.set(on ? std::nullopt : std::optional<BriefGroup>(g));
                                           });
                                       })
                                .buttonStyle(ui::ButtonStyle::plain)
                                .accessibilityAddTraits(on ? ui::AccessibilityTrait::isSelected : ui::AccessibilityTrait::none)
                                .accessibilityIdentifier("briefing-chip-" + std::to_string(g.rawValue())));
        }
        parts.push_back(Flow(std::move(chips), 8).padding(ui::EdgeInsets{14, 16, 4, 16}));
    }
    if (visible.empty()) {
        if (data == BriefData::current)
            parts.push_back(ui::View(CalmLine(emptyLine(data, lang).first)).accessibilityIdentifier("briefing-calm"));
        else
            parts.push_back(briefingNotice(data, lang));
    } else {
        if (data != BriefData::current) parts.push_back(briefingNotice(data, lang));
        double now = ctx.now();
        for (BriefGroup g : visible) {
            parts.push_back(ui::Text(g.title(lang))
                                .modifier(mvFont(MvTextStyle::note))
                                .foregroundColor(MvColor::ink3())
                                .padding(ui::EdgeInsets{12, 16, 2, 16})
                                .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)
                                .accessibilityIdentifier("briefing-heading-" + std::to_string(g.rawValue())));
            for (const auto& r : rows)
                if (r.group == g) parts.push_back(row(r, lang, now).id(r.id));
        }
    }
    return ui::VStack(ui::HAlign::leading, 0, std::move(parts))
        .padding(ui::Edge::vertical, 12);
}

}  // namespace mv
