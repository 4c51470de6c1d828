#pragma once
// What the system says about the person's session: whether the screen is locked, after how long the system
// blanks or locks the display by itself, whether any program keeps the display awake, whether the lid is
// closed. Each answer is none when its source is missing or gave nothing usable: never a guess.
//
// Sources on Linux: the stand-in desktop's session dictionary when a desktop is named (MIRRAVEL_DESKTOP), else
// logind's LockedHint of this session and its idle inhibitors over the system bus (through busctl, on a
// worker thread, so the main thread only reads the last answer), and /proc/acpi/button/lid/*/state. The
// display-sleep and idle-lock delays have no common Linux source and answer none unless a stand-in is set.
// Sleep and wake come from logind's PrepareForSleep signal, heard through a `gdbus monitor` child that lives
// an hour at most and is started again; Low Power from power-profiles-daemon the same way (or the platform
// profile file, looked at every 10 s, where no daemon answers).
#include <cstdint>
#include <functional>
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
    // Sleep and wake as the system announces them, on the main thread: fn(true) before the computer sleeps,
    // fn(false) once it woke. Nothing is announced where the system has no such source.
    virtual void watchSleep(std::function<void(bool goingToSleep)> fn) { (void)fn; }
    virtual void stopWatchingSleep() {}
    virtual bool sleepWatchRunning() const { return false; }   // its child is running now
    // Low Power as the system says it, on the main thread: fn(on) at the start and at each change, fn(none)
    // while no source can tell. Nothing is told where the probes have no such source.
    virtual void watchLowPower(std::function<void(std::optional<bool>)> fn) { (void)fn; }
    virtual void stopWatchingLowPower() {}

    // The process-wide probes: the Linux sources unless a test set others.
    static SystemProbes& shared();
    static void setShared(std::unique_ptr<SystemProbes> probes);  // nullptr: back to the Linux sources
};

// Where the Linux probes look (tests point them at a tree of their own).
struct LinuxProbeSources {
    std::string lidDir = "/proc/acpi/button/lid";
    std::string systemBus = "/run/dbus/system_bus_socket";
    std::string busctl = "/usr/bin/busctl";
    std::string gdbus = "/usr/bin/gdbus";
    std::string platformProfile = "/sys/firmware/acpi/platform_profile";
    bool useDesktop = true;   // read the stand-in desktop's session when one is named
};
std::unique_ptr<SystemProbes> linuxProbes(LinuxProbeSources sources = {});

// How the sleep watch's child is bounded: its longest run, the first wait after one that ended early (doubled
// each time up to the last), and the longest line it may send.
struct SleepWatchLimits {
    static constexpr double kRun = 3600;
    static constexpr double kEarly = 60;        // a run shorter than this ended early
    static constexpr double kFirstWait = 5;
    static constexpr double kLongestWait = 300;
    static constexpr size_t kLongestLine = 4096;
};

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
// A line of `gdbus monitor` on logind: PrepareForSleep (true,) before sleep, (false,) after; else none.
std::optional<bool> parseSleepSignal(std::string_view line);
// power-profiles-daemon's ActiveProfile, from a `gdbus monitor` line of its PropertiesChanged or a `gdbus call`
// of Properties.Get: whether it is "power-saver"; none when the text names no profile.
std::optional<bool> parsePowerProfileLine(std::string_view text);
// busctl call ListInhibitors: a(ssssuu) N "what" "who" "why" "mode" uid pid ...; whether one blocks idle.
std::optional<bool> parseIdleInhibitors(std::string_view text);

}  // namespace platform::appkit
