#include "tests/main/Board/BoardWorld.hpp"

#include "platform/base/Files.hpp"
#include "platform/loop/RunLoop.hpp"

namespace mv::testkit {
namespace pb = platform::base;

BoardWorld::BoardWorld() {
    pb::makeDirs(peers.runDir());
    model = std::make_unique<VondAsksModel>(defaults);
}

BoardWorld::~BoardWorld() {
    model.reset();
    defaults.removeAll();
}

std::string BoardWorld::boardPath() const { return peers.runDir() + "/asks.json"; }

void BoardWorld::write(const pb::Json& snapshot) const { writeBytes(pb::dump(snapshot)); }

void BoardWorld::writeBytes(const std::string& bytes) const { pb::writeAtomic(boardPath(), bytes); }

void BoardWorld::remove() const { pb::remove(boardPath()); }

void BoardWorld::board(const pb::Json& board) { peers.scenario("ferrant", {{"board", board}}); }

bool BoardWorld::waitFor(const std::function<bool()>& done, double seconds) {
    return platform::loop::RunLoop::main().runUntil(done, seconds);
}

bool BoardWorld::perform(const std::string& command, const pb::Json& args) {
    std::optional<bool> result;
    model->perform(command, args, [&](bool ok) { result = ok; });
    waitFor([&] { return result.has_value(); });
    return result.value_or(false);
}

}  // namespace mv::testkit
