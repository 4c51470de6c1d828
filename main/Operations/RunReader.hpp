#pragma once
// Keeps one RunState for every run folder the operation kernel has written, and brings them up to date on
// each poll while reading as little as it can: a status file only when its stamp changed, a trace only from
// where the last read stopped, keeping an unfinished last line for the next poll.
#include <cstdint>
#include <map>
#include <string>

#include "main/Operations/RunState.hpp"

namespace mv {

class RunReader {
public:
    explicit RunReader(std::string root) : m_root(std::move(root)) {}

    // A partial trace line longer than this is dropped (with one log line) and reading goes on after it.
    static constexpr size_t kMaxPendingLine = 1u << 20;
    // At most this much of one trace is read in one poll; the rest comes on the next ones.
    static constexpr size_t kMaxReadPerPoll = 2u << 20;
    // A status file is one small object; a larger one is not read.
    static constexpr int64_t kMaxStatusBytes = 1 << 20;

    // Brings `runs` up to date; runs first seen must have a status file modified at or after `since`.
    // True when a run's state was replaced or removed. Main thread only.
    bool poll(double since);

    std::map<std::string, RunState> runs;
    const std::string& root() const { return m_root; }

private:
    bool readTrace(RunState& run, const FileStamp& stamp);

    std::string m_root;
};

}  // namespace mv
