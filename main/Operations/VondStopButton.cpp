#include "main/Operations/VondStopButton.hpp"

#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
// A bordered capsule, small: the stop of one operation sits beside text without outweighing it.
const ui::ButtonStyle& stopButtonStyle() {
    static const ui::ButtonStyle s = ui::ButtonStyle::custom("VondStopButton", [](const ui::ButtonConfiguration& c) {
        return c.label.padding(ui::Edge::vertical, 3)
            .padding(ui::Edge::horizontal, 6)
            .background(ui::Capsule().fill(ui::ShapeStyle(ui::Color::primary().opacity(c.isPressed ? 0.16 : 0.06))))
            .overlay(ui::Capsule().strokeBorder(ui::ShapeStyle(ui::Color::primary().opacity(0.22)), 1));
    });
    return s;
}
}  // namespace

ui::View VondStopButton::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto stopping = ctx.state<std::optional<std::string>>("stopping", std::nullopt);
    const bool sent = stopping.get() == runId;
    const char* label = sent ? (zh ? "正在停止…" : "Stopping…") : (zh ? "停" : "Stop");
    return ui::Button(ui::Text(label).font(ui::Font::system(12, ui::Weight::semibold)).padding(ui::Edge::horizontal, 4),
                      [id = runId, failed = failed, stopping] {
                          if (VondNavigation::stopOperation(id))
                              stopping.set(id);
                          else if (failed)
                              failed();
                      })
        .buttonStyle(stopButtonStyle())
        .controlSize(ui::ControlSize::small)
        .fixedSize()
        .disabled(sent)
        .accessibilityIdentifier("operation-stop-" + runId)
        // A drawn style is not faded for being disabled: the sent stop is dimmed here, as a disabled button is.
        .opacity(sent ? 0.45 : 1.0);
}

}  // namespace mv
