#include "main/Shell/GlanceExport.hpp"

#include "main/Sync/SyncSnapshot.hpp"

namespace mv::GlanceExport {
namespace {

std::function<void(const SyncSnapshot&)>& observer() {
    static std::function<void(const SyncSnapshot&)> fn;
    return fn;
}

}  // namespace

void write(const SyncSnapshot& snapshot) {
    if (observer()) observer()(snapshot);
}

std::optional<double>& inFlightSince() {
    static std::optional<double> since;
    return since;
}

void setObserverForTesting(std::function<void(const SyncSnapshot&)> fn) { observer() = std::move(fn); }

}  // namespace mv::GlanceExport
