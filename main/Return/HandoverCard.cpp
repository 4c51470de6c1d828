#include "main/Return/HandoverCard.hpp"

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/MvSkeleton.hpp"
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Return/VondSitrepTimeline.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Date.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View HandoverNumbers::body(ui::Context&) const {
    std::optional<int64_t> d, s, n;
    if (counts) d = counts->done, s = counts->stopped, n = counts->needsYou;
    bool needs = counts && counts->needsYou >= 1;
    ui::Text dot = ui::Text(" · ").foregroundColor(MvColor::ink3());
    ui::Text line = ui::Text(HandoverWords::done(d)).foregroundColor(MvColor::ink()) + dot +
                    ui::Text(HandoverWords::stopped(s)).foregroundColor(MvColor::ink()) + dot +
                    ui::Text(HandoverWords::needsYou(n)).foregroundColor(needs ? MvColor::you() : MvColor::ink());
    return line.fontWeight(ui::Weight::semibold).monospacedDigit().modifier(mvFont(MvTextStyle::body))
        .accessibilityIdentifier("handover-numbers");
}

void HandoverCard::defaultOpenSession(const std::string& key) {
    if (VondAsksModel::shared().openSession) VondAsksModel::shared().openSession(key);
}

std::string HandoverCard::headLabel(const ShiftRecord& record, bool longest) {
    std::string label = HandoverWords::head(record);
    if (auto d = HandoverWords::stoppedDetail(record)) label += " · " + *d;
    if (longest) label += " · " + UILanguage::pick("你离开最久的一次", "Your longest time away");
    return label;
}

ui::View HandoverCard::body(ui::Context&) const {
    const bool zh = UILanguage::isChinese();
    auto pick = [zh](const char* c, const char* e) { return std::string(zh ? c : e); };
    std::string faceMode = record.mode == "sleep" || record.mode == "wild" ? record.mode : "build";

    // 1. The head.
    std::vector<ui::View> head;
    if (record.leftAt)
        head.push_back(ui::Text(HandoverWords::away(std::max(0.0, record.returnedAt - *record.leftAt)))
                           .modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink())
                           .accessibilityIdentifier("handover-away"));
    head.push_back(ui::view(HandoverNumbers{record.counts}));
    if (auto detail = HandoverWords::stoppedDetail(record))
        head.push_back(ui::Text(*detail).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2())
                           .fixedSize(false, true).accessibilityIdentifier("handover-stop-detail"));
    if (longest)
        head.push_back(ui::Text(pick("你离开最久的一次", "Your longest time away")).modifier(mvFont(MvTextStyle::note))
                           .foregroundColor(MvColor::ink2()).accessibilityIdentifier("handover-longest"));
    std::vector<ui::View> headRow{ui::VStack(ui::HAlign::leading, 4, std::move(head))
                                      .accessibilityElement(ui::AccessibilityChildren::combine)
                                      .accessibilityLabel(headLabel(record, longest))
                                      .accessibilityIdentifier("handover-head"),
                                  ui::Spacer(6)};
    if (place == Place::page)
        headRow.push_back(ui::Text(VondUI::time(platform::base::isoUTC(record.returnedAt))).modifier(mvFont(MvTextStyle::note))
                              .foregroundColor(MvColor::ink3()).accessibilityIdentifier("handover-returned"));
    if (dismiss) {
        auto d = dismiss;
        std::string word = pick("收起", "Dismiss");
        headRow.push_back(ui::Button(ui::Image::system("xmark").font(ui::Font::system(10, ui::Weight::bold))
                                         .foregroundColor(MvColor::ink3()).frame(20, 20),
                                     [d] { d(); })
                              .buttonStyle(ui::ButtonStyle::borderless)
                              .help(word)
                              .accessibilityLabel(word)
                              .accessibilityIdentifier("handover-dismiss"));
    }

    // 3. The story.
    ui::View storyView;
    if (story) {
        bool hasActions = !story->actions.empty();
        bool isOpen = open.get();
        auto flip = open;
        std::vector<ui::View> label{ui::Text(VondSitrepTimeline::shown(story->lead())).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink())
                                        .multilineTextAlignment(ui::TextAlignment::leading).fixedSize(false, true),
                                    ui::Spacer()};
        if (hasActions) label.push_back(ui::view(DisclosureChevron{isOpen}));
        std::vector<ui::View> column{ui::Button(ui::HStack(ui::VAlign::top, 8, std::move(label)), [flip] { flip.set(!flip.get()); })
                                         .buttonStyle(ui::ButtonStyle::borderless)
                                         .disabled(!hasActions)
                                         .accessibilityValue(isOpen ? pick("已展开", "Expanded") : pick("已收起", "Collapsed"))
                                         .accessibilityIdentifier("handover-story")};
        if (isOpen && hasActions) column.push_back(ui::view(VondSitrepTimeline{*story, openSession}));
        storyView = ui::VStack(ui::HAlign::leading, 10, std::move(column));
    } else if (failed) {
        auto r = retry;
        storyView = ui::view(VondErrorLine{pick("这次的简报还没同步过来", "This sitrep hasn't synced yet"), [r] {
                                               if (r) r();
                                           }})
                        .accessibilityIdentifier("handover-failed");
    } else {
        storyView = ui::view(MvSkeleton(1)).accessibilityIdentifier("handover-skeleton");
    }

    // 4. The sign-off.
    ui::View signoff = ui::HStack(ui::VAlign::center, 10,
                                  {ui::view(ZuliFace(28, faceMode)),
                                   ui::Text(HandoverWords::signoff(record, false)).modifier(mvFont(MvTextStyle::body))
                                       .foregroundColor(MvColor::ink2()).fixedSize(false, true)})
                           .accessibilityElement(ui::AccessibilityChildren::combine)
                           .accessibilityIdentifier("handover-signoff");

    // 5. The actions.
    std::vector<ui::View> actions;
    if (goToSession) {
        auto go = goToSession;
        actions.push_back(ui::Button(ui::Text(pick("到那个会话", "Go to that session")).modifier(mvFont(MvTextStyle::note))
                                         .foregroundColor(MvColor::onInk())
                                         .padding(ui::EdgeInsets{0, 12, 0, 12})
                                         .frame(ui::Frame().minHeight(26))
                                         .background(MvColor::ink(), ui::Capsule()),
                                     [go] { go(); })
                              .buttonStyle(ui::ButtonStyle::borderless)
                              .accessibilityIdentifier("handover-go"));
    }
    bool canMake = record.counts.has_value();
    auto make = makeCard;
    actions.push_back(ui::Button(ui::Text(pick("做成卡", "Make a card")).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()),
                                 [make] {
                                     if (make) make();
                                 })
                          .buttonStyle(ui::ButtonStyle::borderless)
                          .disabled(!canMake)
                          .accessibilityIdentifier("handover-make-card"));

    std::string line = HandoverWords::head(record);
    std::vector<std::pair<std::string, std::function<void()>>> menu;
    menu.emplace_back(pick("做成卡", "Make a card"), canMake ? std::function<void()>([make] {
        if (make) make();
    }) : std::function<void()>());
    menu.emplace_back(pick("复制一句", "Copy the line"), [line] {
        auto& pb = platform::appkit::Pasteboard::general();
        pb.clearContents();
        pb.setString(line);
    });

    return ui::VStack(ui::HAlign::leading, 12,
                      {ui::HStack(ui::VAlign::top, 8, std::move(headRow)), ui::Divider(), storyView, signoff,
                       ui::HStack(ui::VAlign::center, 14, std::move(actions))})
        .padding(14)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .background(MvColor::card(), ui::RoundedRectangle(14))
        .overlay(ui::RoundedRectangle(14).inset(0.5).strokeBorder(MvColor::hair(), 1))
        .contextMenu(std::move(menu))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("handover-card");
}

}  // namespace mv
