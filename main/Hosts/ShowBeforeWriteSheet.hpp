#pragma once
// The review before any write into a host's files: what connecting, turning off, or switching one piece would
// write or remove, file by file, with the conflicts and replace choices; confirmed or cancelled here. It keeps
// nothing itself: everything is read from the hooks model and the host's tools model at every draw.
#include <optional>
#include <string>

#include "main/Hosts/HooksModel.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct ShowBeforeWriteSheet {
    HooksModel* hooks = nullptr;
    HostToolsModel* tools = nullptr;
    std::string agent;

    enum class Mode { piece, install, remove };
    Mode mode() const;
    bool working() const;
    // The hooks model's review when it is this sheet's agent's.
    std::optional<HooksModel::Review> hookReview() const;
    bool hookWrites() const;
    bool hookActionable() const;

    // A whole-host plan is under review.
    static bool toolsReviewing(const HostToolsModel& tools);
    // Under review, and a conflict is neither chosen for replacing nor the person's own edit.
    bool toolsBlocked() const;
    // Under review, and a conflict cannot be replaced at all.
    bool unfixable() const;

    std::string title() const;
    std::optional<std::string> summary() const;
    std::optional<std::string> note() const;
    bool offersCopy() const;
    std::string copyText() const;
    bool mainEnabled() const;
    void confirm() const;

    // Clears whatever review made the sheet show; a write already under way runs on.
    static void cancelAll(HooksModel& hooks, HostToolsModel& tools, const std::string& agent);

    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    // The blocks inside the sheet.
    platform::ui::View toolsBlocks(bool stale) const;
    platform::ui::View pieceBlocks(const HostToolsModel::PieceReview& review) const;
    platform::ui::View hookBlock(const HooksModel::Review& review) const;
    platform::ui::View removalBlocks() const;
};

}  // namespace mv
