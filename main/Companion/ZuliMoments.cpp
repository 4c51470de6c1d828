#include "main/Companion/ZuliMoments.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Event.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace ak = platform::appkit;

ZuliMoments& ZuliMoments::shared() {
    static ZuliMoments* m = new ZuliMoments();
    return *m;
}

bool ZuliMoments::takeover(double now) {
    if (m_lastTakeover && now - *m_lastTakeover < 5) return false;
    m_lastTakeover = now;
    takeoverOp = "takeover:" + std::to_string(static_cast<long long>(std::floor(now * 1000)));
    show(Moment::takeover, 1.8);
    return true;
}

void ZuliMoments::show(Moment m, double seconds) {
    newToken();
    moment.set(m);
    std::string t = token.get();
    platform::loop::Queue::main().asyncAfter(seconds, [t] {
        auto& self = shared();
        if (self.token.get() == t) self.moment.set(Moment::none);
    });
}

void ZuliMoments::newToken() { token.set(platform::base::Uuid::make()); }

bool ZuliMoments::chimes(platform::base::Defaults& defaults) { return defaults.boolean("zuliChime").value_or(true); }

bool ZuliMoments::personHere(double within) {
    double idle = std::min({ak::Event::secondsSinceLastEventType(ak::EventType::leftMouseDown),
                            ak::Event::secondsSinceLastEventType(ak::EventType::rightMouseDown),
                            ak::Event::secondsSinceLastEventType(ak::EventType::keyDown),
                            ak::Event::secondsSinceLastEventType(ak::EventType::scrollWheel),
                            ak::Event::secondsSinceLastEventType(ak::EventType::mouseMoved)});
    return idle < within;
}

void ZuliMoments::resetForTesting() {
    m_lastTakeover.reset();
    takeoverOp.reset();
    moment.set(Moment::none);
}

}  // namespace mv
