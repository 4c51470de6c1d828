#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <cmath>
#include <map>
#include <mutex>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Url.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
// Spaces and tabs only: a line break the sentence ends with stays.
std::string trimSpacesAndTabs(std::string s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool hasCJK(const std::string& s) {
    // Any code point above U+2E80 is at least three bytes long, led by 0xE2 0xBA 0x80 or higher.
    for (size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xF0) return true;
        if (b >= 0xE3) return true;
        if (b == 0xE2 && i + 2 < s.size()) {
            unsigned cp = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                          (static_cast<unsigned char>(s[i + 2]) & 0x3F);
            if (cp > 0x2E80) return true;
        }
    }
    return false;
}
}  // namespace

std::string VondErrorLine::withoutRetry(const std::string& text) {
    static const char* endings[] = {"，请稍后重试。", "，请重试。", "请稍后重试。", "请重试。",
                                    " Please try again shortly.", " Try again shortly.", " Try again later.", " Try again."};
    for (const char* e : endings) {
        std::string ending(e);
        if (text.size() < ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0) continue;
        std::string rest = trimSpacesAndTabs(text.substr(0, text.size() - ending.size()));
        if (rest.empty()) return text;
        const std::string stop = hasCJK(ending) ? "。" : ".";
        if (rest.size() >= stop.size() && rest.compare(rest.size() - stop.size(), stop.size(), stop) == 0) return rest;
        return rest + stop;
    }
    return text;
}

ui::View VondErrorLine::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    std::vector<ui::View> row{ui::Text(retry ? text : withoutRetry(text))
                                  .font(ui::Font::caption())
                                  .foregroundColor(MvColor::risk())
                                  .fixedSize(false, true)};
    if (retry)
        row.push_back(ui::Button(lang.pick("重试", "Try again"), retry)
                          .buttonStyle(ui::ButtonStyle::link)
                          .font(ui::Font::caption())
                          .accessibilityIdentifier("error-retry"));
    return ui::HStack(ui::VAlign::firstTextBaseline, 8, row);
}

std::string AppShellHooks::ownBundlePath() { return platform::base::Bundle::main().bundlePath(); }

std::optional<std::string> AppShellHooks::bundleIcon(const std::string& bundleId) {
    namespace pb = platform::base;
    auto path = platform::appkit::Workspace::shared().urlForApplication(bundleId);
    if (!path) return std::nullopt;
    // Asked on every draw: another application's Info.plist is read again only once it or the resources folder
    // (a file added or taken away) is another version.
    struct Looked {
        std::string app;
        pb::FileStamp info, resources;
        std::optional<std::string> file;
    };
    static std::mutex mutex;
    static std::map<std::string, Looked> looked;
    std::lock_guard guard(mutex);
    const pb::FileStamp info = pb::stampOf(pb::stat(pb::joinPath(*path, "Contents/Info.plist")));
    const pb::FileStamp resources = pb::stampOf(pb::stat(pb::joinPath(*path, "Contents/Resources")));
    if (auto it = looked.find(bundleId);
        it != looked.end() && it->second.app == *path && it->second.info == info && it->second.resources == resources)
        return it->second.file;
    auto bundle = pb::Bundle::atPath(*path);
    if (!bundle) return std::nullopt;
    std::string name = "AppIcon";
    // A file name, not a path: anything longer than a name may be, or with a folder in it, is no icon's name.
    if (auto v = bundle->infoValue("CFBundleIconFile"); v && v->is_string() && !v->get<std::string>().empty() &&
                                                        v->get_ref<const std::string&>().size() <= 255 &&
                                                        v->get_ref<const std::string&>().find('/') == std::string::npos)
        name = v->get<std::string>();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    auto file = bundle->pathForResource(name, "png");
    if (looked.size() >= 64) looked.clear();
    looked[bundleId] = Looked{*path, info, resources, file};
    return file;
}

std::string AppShellHooks::fileURL(const std::string& path) { return "file://" + platform::base::percentEncode(path, "/"); }

ui::View AppIcon::body(ui::Context&) const {
    if (!bundleId) return ui::EmptyView();
    auto file = AppShellHooks::appIcon ? AppShellHooks::appIcon(*bundleId) : AppShellHooks::bundleIcon(*bundleId);
    if (!file) return ui::EmptyView();
    return ui::Image::fromFile(*file).resizable().frame(16, 16).accessibilityHidden();
}

ui::View RevealInFinderButton::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    const std::string words = lang.pick("在访达中显示", "Show in Finder");
    const bool exists = platform::base::stat(path).exists;
    std::string p = path;
    return ui::Button(ui::Image::system("magnifyingglass"),
                      [p] { platform::appkit::Workspace::shared().activateFileViewerSelecting({p}); })
        .buttonStyle(ui::ButtonStyle::borderless)
        .help(words)
        .accessibilityLabel(words)
        .accessibilityIdentifier("reveal-in-finder")
        .disabled(!exists);
}

void DragView::mouseEntered() {
    if (AppShellHooks::setCursor) AppShellHooks::setCursor(AppShellHooks::Cursor::openHand);
    if (onHover) onHover(true);
}

void DragView::mouseExited() {
    if (onHover) onHover(false);
    if (AppShellHooks::setCursor) AppShellHooks::setCursor(AppShellHooks::Cursor::arrow);
}

void DragView::mouseDown(ui::Point inWindow) {
    downAt = inWindow;
    if (AppShellHooks::setCursor) AppShellHooks::setCursor(AppShellHooks::Cursor::closedHand);
}

void DragView::mouseUp() {
    downAt.reset();
    if (AppShellHooks::setCursor) AppShellHooks::setCursor(AppShellHooks::Cursor::openHand);
}

bool DragView::mouseDragged(ui::Point inWindow, ui::Point inView) {
    if (!downAt) return false;
    if (std::hypot(inWindow.x - downAt->x, inWindow.y - downAt->y) <= 3) return false;
    downAt.reset();   // one drag per press
    ++sessionsStarted;
    const std::string bundle = AppShellHooks::ownBundlePath();
    AppShellHooks::DragRequest r{AppShellHooks::fileURL(bundle), bundle, {inView.x - 20, inView.y - 20, 40, 40}};
    return AppShellHooks::beginDrag ? AppShellHooks::beginDrag(r) : false;
}

unsigned DragView::sourceOperations(bool outsideApplication) {
    if (!outsideApplication) return unsigned(Operation::none);
    return unsigned(Operation::copy) | unsigned(Operation::link) | unsigned(Operation::generic);
}

namespace {
struct DragRep {
    ui::Binding<bool> hover;
    std::shared_ptr<ui::PlatformView> makeView(ui::Context&) const { return std::make_shared<DragView>(); }
    void updateView(ui::PlatformView& v, ui::Context&) const {
        auto binding = hover;
        static_cast<DragView&>(v).onHover = [binding](bool inside) {
            platform::loop::Queue::main().async([binding, inside] { binding.set(inside); });
        };
    }
};
}  // namespace

ui::View AppBundleDragSource::body(ui::Context&) const { return ui::representable(DragRep{hover}); }

UI_PREVIEW("VondErrorLine/with and without retry", ui::Size{360, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::VStack(ui::HAlign::leading, 10,
                          {VondErrorLine{l.pick("状态待更新，请重试。", "Status unavailable. Try again."), {}},
                           VondErrorLine{l.pick("同步服务没有及时回应，请稍后重试。",
                                                "The sync service did not answer in time. Try again later."),
                                         [] {}}})
            .padding(12);
    });
});

UI_PREVIEW("RevealInFinderButton/states", [] {
    return ui::HStack(ui::VAlign::center, 12, {RevealInFinderButton{"/"}, RevealInFinderButton{"/no/such/file"}}).padding(12);
});

}  // namespace mv
