#pragma once
// The update state and the restart gate: what started the update in hand, what the person and the application
// are doing, why a ready update waits, and every line that words the update state. Pure values: nothing here
// reads a clock or starts work.
#include <cstdint>
#include <optional>
#include <string>

#include "main/Sync/UILanguage.hpp"

namespace platform::base {
class Defaults;
}

namespace mv {

// Ordered: raising the trigger to at least `check` keeps `click`.
enum class VondUpdateTrigger : int { background = 0, check = 1, click = 2 };

// What a restart would disturb now; filled afresh for each decision.
struct VondIdleState {
    bool operating = false;
    bool covered = false;
    bool unsentAnswer = false;
    bool composing = false;
    bool pairing = false;
    bool questionOpen = false;
    bool commandBarOpen = false;
    bool usedRecently = false;
    bool operator==(const VondIdleState&) const = default;
};

// Why a ready update does not install now. The first five hold back every trigger, the rest only `background`.
enum class VondUpdateBlocker { operating, covered, pairing, unsentAnswer, composing, questionOpen, commandBar, inUse, needsClick };

struct VondUpdateMachine {
    enum class Kind { upToDate, downloading, preparing, ready, installing, manual, failed, idle, checking };

    // One phase with its payload; fields a kind does not carry stay empty.
    struct Phase {
        Kind kind = Kind::idle;
        std::optional<std::string> version;   // downloading, preparing (may be absent); ready, installing, manual
        std::optional<double> fraction;       // downloading, absent while the length is unknown
        double at = 0;                        // upToDate: seconds since 1970
        std::optional<std::string> url;       // manual
        std::string reason;                   // failed

        static Phase upToDate(double at) { return {Kind::upToDate, {}, {}, at}; }
        static Phase downloading(std::optional<std::string> v, std::optional<double> f) { return {Kind::downloading, std::move(v), f}; }
        static Phase preparing(std::optional<std::string> v) { return {Kind::preparing, std::move(v)}; }
        static Phase ready(std::string v) { return {Kind::ready, std::move(v)}; }
        static Phase installing(std::string v) { return {Kind::installing, std::move(v)}; }
        static Phase manual(std::string v, std::optional<std::string> url) { return {Kind::manual, std::move(v), {}, 0, std::move(url)}; }
        static Phase failed(std::string reason) { return {Kind::failed, {}, {}, 0, {}, std::move(reason)}; }
        static Phase idle() { return {}; }
        static Phase checking() { return {Kind::checking}; }
        std::string versionText() const { return version.value_or(""); }
        bool operator==(const Phase&) const = default;
    };

    struct Decision {
        enum class Kind { notReady, wait, proceed } kind = Kind::notReady;
        std::optional<VondUpdateBlocker> blocker;   // for wait
        static Decision notReady() { return {}; }
        static Decision wait(VondUpdateBlocker b) { return {Kind::wait, b}; }
        static Decision proceed() { return {Kind::proceed}; }
        bool operator==(const Decision&) const = default;
    };

    Phase phase;
    VondUpdateTrigger trigger = VondUpdateTrigger::background;
    std::optional<std::string> version;   // display version of the update in hand
    std::optional<std::string> offered;   // display version of the last update offered
    bool asksPerson = false;              // prepared without the person asking: installs only after a click
    uint64_t expected = 0;                // expected download length, 0 = unknown
    uint64_t received = 0;

    bool operator==(const VondUpdateMachine&) const = default;
    // A machine in this phase, its version in hand taken from the phase (previews and tests).
    static VondUpdateMachine with(Phase p) {
        VondUpdateMachine m;
        m.version = p.version;
        m.phase = std::move(p);
        return m;
    }

    bool is(Kind k) const { return phase.kind == k; }
    bool readyOrInstalling() const { return is(Kind::ready) || is(Kind::installing); }
    void raiseTrigger(VondUpdateTrigger t) {
        if (static_cast<int>(t) > static_cast<int>(trigger)) trigger = t;
    }
    void resetInvolvement();

    static std::optional<VondUpdateBlocker> blocker(const VondIdleState& idle, VondUpdateTrigger trigger);
    Decision decision(const VondIdleState& idle) const;

    void expectedLength(uint64_t n);
    void receivedData(uint64_t n);
    void released(const std::optional<std::string>& reason);
    void dismissed();

    // The lines, in Chinese when `zh` (by default the application's language at this moment).
    std::optional<std::string> sidebarLine(bool zh = UILanguage::isChinese()) const;
    std::optional<std::string> statusLine(std::optional<VondUpdateBlocker> blocker, bool zh = UILanguage::isChinese()) const;
    std::string menuTitle(bool zh = UILanguage::isChinese()) const;
    static std::string restartTitle(const std::string& version, bool zh = UILanguage::isChinese());
    static std::string downloadingLine(const std::optional<std::string>& version, std::optional<double> fraction,
                                       bool zh = UILanguage::isChinese());
    static std::string clickLine(const std::string& version, bool zh = UILanguage::isChinese());
    static std::optional<std::string> waitLine(VondUpdateBlocker b, bool zh = UILanguage::isChinese());
    static std::string readyLine(const std::string& version, bool zh = UILanguage::isChinese());
    static std::string installNotFinished(bool zh = UILanguage::isChinese());

    // Dot-separated whole numbers compared piece by piece; a piece that is not all digits counts as 0.
    static bool newer(const std::string& a, const std::string& than);
    // The short version when this launch is the first after a newer build; records the build either way.
    static std::optional<std::string> justUpdated(platform::base::Defaults& defaults, const std::optional<std::string>& shortVersion,
                                                  const std::optional<std::string>& build);
};

}  // namespace mv
