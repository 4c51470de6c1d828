#pragma once
// The rows of this Mac's agent sessions in the float: what each is doing or why it stopped, how long ago it was
// active, and, while the person is away, what changed since they left. A click brings the session forward in its
// host; the context menu opens it, sends it to the phone when done, stops its operation or copies its name.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/TaskRow/TaskRowModel.hpp"
#include "main/Records/VondBackground.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class LocalSessionsModel;
class VondAsksModel;
class ModeLedger;
class VondMacRoster;
class VondDrop;
struct FrontierSession;

struct VondSessionRows {
    enum class Scope { all, byMode };

    LocalSessionsModel* sessions = nullptr;
    VondAsksModel* asks = nullptr;
    Scope scope = Scope::all;
    ModeLedger* ledger = nullptr;     // the shared ledger when none is given
    VondMacRoster* roster = nullptr;  // the shared roster when none is given
    VondDrop* drops = nullptr;        // the shared drops when none is given

    // The running operations whose session key is absent or names none of the sessions, in their order.
    static std::vector<VondBackground> unattached(const std::vector<VondBackground>& operations,
                                                  const std::vector<std::string>& sessionIds);

    // Whether the person is away: mode-scoped rows, a known mode other than Build, and a ledger snapshot.
    bool away() const;
    // An unanswered question of this Mac waits in the session.
    bool waiting(const FrontierSession& session) const;
    // The rows listed, in their order, with their recorded words.
    std::vector<std::pair<FrontierSession, std::optional<std::string>>> rows() const;
    // The row's state word in a language.
    std::string state(const FrontierSession& session, bool zh) const;
    // The row record of a session.
    TaskRowModel model(const FrontierSession& session, const std::optional<std::string>& then, bool zh, double now) const;
    // The line over the rows while away: "When you left, 14:05 · 3 sessions".
    std::optional<std::string> header(bool zh) const;

    // Equal fields draw the same, so an unchanged one keeps what it made.
    bool operator==(const VondSessionRows&) const = default;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

private:
    ModeLedger& theLedger() const;
    VondMacRoster& theRoster() const;
    VondDrop& theDrops() const;
    std::string shown(const FrontierSession& session) const;
    // The state word's rule 1 or 2 applied (a stop record or evidence), else none.
    std::optional<std::string> recordWord(const FrontierSession& session, bool zh) const;
};

}  // namespace mv
