#include "main/Operations/InboxRunner.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Files.hpp"

namespace mv {

std::string InboxRunner::inboxDir() { return KernelPaths::supportDir() + "/inbox"; }

void InboxRunner::start() {
    if (m_started) return;
    m_started = true;
    platform::base::makeDirs(inboxDir(), 0700);
}

void InboxRunner::stop() {
    if (auto a = active.get(); a && !a->stopRequested) {
        a->stopRequested = true;
        active.set(a);
    }
}

}  // namespace mv
