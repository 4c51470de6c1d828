#pragma once
// The companion's one state object: from what the application knows (the away guard's state, the mode, whether
// the person used the Mac lately, whether an agent or an operation works, what waits) it works out the hub she
// rests in, her still pose and whether the needs-you badge shows; it owns the stage of the opened pose package,
// keeps it told the mode, the hub and whether anyone can see her, and is the one gate through which motions
// play: done at most once a minute, each operation's stuck motion once among the last 64, and call, done and
// stuck only when she can be seen now.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "MirravelUI/Faces/ZuliFace.hpp"
#include "main/Companion/Zuli.hpp"
#include "main/Companion/ZuliStage.hpp"
#include "main/Modes/AwayGuard.hpp"
#include "main/Sync/VondMode.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct ZuliSituation {
    AwayGuard::State away = AwayGuard::State::present;
    bool sleep = false;
    bool personHere = true;
    bool running = false;
    bool operating = false;
    bool operator==(const ZuliSituation&) const = default;

    ZuliHub hub() const;
    bool watched() const;
};

class Buddy final : public platform::observe::ObservableObject {
public:
    static Buddy& shared();
    Buddy();

    platform::observe::Published<ZuliSituation> situation{this};
    platform::observe::Published<ZuliHub> hub{this, ZuliHub::rest};
    platform::observe::Published<ZuliStill> still{this, ZuliStill::rest};
    platform::observe::Published<bool> needsYou{this, false};
    platform::observe::Published<std::shared_ptr<ZuliStage>> stage{this};
    platform::observe::Published<bool> lowPower{this, false};

    std::optional<VondMode> mode;
    std::optional<int64_t> asksWaiting;   // the board's count, once it gave one
    int64_t openQuestions = 0;
    std::optional<double> lastDone;
    std::deque<std::string> stuckOps;     // the 64 newest
    static constexpr size_t kStuckLimit = 64;

    // One recomputation after each edit.
    template <class Edit>
    void change(Edit&& edit) {
        auto next = situation.peek();
        edit(next);
        recompute(next);
    }
    void setAway(AwayGuard::State s);
    void setPersonHere(bool here);
    void setOperating(bool on);
    void setAsks(bool running, int64_t waiting);
    void setOpenQuestions(int64_t n);
    void setMode(const VondMode& m);

    // Whether the motion started now (callers log it as the event's `moved`).
    bool perform(ZuliMotion motion, const std::string& op, double now);
    // Builds or drops the stage for the folder the vault has open now; an unchanged package keeps its stage. A
    // folder verification never loaded is loaded on the worker, and counts only while it is still the one open.
    void loadPackage();
    platform::loop::Queue worker;

    static bool showsNeedsYou(int64_t waiting, AwayGuard::State away, const std::optional<VondMode>& mode);
    void resetForTesting();

private:
    void recompute(const ZuliSituation& next);
    void syncStage();
    void place(std::optional<ZuliPackage> next);
    void observePower();
    platform::observe::Cancellable m_power;
    uint64_t m_loads = 0;
};

}  // namespace mv
