#pragma once
// Pose packages for the companion's tests, built by the package producer (tests/peers/package/make.mjs).
#include <string>

#include <nlohmann/json.hpp>

#include "main/Companion/ZuliVault.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Process.hpp"

namespace mv::testkit {

struct PoseFixture {
    bool ok = false;
    std::string pack;   // the sealed file
    ZuliVault::Descriptor descriptor;
};

inline PoseFixture makePose(const std::string& dir, const nlohmann::json& recipe) {
    namespace b = platform::base;
    PoseFixture f;
    b::makeDirs(dir, 0700);
    b::writeAtomic(dir + "/recipe.json", recipe.dump());
    platform::loop::ProcessOptions o;
    o.executable = "/usr/bin/node";
    o.args = {std::string(MV_PEERS_DIR) + "/package/make.mjs", "pose", dir + "/recipe.json", dir};
    o.timeLimit = 120;
    o.outputCap = 1 << 16;
    auto r = platform::loop::Process::run(o);
    if (r.status != 0) return f;
    auto json = b::parse(r.out);
    if (!json) return f;
    auto d = ZuliVault::Descriptor::decode(*json);
    if (!d) return f;
    f.descriptor = *d;
    std::string v = d->version;
    for (auto& c : v)
        if (c == '/') c = '_';
    f.pack = dir + "/" + v + ".pack";
    f.ok = b::exists(f.pack);
    return f;
}

}  // namespace mv::testkit
