#pragma once
// The Made page's list of files made on this Mac, each opened or shown in Finder only once the sync service has
// confirmed it. The list owns its model and reloads when shown and whenever the board's account changes.
#include <memory>
#include <string>

#include "main/Captures/VondFiles.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;

struct VondMadeList {
    VondAsksModel* asks = nullptr;
    // The model the view owns; a test or preview may hand in its own.
    std::shared_ptr<VondFiles> files;
    bool loads = true;   // false: shows the model as handed in (previews)

    // The content type for the file's icon: from the title's extension when that names data, else image or data.
    static std::string type(const VondLocalFile& file);
    platform::ui::View row(const VondLocalFile& file, VondFiles& model, bool zh) const;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
