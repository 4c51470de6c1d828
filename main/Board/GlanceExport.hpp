#pragma once
// Writing the glance for the widget. The status model hands over every new snapshot (every 2 s); a glance is
// written when it changed, rewritten with a fresh time after 300 s, one write at a time on the glance queue,
// atomically and 0600 into the app group container, and the widget is told to reload after a change (or
// after 900 s without a successful write). A failed write leaves the previous file whole and logs one line.
#include <functional>
#include <optional>
#include <string>

#include "main/Records/VondGlance.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

struct SyncSnapshot;

namespace GlanceExport {

// What the glance takes of the task board: the waiting requests, today's counts, the first task's title.
struct Board {
    std::optional<int> waiting;
    std::optional<VondGlance::Counts> counts;
    std::optional<std::string> firstTitle;
};

// Main thread, after every status refresh; returns at once. Reads the board model.
void write(const SyncSnapshot& snapshot);
// The same with the board's values given.
void write(const SyncSnapshot& snapshot, const Board& board);

// Whether a process with a support folder of its own may write its glance: only into a container outside the
// account's own data home, and only when the process has a home folder of its own too (a run or a test, not a
// developer's process that shares the person's home).
bool containerIsPrivate(const std::string& container, const std::string& home, const std::string& accountHome);

// This Mac's word: "off" without a running sync service, else the away guard's run/vond.json "state", else
// "present".
std::string stateWord(bool daemonRunning);

// Main thread only: when the write now in flight began; none while none is.
std::optional<double>& inFlightSince();
// The glance most recently written successfully.
const std::optional<VondGlance>& last();

// Tests: see every snapshot handed over (nullptr: none); run the writes on a queue of their own (none: the
// glance queue); forget what was written.
void setObserverForTesting(std::function<void(const SyncSnapshot&)> observer);
void setQueueForTesting(std::optional<platform::loop::Queue> queue);
void resetForTesting();

}  // namespace GlanceExport
}  // namespace mv
