#pragma once
// The process-wide state of one handrel run, created at start before any command is recognised.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mv {

struct HeldFocus {
    int count = 0;
    uint32_t window = 0;
};

struct HandrelState {
    std::optional<std::string> windowScope;  // TK_WINDOW lower-cased; absent when missing or empty
    // The tag of this system's own posted input, handed over in MIRRAVEL_EVENT_TAG (a random number per cover);
    // without one no input counts as handrel's own. Never written to any output.
    std::optional<uint64_t> ownEventTag;
    bool droppedWhileLocked = false;
    std::map<int32_t, HeldFocus> heldInputFocus;  // under focusMutex(): the exit may come from another thread
    double lastInputReport = 0;
    std::optional<int32_t> watchedInputPID;
    bool guardRelocking = false;
    double guardGrace = 0;
    std::optional<double> guardGraceUntil;
    bool guardChinese = false;
    bool guardOperating = false;
    std::optional<std::string> guardZuliFacePath;  // the face file, when it exists
    std::string guardZuliName;
    bool guardExiting = false;
    std::vector<std::string> args;
    int outputFd = 1;
    // Set by the capture service: once its reader is gone no request can be answered, so the service ends.
    bool endWhenOutputLost = false;
    // The thread that runs the frame; a failure on any other thread ends the process from there.
    std::thread::id frameThread;
    // The fixed pauses of the commands (milliseconds); tests replace it.
    std::function<void(int)> sleeper;
};

HandrelState& handrelState();
std::recursive_mutex& focusMutex();
// Builds the state from the environment and the arguments, in the order the frame creates it.
void setUpHandrelState(const std::vector<std::string>& args);
// Pauses for ms milliseconds through the state's sleeper.
void pauseMs(int ms);

// The fixed sets of roles.
const std::vector<std::string>& actionableRoles();
const std::set<std::string>& textRoles();
const std::set<std::string>& modalRoles();
const std::set<std::string>& modalSubroles();
const std::set<std::string>& captureCommands();

// The longest grace the cover counts down (seconds).
constexpr double kMaxCoverGrace = 600;

}  // namespace mv
