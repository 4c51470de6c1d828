#pragma once
// The moving figure in the view tree: the surface of a stage (ZuliPlayerView), laid over her still pose, which
// fades out once a clip's first frame shows. One accessibility element, "Zuli".
#include <memory>

#include "MirravelUI/Faces/ZuliFace.hpp"
#include "main/Companion/ZuliStage.hpp"
#include "platform/ui/View.hpp"

namespace mv {

// Makes one surface per place in the tree and binds it to the stage; the window's visibility reaches it
// through the environment. Clicks pass through it.
struct ZuliPlayerView {
    std::shared_ptr<ZuliStage> stage;
    std::shared_ptr<platform::ui::PlatformView> makeView(platform::ui::Context& ctx) const;
    void updateView(platform::ui::PlatformView& view, platform::ui::Context& ctx) const;
    operator platform::ui::View() const;  // NOLINT
};

struct ZuliMoving {
    std::shared_ptr<ZuliStage> stage;
    ZuliStill still = ZuliStill::rest;
    double size = 64;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
