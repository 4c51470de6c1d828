// handrel: drives other applications, one command per run, one JSON line per answer.
#include <csignal>
#include <string>
#include <vector>

#include "handrel/CommandTable.hpp"

int main(int argc, char** argv) {
    // A reader that went away is an error of the write, never a death that skips the restores owed.
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit is a failed write the command cleans up after, never a death that
    // leaves its temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    return mv::runHandrel(args);
}
