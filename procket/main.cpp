// procket: lists the agents' tool processes, or names one process, as JSON on standard output.
#include "procket/Scanner.hpp"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto outcome = mv::procket::run(args);
    const char* p = outcome.output.data();
    size_t left = outcome.output.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1; // an answer that did not arrive must not look like one
        p += n;
        left -= size_t(n);
    }
    return outcome.exitCode;
}
