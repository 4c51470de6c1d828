#pragma once
// The frame around every handrel command: start-up, the checks, the command table in dispatch order,
// usage failures and exit codes.
#include <string>
#include <vector>

namespace mv {

// Runs one command line (position 0 the program path, 1 the command) and answers the exit code.
int runHandrel(const std::vector<std::string>& args);

}  // namespace mv
