#pragma once
// The moving companion: two players stacked on each other. A new clip loads into the hidden one and, once its
// own first frame is ready for display, cross-fades in over the visible one; until then the old clip stays in
// front. The video is placed so that the figure inside the frame fills the surface's height, centred, her feet on
// its bottom edge (not clipped to it). It tells its stage whether its window can be seen and when a one-shot
// clip ended. A platform view in the declarative tree; it takes no clicks (its view passes them through).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Companion/ZuliPackage.hpp"
#include "platform/appkit/Media.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/ui/Layer.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class ZuliStage;

class ZuliPlayerSurface final : public platform::ui::PlatformView, public std::enable_shared_from_this<ZuliPlayerSurface> {
public:
    struct Slot {
        Slot();
        ~Slot();
        std::shared_ptr<platform::appkit::QueuePlayer> player;
        std::shared_ptr<platform::appkit::PlayerLayer> layer;
        std::shared_ptr<platform::appkit::PlayerLooper> looper;
        platform::observe::Cancellable end;
        platform::observe::Cancellable ready;
        platform::observe::Cancellable failure;   // hears the item fail to load
        void clear();
    };

    static std::shared_ptr<ZuliPlayerSurface> make();
    ~ZuliPlayerSurface() override;

    std::weak_ptr<ZuliStage> stage;
    std::array<std::unique_ptr<Slot>, 2> slots;
    int front = 0;
    uint64_t token = 0;
    std::optional<ZuliPackage> package;
    const std::shared_ptr<platform::ui::Layer> root = platform::ui::Layer::make();

    // `failed` runs (once, on the main thread) when the clip cannot be loaded: it never swaps in and never ends.
    void play(const std::string& file, bool loop, double fade, std::function<void()> ended,
              std::function<void()> failed = {});
    void stop();
    void pauseFront();
    void bind(const std::shared_ptr<ZuliStage>& stage);
    void reportVisible();
    // What the hosting window says: on screen and not wholly covered.
    void setWindowVisible(bool visible);
    void setNeedsLayout() { m_needsLayout = true; }
    // Places both slots' layers for the package's frame and figure in `bounds` (layer space, y upward).
    void layout(platform::ui::Size bounds);

    std::string kind() const override { return "ZuliPlayerSurface"; }
    void draw(void* cairoContext, const platform::ui::Rect& frame) override;

private:
    ZuliPlayerSurface();
    void swap(uint64_t t, int back, double fade);
    bool m_windowVisible = false;
    bool m_needsLayout = true;
    platform::ui::Size m_laidOut{-1, -1};
};

}  // namespace mv
