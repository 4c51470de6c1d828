#include "MirravelUI/TaskRow/RelationList.hpp"

#include "MirravelUI/Faces/LiveAvatar.hpp"
#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/TaskRow/RelationGraph.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View RelationList::row(const RelationItem& item, MvLanguage lang) const {
    auto act = open;
    std::string target = item.opens();
    ui::View label =
        ui::HStack(ui::VAlign::center, 10,
                   {ui::Text(item.group().title(lang))
                        .modifier(mvFont(MvTextStyle::note))
                        .foregroundColor(MvColor::ink3())
                        .frame(ui::Frame().width(groupLabelWidth(lang)).alignment(ui::Alignment::leading())),
                    ui::View(StateGlyph{item.state()}).accessibilityHidden().accessibilityIdentifier("relation-glyph"),
                    ui::VStack(ui::HAlign::leading, 1,
                               {ui::Text(item.title()).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(1),
                                ui::Text(item.stateLine(lang))
                                    .modifier(mvFont(MvTextStyle::note))
                                    .fontWeight(ui::Weight::medium)
                                    .foregroundColor(MvColor::ink2())
                                    .lineLimit(1)}),
                    ui::Spacer(0), AvatarStack{item.sessions()}, Chevron{}})
            .padding(ui::Edge::horizontal, 16)
            .frame(ui::Frame().minHeight(56))
            .contentShape(ui::Rectangle());
    return ui::Button(label,
                      [act, target] {
                          if (act) act(target);
                      })
        .buttonStyle(ui::ButtonStyle::plain)
        .accessibilityLabel(item.accessibilityLabel(lang))
        .accessibilityHint(item.mergedInto() ? lang.pick("打开并入后的任务", "Opens the task it was merged into")
                                             : lang.pick("打开这个任务", "Opens this task"))
        .accessibilityIdentifier("relation-row-" + item.id());
}

ui::View RelationList::graphButton(MvLanguage lang, std::function<void()> action) {
    return ui::Button(ui::HStack(ui::VAlign::center, 6,
                                 {ui::Text(lang.pick("查看脉络图", "View map"))
                                      .modifier(mvFont(MvTextStyle::body))
                                      .fontWeight(ui::Weight::semibold),
                                  Chevron{}})
                          .frame(ui::Frame().maxWidth(ui::infinity).minHeight(40))
                          .background(ui::RoundedRectangle(12, true).fill(MvColor::fill()))
                          .contentShape(ui::Rectangle()),
                      std::move(action))
        .buttonStyle(ui::ButtonStyle::plain)
        .accessibilityIdentifier("relation-view-map");
}

ui::View RelationList::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    auto showing = ctx.state<bool>("showingGraph", false);
    std::vector<ui::View> kids;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i >= 1)
            kids.push_back(ui::Rectangle().fill(MvColor::hair()).frame(ui::Frame().height(0.5).maxWidth(ui::infinity))
                               .padding(ui::Edge::leading, 16));
        kids.push_back(row(items[i], lang).id(items[i].id()));
    }
    if (openGraph) {
        kids.push_back(graphButton(lang, openGraph).padding(12));
    } else if (!items.empty()) {
        kids.push_back(ui::ViewThatFits({graphButton(lang, [showing] { showing.set(true); })
                                             .padding(12)
                                             .frame(ui::Frame().minWidth(graphMinWidth)),
                                         ui::Rectangle().fill(ui::Color::clear()).frame(ui::Frame().height(0))},
                                        ui::Axis::horizontal));
    }
    ui::View list = ui::VStack(ui::HAlign::center, 0, std::move(kids));
    if (openGraph) return list;
    RelationNode centre = self.value_or(RelationNode::placeholder(lang));
    auto act = open;
    auto all = items;
    return list.sheet(showing.binding(), [centre, all, act, showing, lang] {
        return ui::View(RelationGraphSheet{centre, all,
                                           [act, showing](const std::string& id) {
                                               showing.set(false);
                                               if (act) act(id);
                                           },
                                           [showing] { showing.set(false); }})
            .environment(mvLanguage, lang);
    });
}

}  // namespace mv
