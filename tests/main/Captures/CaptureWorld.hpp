#pragma once
// A world for the capture tests: the sync service's stand-in answering captures, a board on disk under account
// "scope-a", the manual clock, the board follow-up and capture models over that board.
#include <memory>
#include <string>
#include <vector>

#include "main/Captures/VondBoardCapture.hpp"
#include "main/Captures/VondCaptureModel.hpp"
#include "platform/base/Json.hpp"
#include "tests/main/Board/BoardWorld.hpp"

namespace mv::testkit {

class CaptureWorld : public BoardWorld {
public:
    // `rules`: scenario rules of the stand-in (scripted replies); `subtasks`: the inbox view's steps.
    explicit CaptureWorld(platform::base::Json rules = platform::base::Json::array(),
                          platform::base::Json subtasks = platform::base::Json::array());
    ~CaptureWorld();

    void setRules(platform::base::Json rules, platform::base::Json subtasks = platform::base::Json::array());
    // The board under another account scope (none: no scope and no revision), or with another status.
    void account(std::optional<std::string> scope, const std::string& status = "ok");

    std::unique_ptr<VondCaptureModel> make(bool persisting = true);
    // Runs one save to its end.
    bool save(VondCaptureModel& capture);
    void check(VondCaptureModel& capture);
    // The parameters of the stand-in's calls of a method, oldest first.
    std::vector<platform::base::Json> requests(const std::string& method) const;
    std::optional<platform::base::Json> fileJson(const std::string& path) const;

    static platform::base::Json rule(const std::string& method, int call, platform::base::Json reply);
    static platform::base::Json refuse(const std::string& code);   // a reply rule's error reply

    platform::base::Json snapshotJson;
    std::unique_ptr<VondBoardCapture> follow;
};

}  // namespace mv::testkit
