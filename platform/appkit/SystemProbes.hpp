#pragma once
// What the system says about the person's session: whether the screen is locked, after how long the system
// blanks or locks the display by itself, whether any program keeps the display awake, whether the lid is
// closed. Each answer is none when its source is missing or gave nothing usable: never a guess.
//
// Sources on Linux: the stand-in desktop's session dictionary when a desktop is named (MIRRAVEL_DESKTOP), else
// logind's LockedHint of this session and its idle inhibitors over the system bus (through busctl, on a
// worker thread, so the main thread only reads the last answer), and /proc/acpi/button/lid/*/state. The
// display-sleep and idle-lock delays have no common Linux source and answer none unless a stand-in is set.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::appkit {

class SystemProbes {
public:
    virtual ~SystemProbes() = default;
    virtual std::optional<bool> sessionLocked() = 0;
    // The screensaver's idle time before it starts (and locks), in seconds.
    virtual std::optional<int64_t> screensaverIdleSeconds() = 0;
    virtual std::optional<int64_t> displaySleepMinutes() = 0;
    virtual std::optional<bool> othersHoldDisplayAwake() = 0;
    virtual std::optional<bool> lidClosed() = 0;

    // The process-wide probes: the Linux sources unless a test set others.
    static SystemProbes& shared();
    static void setShared(std::unique_ptr<SystemProbes> probes);  // nullptr: back to the Linux sources
};

// Where the Linux probes look (tests point them at a tree of their own).
struct LinuxProbeSources {
    std::string lidDir = "/proc/acpi/button/lid";
    std::string systemBus = "/run/dbus/system_bus_socket";
    std::string busctl = "/usr/bin/busctl";
    bool useDesktop = true;   // read the stand-in desktop's session when one is named
};
std::unique_ptr<SystemProbes> linuxProbes(LinuxProbeSources sources = {});

// Answers a test sets. A display-sleep text is read as the power tool's report would be.
class StandInProbes final : public SystemProbes {
public:
    std::optional<bool> locked;
    std::optional<int64_t> screensaverIdle;
    std::optional<std::string> powerReport;   // "pmset -g"-like text; displaySleepMinutes parses it
    std::optional<bool> displayHeld;
    std::optional<bool> lid;
    int reads = 0;                           // calls of screensaverIdleSeconds and displaySleepMinutes

    std::optional<bool> sessionLocked() override { return locked; }
    std::optional<int64_t> screensaverIdleSeconds() override;
    std::optional<int64_t> displaySleepMinutes() override;
    std::optional<bool> othersHoldDisplayAwake() override { return displayHeld; }
    std::optional<bool> lidClosed() override { return lid; }
};

// The parsers, pure.
// The first line of at least two words split at single spaces whose first word is "displaysleep": its second
// word as a decimal integer, else none (a later line does not count).
std::optional<int64_t> parseDisplaySleep(std::string_view report);
// "state:      closed" / "open"; anything else none.
std::optional<bool> parseLidState(std::string_view text);
// busctl get-property of a boolean: "b true" / "b false".
std::optional<bool> parseBusctlBool(std::string_view text);
// busctl call ListInhibitors: a(ssssuu) N "what" "who" "why" "mode" uid pid ...; whether one blocks idle.
std::optional<bool> parseIdleInhibitors(std::string_view text);

}  // namespace platform::appkit
