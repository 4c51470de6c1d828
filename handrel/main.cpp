// handrel: drives other applications, one command per run, one JSON line per answer.
#include <string>
#include <vector>

#include "handrel/CommandTable.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return mv::runHandrel(args);
}
