#include "handrel/HandrelState.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "handrel/TextRoutines.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/desktop/Account.hpp"
#include "platform/desktop/Desktop.hpp"

namespace mv {

namespace b = platform::base;

HandrelState& handrelState() {
    static HandrelState s;
    return s;
}

std::recursive_mutex& focusMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;  // the exit on another thread may still use it
    return *m;
}

void pauseMs(int ms) {
    auto& st = handrelState();
    if (st.sleeper) {
        st.sleeper(ms);
        return;
    }
    // The desktop's clock: real time on a real desktop, its own steps on a manual one. A desktop lost in the
    // middle (a cleanup on the way out) still gets its pause.
    try {
        platform::desktop::Desktop::shared().pause(ms / 1000.0);
    } catch (const platform::desktop::DesktopUnavailable&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

const std::vector<std::string>& actionableRoles() {
    static const std::vector<std::string> r = {"AXButton",   "AXLink",       "AXMenuItem",  "AXMenuButton", "AXPopUpButton",
                                               "AXCheckBox", "AXRadioButton", "AXTextArea",  "AXTextField",  "AXComboBox",
                                               "AXSearchField", "AXRow",     "AXCell",      "AXTab",        "AXDisclosureTriangle"};
    return r;
}
const std::set<std::string>& textRoles() {
    static const std::set<std::string> r = {"AXTextArea", "AXTextField", "AXComboBox", "AXSearchField"};
    return r;
}
const std::set<std::string>& modalRoles() {
    static const std::set<std::string> r = {"AXSheet", "AXDrawer"};
    return r;
}
const std::set<std::string>& modalSubroles() {
    static const std::set<std::string> r = {"AXDialog", "AXSystemDialog", "AXApplicationDialog", "AXApplicationAlertDialog"};
    return r;
}
const std::set<std::string>& captureCommands() {
    static const std::set<std::string> r = {"capture", "bg-click", "bg-scroll", "bg-move", "bg-drag", "bg-focus-hold", "capture-probe"};
    return r;
}

namespace {

// The given name of a full name, as a person-name formatter would find it: the word after the comma of
// "Last, First", else the first word.
std::string givenName(const std::string& full) {
    auto comma = full.find(',');
    std::string part = comma == std::string::npos ? full : full.substr(comma + 1);
    auto words = splitOnWhitespace(part);
    return words.empty() ? "" : words.front();
}

}  // namespace

void setUpHandrelState(const std::vector<std::string>& args) {
    auto& st = handrelState();
    auto sleeper = std::move(st.sleeper);
    int fd = st.outputFd;
    st = HandrelState{};
    st.sleeper = std::move(sleeper);
    st.outputFd = fd;
    st.frameThread = std::this_thread::get_id();

    if (auto scope = b::Env::nonEmpty("TK_WINDOW")) st.windowScope = lowercased(*scope);
    if (auto tag = b::Env::nonEmpty("MIRRAVEL_EVENT_TAG")) {
        auto parsed = parseDouble(*tag);
        uint64_t value = 0;
        bool digits = !tag->empty() && tag->size() <= 20 && tag->find_first_not_of("0123456789") == std::string::npos;
        if (digits && parsed && *parsed < 1.8446744073709552e19) value = std::stoull(*tag);
        if (value != 0) st.ownEventTag = value;
    }

    // A text that does not convert, an undefined number or a negative one gives no grace.
    // Bounded, so a huge grace never schedules a countdown without end.
    if (auto g = parseDouble(b::Env::get("MIRRAVEL_COVER_GRACE", "")); g && std::isfinite(*g) && *g >= 0)
        st.guardGrace = std::min(*g, kMaxCoverGrace);
    st.guardOperating = b::Env::get("MIRRAVEL_COVER_OPERATING", "") == "1";
    if (auto face = b::Env::nonEmpty("MIRRAVEL_COVER_FACE"); face && b::isRegular(*face)) st.guardZuliFacePath = *face;
    if (auto name = b::Env::nonEmpty("MIRRAVEL_COVER_NAME")) {
        st.guardZuliName = *name;
    } else {
        auto user = platform::desktop::currentUser();
        std::string full = trimmedWhitespace(user.fullName);
        std::string given = givenName(full);
        if (given.empty()) {
            auto words = splitOnSpaces(full);
            given = words.empty() ? "" : words.front();
        }
        st.guardZuliName = given.empty() ? user.loginName : given;
    }
    st.args = args;
}

}  // namespace mv
