// Installs one sealed pose package (digest, decrypt, unpack, verify) a number of times into fresh folders and
// prints each run's wall time and the peak resident memory above what the program held before the first run.
// `package-bench <pack> <descriptor.json> <work folder> [runs]`
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/Companion/ZuliVault.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace b = platform::base;
namespace V = mv::ZuliVault;

static long residentKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: package-bench <pack> <descriptor.json> <work> [runs]\n");
        return 2;
    }
    std::string pack = argv[1], work = argv[3];
    int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    auto text = b::readFile(argv[2], 1 << 16);
    auto json = text ? b::parse(*text) : std::nullopt;
    auto descriptor = json ? V::Descriptor::decode(*json) : std::nullopt;
    if (!descriptor) {
        std::fprintf(stderr, "no descriptor\n");
        return 2;
    }
    long idle = residentKiB();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        std::string run = work + "/run-" + std::to_string(i);
        b::removeTree(run);
        b::makeDirs(run, 0700);
        std::string copy = run + "/download.pack";
        b::copyFile(pack, copy);
        auto t0 = std::chrono::steady_clock::now();
        auto out = V::install(copy, *descriptor, run + "/dir", run + "/root");
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (auto* f = std::get_if<V::Failure>(&out)) {
            std::fprintf(stderr, "install failed: %s\n", f->code.c_str());
            return 1;
        }
        times.push_back(s);
        b::removeTree(run);
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("install_median_s %.3f\ninstall_worst_s %.3f\npeak_above_idle_mib %.1f\n", sorted[sorted.size() / 2],
                sorted.back(), double(ru.ru_maxrss - idle) / 1024.0);
    return 0;
}
