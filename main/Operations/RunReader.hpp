#pragma once
// Reads the operation runs folder: one RunState per run folder, from its status file and its trace's first
// time stamp.
#include <map>
#include <string>

#include "main/Operations/RunState.hpp"

namespace mv {

class RunReader {
public:
    explicit RunReader(std::string root) : root(std::move(root)) {}
    std::string root;
    std::map<std::string, RunState> runs;
    void poll();
    static RunState read(const std::string& runDir, const std::string& id);
};

}  // namespace mv
