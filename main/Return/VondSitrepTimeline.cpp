#include "main/Return/VondSitrepTimeline.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::string VondSitrepTimeline::untouched(int64_t n) {
    std::string c = std::to_string(n);
    return UILanguage::pick("另有 " + c + " 件有动态，你还没参与", c + " more had updates without your involvement");
}

std::string VondSitrepTimeline::proposals(int64_t n) {
    std::string c = std::to_string(n);
    return UILanguage::pick("还有 " + c + " 条提议在收件箱", c + " proposals in the inbox");
}

std::string VondSitrepTimeline::shown(const std::string& text) {
    if (text.size() <= kShownBytes) return text;
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;   // not inside a character
    return text.substr(0, cut) + "\u2026";
}

ui::View VondSitrepTimeline::body(ui::Context&) const {
    const bool zh = UILanguage::isChinese();
    std::vector<ui::View> children;
    auto ordered = std::make_shared<const std::vector<VondSitrep::Action>>(sitrep.orderedActions());
    auto story = std::make_shared<const VondSitrep>(sitrep);
    auto openSession = this->openSession;
    auto row = [zh, ordered, story, openSession](int i) -> ui::View {
        const VondSitrep& sitrep = *story;
        const auto& a = (*ordered)[size_t(i)];
        std::vector<ui::View> content;
        content.push_back(ui::Text(shown(sitrep.words(a))).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink())
                              .fixedSize(false, true));
        auto lines = sitrep.after(a);
        std::vector<ui::View> after;
        for (auto& l : lines)
            after.push_back(ui::Text(shown(l)).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()).fixedSize(false, true));
        if (!after.empty()) content.push_back(ui::ForEach(int(after.size()), [after](int k) { return after[size_t(k)]; }));
        if (a.state && *a.state == "you")
            content.push_back(ui::Label(zh ? "需要你" : "Needs you", "hand.raised.fill")
                                  .modifier(mvFont(MvTextStyle::note))
                                  .foregroundColor(MvColor::you())
                                  .accessibilityIdentifier("timeline-needs-you"));
        if (a.session && a.session->mirror_key && !a.redacted.value_or(false)) {
            std::string key = VondAskHost::mirrorKey(*a.session->mirror_key);
            auto open = openSession;
            content.push_back(ui::Button(zh ? "到那个会话" : "Go to that session", [open, key] {
                                  if (open) open(key);
                              })
                                  .buttonStyle(ui::ButtonStyle::link)
                                  .modifier(mvFont(MvTextStyle::note))
                                  .accessibilityIdentifier("timeline-session"));
        }
        return ui::HStack(ui::VAlign::top, 12,
                       {ui::Text(VondUI::time(a.at)).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3())
                            .frame(ui::Frame().width(64).alignment(ui::Alignment::trailing())),
                        ui::VStack(ui::HAlign::center, 0, {ui::Circle().fill(MvColor::ink2()).frame(6, 6)})
                            .frame(ui::Frame().width(8).alignment(ui::Alignment::top()))
                            .accessibilityIdentifier("timeline-dot"),
                        ui::VStack(ui::HAlign::leading, 6, std::move(content))
                            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))})
                .fixedSize(false, true)
                // The rule under the dot runs the row's whole height, the last row's too.
                .background(ui::HStack(ui::VAlign::top, 0,
                                       {ui::Spacer(0).frame(ui::Frame().width(64 + 12 + 3.5)),
                                        ui::Rectangle().fill(MvColor::hair()).frame(ui::Frame().width(1).maxHeight(ui::infinity)),
                                        ui::Spacer(0)}),
                            ui::Alignment::topLeading())
            .accessibilityIdentifier("timeline-row");
    };
    if (!ordered->empty()) children.push_back(ui::LazyVStack(ui::HAlign::leading, 18, int(ordered->size()), row));
    if (sitrep.untouched >= 1)
        children.push_back(ui::Text(untouched(sitrep.untouched)).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2())
                               .accessibilityIdentifier("timeline-untouched"));
    if (sitrep.proposals >= 1)
        children.push_back(ui::Text(proposals(sitrep.proposals)).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2())
                               .accessibilityIdentifier("timeline-proposals"));
    return ui::VStack(ui::HAlign::leading, 18, std::move(children)).accessibilityIdentifier("sitrep-timeline");
}

}  // namespace mv
