#pragma once
// What a screen's overlay panel shows of the kernel's step: a glass arrow with the brand badge that glides to
// the step's point, halo rings for clicks, a curved trail for drags, and a note beside the pointer (keycaps,
// a typing box, a scroll capsule or a caption). Everything is layers and explicit animations in the view's
// backing layer; points are in the view's layer space (origin at the bottom left, y upward).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/LayerView.hpp"
#include "platform/ui/Layer.hpp"

namespace mv {

class PointerView final : public platform::appkit::LayerView {
public:
    using Chords = std::vector<std::vector<std::string>>;

    explicit PointerView(platform::appkit::Rect frame);
    ~PointerView() override;

    void show(const std::string& kind, platform::ui::Point at, std::optional<platform::ui::Point> dragTo,
              std::optional<std::string> label, std::optional<Chords> keys, std::optional<std::string> direction);
    // The note first, then the pointer fades out.
    void hide();
    void halo(platform::ui::Point at, double delay, double radius, double duration);
    void drag(platform::ui::Point from, platform::ui::Point to);
    void showNote(std::shared_ptr<platform::ui::Layer> content, double seconds);
    void hideNote();

    std::shared_ptr<platform::ui::Layer> caption(const std::string& label) const;
    std::shared_ptr<platform::ui::TextLayer> text(const std::string& string, const platform::ui::Font& font,
                                                  platform::ui::Rgba color) const;
    static std::shared_ptr<platform::ui::GradientLayer> glass(double width, double height, double radius);
    static std::shared_ptr<platform::ui::Layer> scrollCapsule(const std::string& direction);
    std::shared_ptr<platform::ui::Layer> keycapRow(const Chords& keys) const;
    std::shared_ptr<platform::ui::Layer> typingBox() const;
    // A keycap's width for a glyph: its text width in the key font, up to the next whole point, plus 11, at
    // least 20.
    static double keyWidth(const std::string& glyph);
    static platform::ui::Font captionFont();
    static platform::ui::Font keyFont();

    // What is on screen (tests and pictures).
    const std::shared_ptr<platform::ui::Layer>& group() const { return m_group; }
    const std::shared_ptr<platform::ui::Layer>& note() const { return m_note; }
    int noteToken() const { return m_noteToken; }

private:
    std::shared_ptr<platform::ui::Layer> m_group;
    std::shared_ptr<platform::ui::Layer> m_note;
    int m_noteToken = 0;
    std::shared_ptr<PointerView*> m_self;   // delayed work holds this weakly
};

}  // namespace mv
