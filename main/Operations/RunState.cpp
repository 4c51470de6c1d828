#include "main/Operations/RunState.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/ProcessInfo.hpp"

namespace mv {

std::optional<double> RunState::knownSince() const {
    std::optional<double> t;
    for (auto v : {startedAt, phaseAt, heartbeatAt})
        if (v && (!t || *v < *t)) t = v;
    return t;
}

bool RunState::runnerStillKernel() const {
    if (!runnerPid || *runnerPid < 2) return false;
    auto info = platform::base::ProcessInfo::of(*runnerPid);
    if (!info) return false;
    if (!info->hasArgument(KernelPaths::packageDir() + "/src/cli.mjs")) return false;
    auto since = knownSince();
    // The start time has clock-tick resolution and the run's times come from the kernel's own clock.
    return since && info->startedAt <= *since + 1.0;
}

}  // namespace mv
