#include "tests/main/Captures/SendWorld.hpp"

#include <algorithm>

#include "main/Captures/VondDrop.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/RunLoop.hpp"

namespace mv::testkit {

namespace pb = platform::base;
using pb::Json;

SendWorld::SendWorld() {
    pb::makeDirs(peers.runDir());
    MacConfigModel::shared().agentUse.set(true);
    sessions.now.set(clock.now());
}

SendWorld::~SendWorld() { MacConfigModel::shared().agentUse.set(true); }

FrontierSession SendWorld::session(const std::string& id, const std::string& agent, const std::string& surface,
                                   const std::string& state) {
    FrontierSession s;
    s.id = id;
    s.agent = agent;
    s.surface = surface;
    s.state = state;
    s.title = "T " + id;
    s.nativeId = "n-" + id;
    if (surface == "desktop-code") s.appId = "app-" + id;
    return s;
}

void SendWorld::list(std::vector<FrontierSession> s, double ageSeconds) {
    sessions.now.set(clock.now());
    FrontierSnapshot snap;
    snap.at = (clock.now() - ageSeconds) * 1000.0;
    snap.sessions = std::move(s);
    sessions.snapshot.set(snap);
}

std::vector<std::string> SendWorld::requests() const {
    std::vector<std::string> out;
    for (const auto& name : pb::listDir(VondDrop::inboxDir()))
        if (name.ends_with(".json") && !name.ends_with(".result.json") && !name.starts_with(".")) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

Json SendWorld::request(const std::string& id) const {
    auto text = pb::readFile(pb::joinPath(VondDrop::inboxDir(), id + ".json"));
    return text ? pb::parse(*text).value_or(Json()) : Json();
}

void SendWorld::result(const std::string& id, const Json& outcome) const {
    resultBytes(id, pb::dump(Json{{"exitCode", 0}, {"startedAt", "x"}, {"finishedAt", "y"}, {"outcome", outcome}}));
}

void SendWorld::resultBytes(const std::string& id, const std::string& bytes) const {
    pb::writeAtomic(pb::joinPath(VondDrop::inboxDir(), id + ".result.json"), bytes);
}

bool SendWorld::waitFor(const std::function<bool()>& done, double seconds) {
    return platform::loop::RunLoop::main().runUntil(done, seconds);
}

}  // namespace mv::testkit
