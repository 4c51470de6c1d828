#pragma once
// The multi-line field in which the person writes an answer: a text view in a scroll view that takes the first
// click, grows from one line to six, submits on Return, breaks the line on Shift- or Option-Return, leaves the
// input method's composition alone, drops focus on Escape, draws its placeholder and reports focus changes.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TextView.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct AnswerField {
    platform::ui::Binding<std::string> text;
    platform::ui::Binding<bool> focused;
    int focusRequest = 0;  // every change asks the field to take focus once
    int blurRequest = 0;   // every change asks it to give focus up once
    std::string placeholder;
    std::function<void()> onSubmit;

    static const platform::ui::Font& font();
    static constexpr double maxLines = 6;

    class TextView : public platform::ui::TextView {
    public:
        std::string placeholder;
        std::function<void(bool)> onFocus = [](bool) {};
        std::function<void()> onSubmit = [] {};

        bool acceptsFirstMouse() const override { return true; }
        void mouseDown() override;
        bool becomeFirstResponder() override;
        bool resignFirstResponder() override;
        void keyDown(const platform::ui::KeyEvent& event) override;
        void cancelOperation() override;
        platform::ui::View draw(const platform::ui::View& text) const override;
    };

    struct Coordinator;
    struct Platform;
    std::shared_ptr<Platform> makePlatform() const;
    void update(const std::shared_ptr<Platform>& platform,
                const std::shared_ptr<platform::ui::ResponderWindow>& window) const;
    // The field's height for a width: one to six lines of the text plus the insets, rounded up.
    static double height(double usedHeight, double lineHeight);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// The text view's delegate; it remembers which focus and blur requests it has acted on.
struct AnswerField::Coordinator {
    explicit Coordinator(const AnswerField& field)
        : parent(field), lastRequest(field.focusRequest), lastBlur(field.blurRequest) {}
    AnswerField parent;
    int lastRequest;
    int lastBlur;
    void textDidChange(TextView& view);
};

// The wrapped platform view: made once, updated on every change of the field's inputs.
struct AnswerField::Platform {
    std::shared_ptr<Coordinator> coordinator;
    std::unique_ptr<TextView> textView;
    std::function<void()> redraw;
};
}  // namespace mv
