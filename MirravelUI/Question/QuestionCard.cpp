#include "MirravelUI/Question/QuestionCard.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionHeader.hpp"
#include "MirravelUI/Question/QuestionImpact.hpp"
#include "MirravelUI/Question/QuestionInlineHeader.hpp"
#include "MirravelUI/Question/QuestionItemV4.hpp"
#include "MirravelUI/Question/QuestionItemView.hpp"
#include "MirravelUI/Question/QuestionOrder.hpp"
#include "MirravelUI/Question/RequestStatusLine.hpp"

namespace mv {

namespace ui = platform::ui;

bool QuestionCard::isInline() const {
    if (layout != QuestionLayout::inline_) return false;
    return std::none_of(model.items.begin(), model.items.end(), [](const QuestionItem& i) { return i.isApproval(); });
}

bool QuestionCard::usesV4() const { return style.kind != ApproveStyle::click && !isInline(); }

std::string QuestionCard::laterWords(int count, bool away, MvLanguage lang) {
    const std::string n = std::to_string(count);
    if (away) return lang.pick("另有 " + n + " 题不急，回来再答也行", n + " more can wait. Answer when you are back");
    return lang.pick("另有 " + n + " 题不急", n + " more can wait");
}

std::string QuestionCard::laterSpoken(int count, bool expanded, MvLanguage lang) {
    if (expanded) return lang.pick("收起不急的题", "Hide the questions that can wait");
    const std::string n = std::to_string(count);
    return lang.pick("展开另外 " + n + " 道不急的题", "Show " + n + " more that can wait");
}

namespace {

ui::View cardHairline() {
    return ui::Rectangle().fill(ArtHair()).frame(ui::Frame().height(0.5)).padding(ui::Edge::top, 12);
}

struct CardDraw {
    const QuestionCard& c;
    MvLanguage lang;
    bool reduceMotion;
    ui::State<std::optional<bool>> laterOpen;

    std::optional<ui::Animation> motion(ui::Animation a) const {
        return reduceMotion ? std::nullopt : std::optional<ui::Animation>(a);
    }

    ui::View laterButton() const {
        if (!c.actions.later) return ui::EmptyView();
        if (std::none_of(c.model.items.begin(), c.model.items.end(), [](const QuestionItem& i) { return i.isOpen(); }))
            return ui::EmptyView();
        auto later = c.actions.later;
        return ui::Button(ui::Text(lang.pick("稍后再答", "Answer later"))
                              .modifier(mvFont(MvTextStyle::body))
                              .fontWeight(ui::Weight::medium)
                              .foregroundColor(MvColor::ink2())
                              .padding(ui::Edge::horizontal, 4)
                              .frame(ui::Frame().minHeight(36))
                              .contentShape(ui::Rectangle()),
                          [later] { later(); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("question-later")
            .frame(ui::Frame().maxWidth(ui::infinity).alignment(c.isInline() ? ui::Alignment::trailing()
                                                                            : ui::Alignment::leading()))
            .padding(ui::Edge::top, 4);
    }

    ui::View laterRow(int count, bool expanded) const {
        auto open = laterOpen;
        auto anim = motion(ui::Animation::spring(0.38, 1, 0));
        auto label = ui::HStack(ui::VAlign::center, 8,
                                {ui::Text(QuestionCard::laterWords(count, c.model.away, lang)), ui::Spacer(),
                                 ui::Image::system("chevron.down")
                                     .font(ui::Font::caption().weight(ui::Weight::semibold))
                                     .rotationEffect(expanded ? 180 : 0)})
                         .modifier(mvFont(MvTextStyle::note))
                         .fontWeight(ui::Weight::regular)
                         .foregroundStyle(ArtInk(2))
                         .frame(ui::Frame().minHeight(26))
                         .contentShape(ui::Rectangle());
        // The tap fixes the fold to the opposite of what was shown, not of what was stored.
        return ui::Button(label, [open, anim, expanded] { ui::withAnimation(anim, [&] { open.set(!expanded); }); })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityLabel(QuestionCard::laterSpoken(count, expanded, lang))
            .accessibilityIdentifier("question-later-fold")
            .padding(ui::Edge::top, 10);
    }

    ui::View v4Row(const QuestionItem& item, int i, double space) const {
        const std::string agent = c.model.who.name(lang);
        const QuestionLayout handed = c.layout == QuestionLayout::inline_ ? QuestionLayout::card : c.layout;
        std::vector<ui::View> parts;
        if (i >= 1) parts.push_back(cardHairline());
        parts.push_back(ui::View(QuestionItemV4{item, agent, c.style, handed, c.busy.count(item.id) > 0, c.actions})
                            .padding(ui::Edge::top, space));
        return ui::VStack(ui::HAlign::leading, 0, parts).id(item.id);
    }

    ui::View v4() const {
        const auto ordered = QuestionOrder::items(c.model.items);
        std::vector<QuestionItem> now, later;
        for (const auto& item : ordered) (item.needed == QuestionNeed::now ? now : later).push_back(item);
        const bool framed = c.layout == QuestionLayout::card || c.layout == QuestionLayout::inline_;
        const bool settled = std::none_of(now.begin(), now.end(), [](const QuestionItem& i) { return i.isOpen(); });
        const bool expanded = now.empty() ? true : laterOpen.get().value_or(settled);

        std::vector<ui::View> stack;
        if (framed) stack.push_back(QuestionHeader(c.model, 34, true));
        for (size_t i = 0; i < now.size(); ++i)
            stack.push_back(v4Row(now[i], int(i), i == 0 ? (framed ? 10 : 0) : 12));
        if (!later.empty()) {
            if (!now.empty()) {
                stack.push_back(ui::Rectangle().fill(ArtHair()).frame(ui::Frame().height(0.5)).padding(ui::Edge::top, 12));
                stack.push_back(laterRow(int(later.size()), expanded).id("later-fold"));
            }
            if (expanded) {
                std::vector<ui::View> rows;
                for (size_t i = 0; i < later.size(); ++i) {
                    const double first = !now.empty() ? 8 : framed ? 12 : 0;
                    rows.push_back(v4Row(later[i], int(i), i == 0 ? first : 16));
                }
                const ui::Transition fade =
                    reduceMotion ? ui::Transition::opacity()
                                 : ui::Transition::asymmetric(
                                       ui::Transition::opacity().animation(ui::Animation::easeOut(0.22).delay(0.12)),
                                       ui::Transition::opacity().animation(ui::Animation::easeIn(0.1)));
                stack.push_back(ui::VStack(ui::HAlign::leading, 0, rows)
                                    .transition(fade)
                                    .accessibilityIdentifier("question-later-items")
                                    .id("later-items"));
            }
        }
        stack.push_back(laterButton());
        ui::View body = ui::VStack(ui::HAlign::leading, 0, stack)
                            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()));
        if (framed) body = body.padding(ui::EdgeInsets{14, 16, 10, 16});
        return body;
    }

    ui::View classic() const {
        const bool isInline = c.isInline();
        const auto& items = c.model.items;
        const bool set = items.size() >= 2;
        std::vector<ui::View> stack;
        if (isInline) stack.push_back(QuestionInlineHeader(c.model));
        else stack.push_back(QuestionHeader(c.model, 24, false));
        if (set && c.model.impact)
            stack.push_back(ui::View(QuestionImpact(*c.model.impact, isInline)).padding(ui::Edge::top, 10));
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            std::vector<ui::View> parts;
            if (i >= 1)
                parts.push_back(
                    ui::Rectangle().fill(MvColor::hair()).frame(ui::Frame().height(1)).padding(ui::Edge::top, 18));
            std::optional<std::pair<int, int>> number;
            if (set) number = std::make_pair(int(i) + 1, int(items.size()));
            const double space = i >= 1 ? 16 : isInline ? 8 : 12;
            parts.push_back(ui::View(QuestionItemView(item, number, set ? std::nullopt : c.model.impact, c.style,
                                                      isInline ? QuestionLayout::inline_ : QuestionLayout::card,
                                                      c.busy.count(item.id) > 0, c.actions, item.opensFullRequest, false))
                                .padding(ui::Edge::top, space));
            stack.push_back(ui::VStack(ui::HAlign::leading, 0, parts).id(item.id));
        }
        if (auto status = c.model.status(lang))
            stack.push_back(ui::View(RequestStatusLine{*status})
                                .frame(ui::Frame().maxWidth(ui::infinity).alignment(isInline ? ui::Alignment::trailing()
                                                                                             : ui::Alignment::leading()))
                                .padding(ui::Edge::top, 12));
        stack.push_back(laterButton());
        ui::View body = ui::VStack(ui::HAlign::leading, 0, stack)
                            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()));
        return isInline ? body : body.padding(16);
    }
};

}  // namespace

ui::View QuestionCard::body(ui::Context& ctx) const {
    CardDraw d{*this, ctx.env(mvLanguage), ctx.env(ui::env::reduceMotion),
               ctx.state<std::optional<bool>>("laterOpen", std::nullopt)};
    const bool onMac = ctx.env(questionMac).has_value();
    return (drawsV4(onMac) ? d.v4() : d.classic())
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("question-card-" + model.id);
}

}  // namespace mv
