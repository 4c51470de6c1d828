#include "main/Return/ShareCardSheet.hpp"

#include <cstdio>

#include "MirravelUI/Controls/AppViews.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/SavePanel.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace ui = platform::ui;
namespace ak = platform::appkit;
namespace pb = platform::base;

void ShareAnchor::didChooseSharingService(const std::optional<ak::SharingService>& service) {
    if (!service) return;
    platform::loop::Queue::main().async([] { ZuliChecks::bump(ZuliChecks::Name::cardShared, pb::Defaults::standard()); });
}

namespace {
struct AnchorPlatformView final : ui::PlatformView {
    std::string kind() const override { return "ShareAnchorView"; }
};
}  // namespace

std::shared_ptr<ui::PlatformView> ShareAnchorView::makeView(ui::Context&) const {
    auto v = std::make_shared<AnchorPlatformView>();
    if (anchor) anchor->view = v;
    return v;
}

void ShareAnchorView::updateView(ui::PlatformView&, ui::Context& ctx) const {
    // Pointed at again on every update: the hosted view made for this place in the tree.
    if (!anchor) return;
    anchor->view = ctx.stateObject<std::shared_ptr<ui::PlatformView>>("platformView", [] { return nullptr; }).get();
}

std::string ShareCardSheet::failure() { return UILanguage::pick("没能做成这张卡。", "Couldn't make the card."); }

std::string ShareCardSheet::fileName() const {
    auto f = pb::Calendar::current().fields(record.returnedAt);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", f.year, f.month, f.day);
    return std::string("Mirravel-") + date + ".png";
}

void ShareCardSheet::save(const Sheet& sheet) const {
    ak::SavePanel panel;
    panel.allowedContentTypes = {"public.png"};
    panel.nameFieldStringValue = fileName();
    auto where = panel.runModal();
    if (!where) return;
    auto bytes = ShareCardArt::png(record, longest, sheet.format);
    if (!bytes) return sheet.setError(failure());
    if (!pb::writeAtomic(*where, *bytes, 0644)) return sheet.setError(failure());
    ZuliChecks::bump(ZuliChecks::Name::cardSaved, pb::Defaults::standard());
    sheet.setError(std::nullopt);
}

std::optional<std::string> ShareCardSheet::file(const Sheet& sheet) const {
    auto bytes = ShareCardArt::png(record, longest, sheet.format);
    if (!bytes) return sheet.setError(failure()), std::nullopt;
    std::string folder = pb::Places::userTemp();
    if (folder.empty()) return sheet.setError(failure()), std::nullopt;
    std::string path = pb::joinPath(folder, fileName());
    // The folder is this user's own; the card of the same name shared before gives way, and the new one is
    // created afresh, never written through something that stands at its name.
    pb::remove(path);
    if (!pb::writeExclusive(path, *bytes, 0600)) return sheet.setError(failure()), std::nullopt;
    sheet.setError(std::nullopt);
    return path;
}

void ShareCardSheet::share(const Sheet& sheet) const {
    auto path = file(sheet);
    if (!path || !sheet.anchor) return;
    auto view = sheet.anchor->view.lock();
    if (!view) return;
    ak::SharingServicePicker picker({*path});
    picker.delegate = sheet.anchor;
    picker.show(ui::Rect{0, 0, view->frame.width, view->frame.height}, ak::RectEdge::minY);
}

ui::View ShareCardSheet::body(ui::Context& ctx) const {
    const bool zh = UILanguage::isChinese();
    auto format = ctx.state<std::string>("format", "portrait");
    auto error = ctx.state<std::optional<std::string>>("error");
    auto anchor = ctx.stateObject<std::shared_ptr<ShareAnchor>>("anchor", [] { return std::make_shared<ShareAnchor>(); });
    Sheet sheet;
    sheet.format = ShareFormat::fromRawValue(format.get()).value_or(ShareFormat::portrait);
    sheet.anchor = anchor.get();
    sheet.setError = [error](std::optional<std::string> e) { error.set(std::move(e)); };
    ShareFormat f = sheet.format;
    ui::Size size = f.size();
    double scale = f.previewScale();

    std::vector<std::pair<std::string, ui::View>> options;
    for (auto v : ShareFormat::allCases) options.emplace_back(ShareFormat(v).rawValue(), ui::Text(ShareFormat(v).label()));
    std::vector<ui::View> column{
        ui::Picker(zh ? "形状" : "Shape", format.binding(), std::move(options))
            .labelsHidden()
            .fixedSize()
            .accessibilityLabel(zh ? "形状" : "Shape")
            .accessibilityIdentifier("share-shape"),
        ui::view(ShareCardArt{record, longest, f})
            .scaleEffect(scale, ui::UnitPoint::topLeading())
            .frame(ui::Frame().width(size.width * scale).height(size.height * scale).alignment(ui::Alignment::topLeading()))
            .clipShape(ui::RoundedRectangle(12))
            .shadow(ui::Color::black().opacity(0.18), 10, 0, 3)
            .accessibilityElement(ui::AccessibilityChildren::ignore)
            .accessibilityLabel(HandoverWords::head(record))
            .accessibilityIdentifier("share-preview")};
    if (error.get()) column.push_back(ui::view(VondErrorLine{*error.get(), nullptr}).accessibilityIdentifier("share-error"));
    ShareCardSheet self = *this;
    column.push_back(ui::HStack(ui::VAlign::center, 10,
                                {ui::Spacer(),
                                 ui::Button(zh ? "存图…" : "Save Image…", [self, sheet] { self.save(sheet); })
                                     .accessibilityIdentifier("share-save"),
                                 ui::Button(zh ? "分享…" : "Share…", [self, sheet] { self.share(sheet); })
                                     .keyboardShortcut(ui::ShortcutRole::defaultAction)
                                     .background(ui::representable(ShareAnchorView{anchor.get()}))
                                     .accessibilityIdentifier("share-share")}));
    return ui::VStack(ui::HAlign::center, 16, std::move(column))
        .padding(20)
        .frame(ui::Frame().width(400))
        .accessibilityIdentifier("share-card-sheet");
}

}  // namespace mv
