// bench/outside, conflicts: the show-before-write sheet's consent checks on a plan of many conflicts, each code in
// two files, every file ticked, as the sheet asks them on each redraw.
//   cmake --build --preset dev --target outside-conflicts && taskset -c 0,1 build/bench/outside-conflicts [--codes N] [--rounds N]
// Times HostToolsModel::replaceIds and sharedCode on the main thread; prints the median and the slowest round of
// each; the target is under 100 ms for 50,000 codes (100,000 conflicts).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/Records/HostToolsModel.hpp"

namespace {

double benchConflictsAt(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

template <class F>
double benchConflictsMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int codes = 50000, rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--codes") codes = std::atoi(argv[i + 1]);
        else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    }
    using Model = mv::HostToolsModel;
    std::vector<Model::Conflict> conflicts;
    Model::ReplaceSet chosen;
    for (int i = 0; i < codes; ++i) {
        for (const char* dir : {"/one/", "/two/"}) {
            Model::Conflict c;
            c.id = "code" + std::to_string(i);
            c.path = dir + c.id;
            chosen.insert(Model::ConflictKey::of(c));
            conflicts.push_back(std::move(c));
        }
    }
    std::vector<double> ids, shared;
    size_t kept = 0;
    bool caught = false;
    for (int r = 0; r < rounds; ++r) {
        ids.push_back(benchConflictsMs([&] { kept = Model::replaceIds(conflicts, chosen).size(); }));
        shared.push_back(benchConflictsMs([&] { caught = Model::sharedCode(conflicts, chosen).has_value(); }));
    }
    std::printf("outside: %zu conflicts of %d codes, every file ticked, %d rounds (%zu codes sent, %s)\n",
                conflicts.size(), codes, rounds, kept, caught ? "a shared code caught" : "no shared code");
    std::printf("replaceIds median %8.2f ms   slowest %8.2f ms   (target < 100 ms)\n", benchConflictsAt(ids, 0.5),
                benchConflictsAt(ids, 1.0));
    std::printf("sharedCode median %8.2f ms   slowest %8.2f ms   (target < 100 ms)\n", benchConflictsAt(shared, 0.5),
                benchConflictsAt(shared, 1.0));
    return 0;
}
