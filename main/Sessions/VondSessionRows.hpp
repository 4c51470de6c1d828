#pragma once
// The rows of this Mac's agent sessions, newest activity first: a click brings the session forward in its host.
#include <string>
#include <vector>

#include "main/Operations/VondBackground.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class LocalSessionsModel;
class VondAsksModel;
struct FrontierSession;

struct VondSessionRows {
    enum class Scope { all, byMode };

    LocalSessionsModel* sessions = nullptr;
    VondAsksModel* asks = nullptr;
    Scope scope = Scope::all;

    // The running operations whose session key is absent or names none of the sessions, in their order.
    static std::vector<VondBackground> unattached(const std::vector<VondBackground>& operations,
                                                  const std::vector<std::string>& sessionIds);
    // The rows shown: sessions that ended are left out of the mode-scoped rows unless they were active in the
    // last ten minutes; most recent activity first, ties in list order.
    static std::vector<FrontierSession> shown(const std::vector<FrontierSession>& sessions, Scope scope, double nowMs);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
