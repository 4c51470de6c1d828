#pragma once
// Keeps one RunState for every run folder the operation kernel has written, and brings them up to date on
// each poll while reading as little as it can: a status file only when its stamp changed, a trace only from
// where the last read stopped, keeping an unfinished last line for the next poll.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/RunState.hpp"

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

    // A finished run whose files have not changed for this long is settled: a poll looks at only one in
    // kSettledSlices of those, in turn, so a folder of a thousand old runs costs a few file stamps a poll.
    static constexpr double kSettleAfter = 30;
    static constexpr size_t kSettledSlices = 32;

    std::map<std::string, RunState> runs;
    const std::string& root() const { return m_root; }

private:
    struct Listing {
        int64_t mtimeNs = 0;
        uint64_t inode = 0;
        double listedAt = 0;
        std::vector<std::string> names;
    };
    bool readTrace(RunState& run, const FileStamp& stamp);
    // The runs folder's names, listed again only when the folder changed; none when it cannot be listed.
    const std::vector<std::string>* names(bool& fresh);

    std::string m_root;
    std::optional<Listing> m_listing;
    std::map<std::string, bool> m_settled;
    size_t m_slice = 0;
};

}  // namespace mv
