#include "main/Sync/DaemonRetire.hpp"

#include <csignal>
#include <limits>
#include <memory>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Signals.hpp"

namespace mv::DaemonRetire {
namespace loop = platform::loop;

std::string name(Outcome outcome) {
    switch (outcome) {
        case Outcome::exited: return "exited";
        case Outcome::forced: return "forced";
        case Outcome::gone: return "gone";
    }
    return "exited";
}

namespace {

struct Procedure {
    pid_t pid;
    double deadline;
    std::function<bool()> stillOurs;
    std::function<void(Outcome)> done;
    loop::Queue queue;
};

void check(std::shared_ptr<Procedure> p) {
    if (!loop::processExists(p->pid)) {
        p->done(Outcome::exited);
        return;
    }
    if (loop::Clock::current().now() < p->deadline) {
        p->queue.asyncAfter(kCheckInterval, [p] { check(p); });
        return;
    }
    // A process id can be reused once the service is gone: kill only what the lock still names.
    if (p->stillOurs() && loop::sendSignal(p->pid, SIGKILL).ok()) {
        p->done(Outcome::forced);
    } else {
        p->done(Outcome::exited);
    }
}

}  // namespace

void stop(int64_t pid, double grace, std::function<bool()> stillOurs, std::function<void(Outcome)> done,
          loop::Queue checks) {
    if (pid < 2 || pid > std::numeric_limits<pid_t>::max()) {
        done(Outcome::gone);
        return;
    }
    if (!stillOurs()) {
        done(Outcome::exited);
        return;
    }
    if (!loop::sendSignal(static_cast<pid_t>(pid), SIGTERM).ok()) {
        done(Outcome::gone);
        return;
    }
    auto p = std::make_shared<Procedure>(Procedure{static_cast<pid_t>(pid), loop::Clock::current().now() + grace,
                                                   std::move(stillOurs), std::move(done), checks});
    checks.asyncAfter(kCheckInterval, [p] { check(p); });
}

}  // namespace mv::DaemonRetire
