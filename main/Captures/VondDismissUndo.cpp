#include "main/Captures/VondDismissUndo.hpp"

#include <memory>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/loop/Task.hpp"

namespace mv {

namespace ui = platform::ui;
namespace loop = platform::loop;

ui::View VondDismissUndo::body(ui::Context& ctx) const {
    if (!asks) return ui::EmptyView();
    const auto& record = asks->dismissal.get();
    if (!record) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    const bool failed = record->failed.has_value();
    std::vector<ui::View> parts{ui::Text(failed ? *record->failed : (zh ? "已从需要你里拿掉" : "Removed from Needs you"))
                                    .modifier(mvFont(MvTextStyle::body))
                                    .foregroundColor(failed ? MvColor::risk() : MvColor::ink())
                                    .fixedSize(false, true)
                                    .accessibilityIdentifier("dismiss-undo-text"),
                                ui::Spacer(4)};
    auto* a = asks;
    if (!failed)
        parts.push_back(ui::Button(ui::Text(zh ? "撤销" : "Undo")
                                       .modifier(mvFont(MvTextStyle::body))
                                       .fontWeight(ui::Weight::semibold)
                                       .foregroundColor(MvColor::ink())
                                       .padding(ui::Edge::horizontal, 12)
                                       .frame(ui::Frame().minHeight(28))
                                       .background(ui::Capsule().fill(MvColor::fill()))
                                       .contentShape(ui::Capsule()),
                                   [a] { a->undoDismissal(); })
                            .buttonStyle(ui::ButtonStyle::plain)
                            .disabled(record->undoing)
                            .accessibilityIdentifier("dismiss-undo"));
    std::string id = record->id;
    double wait = failed ? kFailureShown : kShown;
    return ui::HStack(ui::VAlign::center, 10, std::move(parts))
        .padding(ui::EdgeInsets{4, 14, 4, 6})
        .background(ui::Capsule().fill(MvColor::card()))
        .overlay(ui::Capsule().strokeBorder(MvColor::hair(), 0.5))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("dismiss-undo-strip")
        // One timer per record: it ends the record when it runs out and also when the strip goes or the record is
        // replaced (a replaced record's id no longer matches, so that end does nothing).
        .task(id, [a, id, wait](ui::TaskHandle h) {
            auto ended = std::make_shared<bool>(false);
            auto end = [a, id, ended] {
                if (*ended) return;
                *ended = true;
                a->endDismissal(id);
            };
            auto sleep = std::make_shared<loop::Task>(loop::Task::sleep(wait, [end](bool) { end(); }));
            h.onCancel([sleep, end] {
                sleep->cancel();
                end();
            });
        });
}

}  // namespace mv

// ---- Previews

#include "platform/base/Defaults.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct DismissUndoPreview {
    bool failed = false;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static VondAsksModel enRemoved(platform::base::Defaults::suite("mirravel.preview.undo.1")),
            zhRemoved(platform::base::Defaults::suite("mirravel.preview.undo.2")),
            enFailed(platform::base::Defaults::suite("mirravel.preview.undo.3")),
            zhFailed(platform::base::Defaults::suite("mirravel.preview.undo.4"));
        auto& m = failed ? (zh ? zhFailed : enFailed) : (zh ? zhRemoved : enRemoved);
        VondAsksModel::Dismissal d{"preview", "r1", std::string("a1"), false, std::nullopt};
        if (failed) d.failed = zh ? "没能撤销：网络断了，请稍后重试。" : "Couldn't undo: the network dropped. Try again later.";
        if (m.dismissal.peek() != d) m.dismissal.set(d);
        return ui::view(VondDismissUndo{&m}).padding(12).background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondDismissUndo/removed", ui::Size{340, 0}, [] { return ui::view(mv::DismissUndoPreview{false}); });
UI_PREVIEW("VondDismissUndo/undo failed", ui::Size{340, 0}, [] { return ui::view(mv::DismissUndoPreview{true}); });
