#pragma once
// A world for the board model's tests: a temporary support directory with the sync service's stand-in, the
// manual clock, a private defaults domain and a model on it.
#include <functional>
#include <memory>
#include <string>

#include "main/Board/VondAsksModel.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv::testkit {

class BoardWorld {
public:
    BoardWorld();
    ~BoardWorld();

    // The board file as the service writes it: whole, through a rename.
    void write(const platform::base::Json& snapshot) const;
    void writeBytes(const std::string& bytes) const;
    void remove() const;
    std::string boardPath() const;
    // The stand-in's scenario: its "board" member.
    void board(const platform::base::Json& board);
    // The stand-in's own log of what it did to the board.
    std::vector<platform::base::Json> boardLog() const { return peers.calls("ferrant-board"); }
    // Serves the main run loop until `done` holds (false after 30 s of real time).
    static bool waitFor(const std::function<bool()>& done, double seconds = 30);
    // Polls the board, and lets a file read on a worker (one of more than a few hundred KB) come back.
    void pollUntilRead() {
        model->poll();
        waitFor([&] { return !model->decoding(); });
    }
    // Runs a command to its end.
    bool perform(const std::string& command, const platform::base::Json& args);

    double nowMillis() const { return clock.now() * 1000.0; }

    PeerWorld peers;
    platform::loop::ManualClock clock;
    platform::base::Defaults defaults{"app.mirravel.board-test"};
    std::unique_ptr<VondAsksModel> model;
};

}  // namespace mv::testkit
