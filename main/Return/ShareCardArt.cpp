#include "main/Return/ShareCardArt.hpp"

#include "main/Companion/ZuliFaceForExport.hpp"
#include "MirravelUI/State/MirravelMark.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Layer.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<ShareFormat> ShareFormat::fromRawValue(const std::string& raw) {
    if (raw == "portrait") return ShareFormat(portrait);
    if (raw == "story") return ShareFormat(story);
    return std::nullopt;
}

std::optional<std::string> ShareCardArt::png(const ShiftRecord& record, bool longest, ShareFormat format) {
    ui::Host host(ui::view(ShareCardArt{record, longest, format}));
    host.layout(format.size());
    std::string bytes = host.pngBytes(kScale);
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

ui::View ShareCardArt::body(ui::Context&) const {
    const bool zh = UILanguage::isChinese();
    std::string mode = record.mode == "sleep" || record.mode == "wild" ? record.mode : "build";
    std::vector<ui::View> items{ui::Spacer(0), ui::view(ZuliFaceForExport{format.face(), mode}).accessibilityIdentifier("card-face"),
                                ui::Spacer().frame(ui::Frame().height(22))};
    if (record.leftAt)
        items.push_back(ui::Text(HandoverWords::away(std::max(0.0, record.returnedAt - *record.leftAt)))
                            .font(ui::Font::system(28, ui::Weight::bold, ui::Design::rounded))
                            .foregroundColor(MvColor::ink())
                            .accessibilityIdentifier("card-away"));
    if (longest)
        items.push_back(ui::Text(zh ? "你离开最久的一次" : "Your longest time away")
                            .font(ui::Font::system(13, ui::Weight::semibold))
                            .foregroundColor(MvColor::ink2())
                            .padding(ui::Edge::top, 6)
                            .accessibilityIdentifier("card-longest"));
    items.push_back(ui::Spacer().frame(ui::Frame().height(format.gapAbove())));
    std::optional<int64_t> d, s, n;
    if (record.counts) d = record.counts->done, s = record.counts->stopped, n = record.counts->needsYou;
    // Counts keep to one line inside their third of the card: capped past five digits, and all three set at the
    // largest size at which the widest of them fits, so they stay level.
    auto shown = [](std::optional<int64_t> v) {
        return !v ? std::string("\u2013") : *v <= 0 ? "0" : *v > 99999 ? "99,999+" : std::to_string(*v);
    };
    auto numberFont = [](double points) { return ui::Font::system(points, ui::Weight::bold, ui::Design::rounded).monospacedDigit(); };
    const double third = (format.size().width - 40) / 3 - 4;
    double points = 20;
    for (double p : {44.0, 36.0, 30.0, 24.0}) {
        double widest = 0;
        for (auto v : {d, s, n}) widest = std::max(widest, ui::TextLayer::textWidth(shown(v), numberFont(p)));
        if (widest <= third) {
            points = p;
            break;
        }
    }
    auto column = [&](std::optional<int64_t> v, const char* c, const char* e) {
        return ui::VStack(ui::HAlign::center, 4,
                          {ui::Text(shown(v)).font(numberFont(points)).foregroundColor(MvColor::ink()).lineLimit(1).accessibilityIdentifier("card-count"),
                           ui::Text(zh ? c : e).font(ui::Font::system(13, ui::Weight::semibold)).foregroundColor(MvColor::ink2())})
            .frame(ui::Frame().maxWidth(ui::infinity));
    };
    items.push_back(ui::HStack(ui::VAlign::center, 0, {column(d, "做完", "Done"), column(s, "停下", "Stopped"), column(n, "要你", "Need you")})
                        .padding(ui::Edge::horizontal, 20)
                        .accessibilityIdentifier("card-numbers"));
    items.push_back(ui::Spacer().frame(ui::Frame().height(format.gapBelow())));
    items.push_back(ui::Text(HandoverWords::signoff(record, true))
                        .font(ui::Font::system(15, ui::Weight::medium))
                        .foregroundColor(MvColor::ink2())
                        .multilineTextAlignment(ui::TextAlignment::center)
                        .fixedSize(false, true)
                        .padding(ui::Edge::horizontal, 32)
                        .accessibilityIdentifier("card-signoff"));
    items.push_back(ui::Spacer(0));
    items.push_back(ui::HStack(ui::VAlign::center, 6,
                               {ui::view(MirravelMark{14, MirravelMark::Ink::mono, false, true}),
                                ui::Text("Mirravel").font(ui::Font::system(12, ui::Weight::semibold))})
                        .foregroundColor(MvColor::ink3())
                        .padding(ui::Edge::bottom, 22));
    ui::Size size = format.size();
    return ui::VStack(ui::HAlign::center, 0, std::move(items))
        .frame(size.width, size.height)
        .background(ui::ColorView(MvColor::paper()).ignoresSafeArea())
        .environment(ui::env::colorScheme, ui::ColorScheme::light)
        .accessibilityIdentifier("share-card-art");
}

}  // namespace mv
