#pragma once
// The library's environment values: a view reads them from its environment; a parent may set them for a subtree.
#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/Environment.hpp"

namespace mv {

// The language of a view tree. Without an override it is asked afresh on every read: the host's language
// when the host names one (the preview runner does), else whatever the resolver answers now.
inline const platform::ui::EnvKey<MvLanguage> mvLanguage{"mvLanguage", [](const platform::ui::Environment& env) {
    if (auto host = env.get(platform::ui::env::language))
        return MvLanguage(*host == platform::ui::Language::zh ? MvLanguage::zh : MvLanguage::en);
    return MvLanguage::current();
}};

// Character faces carry the small badge of the agent's maker.
inline const platform::ui::EnvKey<bool> makerMark{"makerMark", true};
// Animated glyphs (the running arc, the playing badge, the skeleton) draw still.
inline const platform::ui::EnvKey<bool> mvStillGlyphs{"mvStillGlyphs", false};
// Content is drawn over artwork: ArtInk, ArtFill and ArtHair switch to their white tints.
inline const platform::ui::EnvKey<bool> onArtwork{"onArtwork", false};

}  // namespace mv
