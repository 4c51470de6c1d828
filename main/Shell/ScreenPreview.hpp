#pragma once
// Previews of this application's windows on the whole stand-in screen, as the window server composes it: the
// windows put up while the application's language is the preview's, and the status item with its mark.
#include <functional>
#include <memory>

#include "platform/ui/View.hpp"

namespace platform::appkit {
class StatusItem;
}  // namespace platform::appkit

namespace mv {

class ScreenPreview {
public:
    // `arrange` puts windows up while the application's language is the preview's (its own texts and the
    // library's), and returns what keeps them until the picture is taken.
    static platform::ui::View preview(std::function<std::shared_ptr<void>(bool chinese)> arrange);
    // The status item with the mark, and the waiting count beside it when there is one, for a preview.
    static std::shared_ptr<platform::appkit::StatusItem> previewMark(int waiting);
};

}  // namespace mv
