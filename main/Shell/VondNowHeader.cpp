#include "main/Shell/VondNowHeader.hpp"

#include "MirravelUI/State/MirravelMark.hpp"
#include "main/Shell/ModeStrip.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/ui/Preview.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondNowHeader::body(ui::Context& ctx) const {
    VondAsksModel& model = asks ? *asks : VondAsksModel::shared();
    platform::base::Defaults& store = defaults ? *defaults : platform::base::Defaults::standard();
    const bool pinned = ui::storedBool(ctx, kPinnedKey, false, store).get();

    // Until the service reports a mode the strip shows Build.
    VondMode mode;
    mode.mode = "build";
    if (const auto& known = model.mode.get()) mode = *known;
    ModeStrip strip{mode, model.questions.get(), [&model](const std::string& id) { model.openQuestion(id); }};

    std::vector<std::pair<std::string, std::function<void()>>> menu;
    if (pinned)
        menu.emplace_back(shellChinese(ctx) ? "浮窗贴回菜单栏" : "Put the float back under the menu bar", [] {
            platform::appkit::Application::shared().sendAction(kUnpinAction, nullptr, nullptr);
        });
    return ui::HStack(ui::VAlign::center, 8,
                      {ui::View(MirravelMark::make(16, std::nullopt, false, true)), ui::Spacer(), ui::View(strip)})
        .contextMenu(std::move(menu))
        .accessibilityIdentifier("now.header");
}

namespace {
// A board model of its own for the pictures, with a mode and no file behind it.
VondAsksModel& nowHeaderSample(const char* mode) {
    static platform::base::Defaults defaults("app.mirravel.now-header-preview");
    static std::map<std::string, std::unique_ptr<VondAsksModel>> models;
    auto& m = models[mode];
    if (!m) {
        m = std::make_unique<VondAsksModel>(defaults);
        if (*mode) m->mode.set(VondMode{mode});
    }
    return *m;
}
}  // namespace

UI_PREVIEW("VondNowHeader/no mode yet", ui::Size{340, 0},
           [] { return ui::View(VondNowHeader{&nowHeaderSample(""), nullptr}).padding(12); });
UI_PREVIEW("VondNowHeader/wild", ui::Size{340, 0},
           [] { return ui::View(VondNowHeader{&nowHeaderSample("wild"), nullptr}).padding(12); });
UI_PREVIEW("VondNowHeader/sleep", ui::Size{340, 0},
           [] { return ui::View(VondNowHeader{&nowHeaderSample("sleep"), nullptr}).padding(12); });

}  // namespace mv
