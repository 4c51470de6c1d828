#include "MirravelUI/Question/AnswerField.hpp"

#include <cmath>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/Layout.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::loop::Queue;

const ui::Font& AnswerField::font() {
    static const ui::Font f = ui::Font::system(13);
    return f;
}

double AnswerField::height(double used, double line) {
    const double content = std::min(std::max(used, line), maxLines * line);
    return std::ceil(2 * 2 + content);
}

// ---- The text view -------------------------------------------------------------------------------------------

void AnswerField::TextView::mouseDown() {
    if (auto w = window()) {
        w->makeKey();
        if (!isFirstResponder()) w->makeFirstResponder(this);
    }
    ui::TextView::mouseDown();
}

bool AnswerField::TextView::becomeFirstResponder() {
    const bool ok = ui::TextView::becomeFirstResponder();
    if (ok) onFocus(true);
    return ok;
}

bool AnswerField::TextView::resignFirstResponder() {
    const bool ok = ui::TextView::resignFirstResponder();
    if (ok) onFocus(false);
    return ok;
}

void AnswerField::TextView::keyDown(const ui::KeyEvent& event) {
    const bool isReturn = event.keyCode == ui::KeyEvent::returnCode || event.keyCode == ui::KeyEvent::enterCode;
    if (isReturn && !hasMarkedText()) {
        // Only Shift and Option break the line; any other Return submits.
        if (ui::contains(event.modifiers, ui::EventModifiers::shift) ||
            ui::contains(event.modifiers, ui::EventModifiers::option))
            insertNewlineIgnoringFieldEditor();
        else
            onSubmit();
        return;
    }
    ui::TextView::keyDown(event);
}

void AnswerField::TextView::cancelOperation() {
    if (hasMarkedText()) return ui::TextView::cancelOperation();
    if (auto w = window()) w->makeFirstResponder(nullptr);
}

ui::View AnswerField::TextView::draw(const ui::View& text) const {
    if (!string().empty() || hasMarkedText()) return text;
    return text.overlay(ui::Text(placeholder)
                            .font(AnswerField::font())
                            .foregroundColor(ui::Color::tertiary().named("placeholderText"))
                            .padding(ui::EdgeInsets{textContainerInset.height, textContainerInset.width + lineFragmentPadding, 0, 0})
                            .accessibilityHidden(),
                        ui::Alignment::topLeading());
}

void AnswerField::Coordinator::textDidChange(TextView& view) { parent.text.set(view.string()); }

// ---- Making and updating ---------------------------------------------------------------------------------------

std::shared_ptr<AnswerField::Platform> AnswerField::makePlatform() const {
    auto p = std::make_shared<Platform>();
    p->coordinator = std::make_shared<Coordinator>(*this);
    p->textView = std::make_unique<TextView>();
    TextView& tv = *p->textView;
    tv.font = font();
    tv.isRichText = false;
    tv.allowsUndo = true;
    tv.textContainerInset = {0, 2};
    tv.smartQuotes = false;
    tv.smartDashes = false;
    std::weak_ptr<Coordinator> coordinator = p->coordinator;
    tv.textDidChange = [coordinator](ui::TextView& v) {
        if (auto c = coordinator.lock()) c->textDidChange(static_cast<TextView&>(v));
    };
    return p;
}

void AnswerField::update(const std::shared_ptr<Platform>& p, const std::shared_ptr<ui::ResponderWindow>& window) const {
    Coordinator& c = *p->coordinator;
    c.parent = *this;
    TextView& tv = *p->textView;
    tv.setWindow(window);
    const std::string wanted = text.get();
    // During a composition the field's text is never overwritten from outside.
    if (tv.string() != wanted && !tv.hasMarkedText()) tv.setString(wanted);
    if (tv.placeholder != placeholder) {
        tv.placeholder = placeholder;
        tv.setNeedsDisplay();
    }
    tv.onSubmit = onSubmit ? onSubmit : [] {};
    auto focusedBinding = focused;
    tv.onFocus = [focusedBinding](bool v) {
        Queue::main().async([focusedBinding, v] {
            if (focusedBinding.get() != v) focusedBinding.set(v);
        });
    };
    std::weak_ptr<Platform> weak = p;
    if (c.lastRequest != focusRequest) {
        c.lastRequest = focusRequest;
        Queue::main().async([weak] {
            auto q = weak.lock();
            if (!q) return;
            if (auto w = q->textView->window()) {
                w->makeKey();
                w->makeFirstResponder(q->textView.get());
            }
        });
    }
    if (c.lastBlur != blurRequest) {
        c.lastBlur = blurRequest;
        Queue::main().async([weak] {
            auto q = weak.lock();
            if (!q) return;
            if (auto w = q->textView->window(); w && w->firstResponder() == q->textView.get())
                w->makeFirstResponder(nullptr);
        });
    }
}

namespace {

// Sizes the field as the native one reports its size: the proposed width (300 when open), one to six lines.
struct AnswerFieldSizing : ui::Layout {
    explicit AnswerFieldSizing(double padding) : padding(padding) {}
    double padding;
    static double widthOf(const ui::Proposal& p) {
        return p.width && std::isfinite(*p.width) ? *p.width : 300;
    }
    ui::Size sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews& subs) const override {
        const double width = widthOf(p);
        const double used = subs[1].sizeThatFits(ui::Proposal{std::max(width - 2 * padding, 0.0), std::nullopt}).height;
        const double line = subs[2].sizeThatFits(ui::Proposal::unspecified()).height;
        return {width, AnswerField::height(used, line)};
    }
    void placeSubviews(const ui::Rect& b, const ui::Proposal&, const ui::LayoutSubviews& subs) const override {
        subs[0].place(b.origin(), ui::UnitPoint::topLeading(), ui::Proposal{b.width, b.height});
        subs[1].place(b.origin(), ui::UnitPoint::topLeading(), ui::Proposal{std::max(b.width - 2 * padding, 0.0), std::nullopt});
        subs[2].place(b.origin(), ui::UnitPoint::topLeading(), ui::Proposal::unspecified());
    }
    std::string name() const override { return "AnswerField"; }
};

}  // namespace

ui::View AnswerField::body(ui::Context& ctx) const {
    auto redraws = ctx.state<int>("display", 0);
    auto slot = ctx.state<std::shared_ptr<Platform>>("platform", nullptr);
    if (!*slot) slot.set(makePlatform());
    std::shared_ptr<Platform> p = *slot;
    p->textView->needsDisplay = nullptr;  // what the update changes is drawn by this pass
    update(p, ctx.env(ui::env::responderWindow));
    p->textView->needsDisplay = [redraws] { redraws.set(redraws.get() + 1); };

    TextView& tv = *p->textView;
    const double pad = tv.lineFragmentPadding;
    auto shown = ui::Text(tv.displayedText()).font(font());
    auto content = tv.draw(shown.padding(ui::EdgeInsets{tv.textContainerInset.height, tv.textContainerInset.width + pad,
                                                        tv.textContainerInset.height, tv.textContainerInset.width + pad})
                               .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::topLeading())));
    std::weak_ptr<Platform> weak = p;
    auto scroll = ui::ScrollView(content, ui::Axis::vertical, true);
    auto measureAll = ui::Text(tv.displayedText().empty() ? std::string(" ") : tv.displayedText()).font(font()).hidden();
    auto measureLine = ui::Text("X").font(font()).hidden();
    return ui::layout(AnswerFieldSizing(pad), {scroll, measureAll, measureLine})
        .onTapGesture([weak] {
            if (auto q = weak.lock()) q->textView->mouseDown();
        })
        .onKeyPress(
            [weak](const ui::KeyPress& press) {
                auto q = weak.lock();
                if (!q || !q->textView->isFirstResponder()) return ui::KeyResult::ignored;
                q->textView->keyDown(ui::KeyEvent::from(press));
                return ui::KeyResult::handled;
            },
            ui::KeyPhase::down)
        .accessibilityValue(tv.string())
        .accessibilityLabel(placeholder);
}

namespace {
struct FieldSample {
    std::string zh, en;
    ui::View body(ui::Context& ctx) const {
        const MvLanguage lang = ctx.env(mvLanguage);
        auto text = ctx.state<std::string>("text", lang.pick(zh, en));
        auto focused = ctx.state<bool>("focused", false);
        return ui::View(AnswerField{text.binding(), focused.binding(), 0, 0, lang.pick("其他…", "Something else…"), [] {}})
            .padding(8)
            .background(ui::Color::white(0.96));
    }
};
}  // namespace

UI_PREVIEW("AnswerField/empty and filled", ui::Size{320, 0}, [] {
    return ui::VStack(10, {ui::view(FieldSample{"", ""}), ui::view(FieldSample{"用预发布的数据库", "Use the staging database"}),
                           ui::view(FieldSample{"一\n二\n三\n四\n五\n六\n七\n八", "One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight"})})
        .padding(12);
});

}  // namespace mv
