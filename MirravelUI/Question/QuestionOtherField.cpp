#include "MirravelUI/Question/QuestionOtherField.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/AnswerField.hpp"
#include "platform/base/Text.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<std::string> QuestionOtherField::sendable(const std::string& text) {
    std::string trimmed = platform::base::Text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> QuestionOtherField::submitted(const std::string& text, bool sends, bool busy) {
    // A second Return while the first answer is on its way would send it twice.
    if (!sends || busy) return std::nullopt;
    return sendable(text);
}

ui::View QuestionOtherField::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    auto focused = ctx.state<bool>("focused", false);
    const std::string current = text.get();
    const bool sends = this->sends, busy = this->busy;
    auto send = this->send;
    auto binding = text;

    // What this view last drew may be older than the owner's state: a send marks the field until the next
    // draw (which shows the owner's `busy`), so a second Return or click in between sends nothing.
    auto inFlight = ctx.stateObject<std::shared_ptr<bool>>("sentSinceDraw", [] { return std::make_shared<bool>(false); });
    std::shared_ptr<bool> latch = *inFlight;
    *latch = false;
    auto submit = [binding, sends, busy, send, latch] {
        if (*latch) return;
        if (auto s = QuestionOtherField::submitted(binding.get(), sends, busy); s && send) {
            *latch = true;
            send(*s);
        }
    };
    const std::string placeholder = alone ? lang.pick("写下你的回答", "Write your answer") : lang.pick("其他…", "Something else…");
    auto field = ui::View(AnswerField{text, focused.binding(), focusRequest, 0, placeholder, submit})
                     .padding(ui::Edge::vertical, 12)
                     .accessibilityIdentifier("question-text");

    std::vector<ui::View> row{field};
    if (busy) {
        row.push_back(ui::ProgressView().controlSize(ui::ControlSize::small).padding(ui::Edge::bottom, 13));
    } else if (sends && sendable(current)) {
        auto button = ui::Button(ui::Image::system("arrow.up")
                                     .font(ui::Font::system(15, ui::Weight::bold))
                                     .foregroundColor(MvColor::onInk())
                                     .frame(30, 30)
                                     .background(ui::ShapeStyle(MvColor::ink()), ui::Circle()),
                                 [binding, send, latch] {
                                     if (*latch) return;
                                     if (auto s = QuestionOtherField::sendable(binding.get()); s && send) {
                                         *latch = true;
                                         send(*s);
                                     }
                                 })
                          .buttonStyle(ui::ButtonStyle::plain)
                          .padding(ui::Edge::bottom, 8)
                          .accessibilityLabel(lang.pick("发送回答", "Send answer"))
                          .accessibilityIdentifier("question-send");
        row.push_back(button);
    }
    auto onFocus = this->onFocus;
    auto box = ui::HStack(ui::VAlign::bottom, 8, row)
                   .padding(ui::EdgeInsets{0, 14, 0, 8})
                   .frame(ui::Frame().maxWidth(ui::infinity).minHeight(46).alignment(ui::Alignment::leading()))
                   .background(ui::ShapeStyle(MvColor::fill()), ui::RoundedRectangle(13))
                   .overlay(ui::RoundedRectangle(13).strokeBorder(
                       ui::ShapeStyle(focused.get() ? MvColor::ink().opacity(0.35) : ui::Color::clear()), 1))
                   .contentShape(ui::Rectangle());
    const bool autofocus = this->autofocus;
    return box.onAppear([focused, autofocus] {
                  if (autofocus) focused.set(true);
              })
        .onChange(focused.get(), std::function<void(const bool&)>([onFocus](const bool& v) {
                      if (onFocus) onFocus(v);
                  }));
}

namespace {
struct OtherSample {
    std::string initial;
    bool alone, busy, autofocus;
    ui::View body(ui::Context& ctx) const {
        auto text = ctx.state<std::string>("text", initial);
        return QuestionOtherField{text.binding(), true, alone, busy, autofocus, 0, {}, {}};
    }
};
}  // namespace

UI_PREVIEW("QuestionOtherField/empty, filled, sending, alone", ui::Size{340, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        const std::string answer = l.pick("旧表先留一周", "Keep the old table for a week");
        return ui::VStack(10, {ui::view(OtherSample{"", false, false, false}), ui::view(OtherSample{answer, false, false, true}),
                               ui::view(OtherSample{answer, false, true, false}), ui::view(OtherSample{"", true, false, false})})
            .padding(12);
    });
});

}  // namespace mv
