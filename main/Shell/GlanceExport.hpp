#pragma once
// The glance file that the desktop widget shows. So far: the hand-off point the status model calls after
// every refresh, and the mark of a write still in flight; building and writing the glance joins it later.
#include <functional>
#include <optional>

namespace mv {

struct SyncSnapshot;

namespace GlanceExport {

// Main thread, after every status refresh, whether or not the snapshot changed; returns at once.
void write(const SyncSnapshot& snapshot);

// Main thread only: when a glance write was handed to the glance queue, none while none is pending.
std::optional<double>& inFlightSince();

// Tests: see every snapshot handed over (nullptr: none).
void setObserverForTesting(std::function<void(const SyncSnapshot&)> observer);

}  // namespace GlanceExport
}  // namespace mv
