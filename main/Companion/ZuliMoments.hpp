#pragma once
// The companion's moments: the takeover when the person leaves and the handover when she comes back.
#include <optional>
#include <string>

#include "platform/base/Defaults.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ZuliMoments final : public platform::observe::ObservableObject {
public:
    enum class Moment { none, takeover, handover };
    static ZuliMoments& shared();
    platform::observe::Published<Moment> moment{this, Moment::none};
    // A fresh value stops the moments already scheduled.
    platform::observe::Published<std::string> token{this};
    std::optional<std::string> takeoverOp;

    // Shows the takeover moment for 1.8 s, unless one was shown less than 5 s ago; its op is "takeover:" and the
    // milliseconds since 1970.
    bool takeover(double now);
    void show(Moment m, double seconds);
    void newToken();
    // Whether the companion's sounds are on: zuliChime when it holds a Boolean, else on.
    static bool chimes(platform::base::Defaults& defaults);
    // Mouse, keyboard or scroll input within the seconds.
    static bool personHere(double within);
    void resetForTesting();

private:
    std::optional<double> m_lastTakeover;
};

}  // namespace mv
