#pragma once
// Stops a live sync service that another build of this application bundle started: a terminate signal,
// a grace period in which it may exit by itself, and a kill at the end only while its lock still names it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/loop/Queue.hpp"

namespace mv::DaemonRetire {

enum class Outcome {
    exited,   // the process ended, or may no longer be signalled
    forced,   // killed at the end of the grace period
    gone,     // the first signal could not be sent
};
std::string name(Outcome outcome);

// Returns at once; `done` runs exactly once: on the calling thread when nothing was signalled, otherwise on
// `checks` (a global default-priority queue), which also runs `stillOurs` and the 0.25 s probes.
// Ids below 2 or beyond 32 bits are never signalled (gone). `stillOurs` is asked before the terminate
// signal (no: exited, nothing sent) and again before the kill.
void stop(int64_t pid, double grace, std::function<bool()> stillOurs, std::function<void(Outcome)> done,
          platform::loop::Queue checks = platform::loop::Queue::global(platform::loop::Qos::defaultQos));

inline constexpr double kCheckInterval = 0.25;

}  // namespace mv::DaemonRetire
