#pragma once
// Pairs this Mac with the person's phone through the sync service's `pair` command: the child's JSON lines
// say what to show (a code, a phone's match digits, the outcome), the person's verdict goes back on its
// standard input, and once a phone is claimed its join into the account is followed in the status file.
// PairingCode draws the code and words its expiry. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "main/Sync/PhoneLink.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"
#include "platform/ui/View.hpp"

namespace platform::loop {
class Process;
}

namespace mv {

class PairingModel final : public platform::observe::ObservableObject {
public:
    struct Phase {
        enum class Kind { showing, awaiting, approving, claimed, failed, idle, starting, expired, rejected };
        Kind kind = Kind::idle;
        std::string qr;                     // showing: the pairing text the code encodes
        std::optional<double> expiresAt;    // showing: seconds since 1970
        std::string name;                   // awaiting, approving: the phone's own name
        std::optional<std::string> code;    // awaiting: four ASCII digits, when the phone sent such a code
        std::string token;                  // awaiting
        // awaiting: the phone sent a match code that is not four ASCII digits, or a name too long to show
        // whole; such a phone can only be refused.
        bool suspicious = false;
        std::string phone;                  // claimed: the phone's device id
        double at = 0;                      // claimed: when the child reported it (seconds since 1970)
        std::string message;                // failed: the sentence for the person

        static Phase idle() { return {}; }
        static Phase starting() { return of(Kind::starting); }
        static Phase expired() { return of(Kind::expired); }
        static Phase rejected() { return of(Kind::rejected); }
        static Phase showing(std::string qr, std::optional<double> expiresAt);
        static Phase awaiting(std::string name, std::optional<std::string> code, std::string token, bool suspicious = false);
        static Phase approving(std::string name);
        static Phase claimed(std::string phone, double at);
        static Phase failed(std::string message);
        static Phase of(Kind k) {
            Phase p;
            p.kind = k;
            return p;
        }
        bool is(Kind k) const { return kind == k; }
        bool operator==(const Phase&) const = default;
    };

    PairingModel();
    // A model for previews and samples: never counted by anyInProgress.
    struct Sample {};
    explicit PairingModel(Sample);
    ~PairingModel() override;
    PairingModel(const PairingModel&) = delete;
    PairingModel& operator=(const PairingModel&) = delete;

    platform::observe::Published<Phase> phase{this};
    // The last status snapshot read while a phone is claimed; the empty snapshot until then.
    platform::observe::Published<SyncSnapshot> snapshot{this};
    // The time of the last tick (seconds since 1970); views count down against it.
    platform::observe::Published<double> now{this};

    // Stops any run of this model, then starts a new one with a new code. Any phase.
    void start();
    // Ends the run (the child is asked to end, its input closed, the ticker stopped) and returns to idle.
    void stop();
    // The person's verdict while awaiting, for the confirmation whose token the sheet showed as they pressed;
    // nothing in any other phase. A suspicious phone is never approved. A press made for a confirmation that is
    // no longer the current one ends the run as interrupted: nothing is sent, nothing approved.
    void confirm(bool approve, const std::string& shownToken);

    // The claimed phone as the status lists it; none unless claimed and listed.
    std::optional<PhoneLink> link() const;
    // The claimed phone's join stage (waiting for the phone while it is not listed yet); none unless claimed.
    std::optional<PhoneLink::Stage> stage() const;
    // When the current stage began, as the sheet counts it; none unless claimed.
    std::optional<double> stageSince() const;

    // Lets work that may outlive the model find it while it lives.
    std::weak_ptr<PairingModel*> handle() const { return m_self; }

    // Whether any live model is starting, showing a code, awaiting or approving.
    static bool anyInProgress();
    // On quit: every model stops and every `pair` child still running, a stopped one's included, is killed
    // at once, so none outlives the application (one asked to end gets no grace after it).
    static void endAll();

    // One line of the child's standard output, as the rules read it (the model keeps the current child).
    void take(const platform::base::Json& line);
    // How many object lines of the current run were read (the run's own acknowledgement, for tests).
    size_t linesRead() const { return m_linesRead; }
    // Whether the current run's child is still running (until its end has been taken).
    bool running() const { return m_child != nullptr; }
    // The current run's child process id, while it runs.
    std::optional<int> childPid() const;
    // The 1 s tick: the time, and while claimed a fresh status reading.
    void tick();

    // A whole `pair` run may take this long before it is ended (the code lasts 10 minutes).
    static constexpr double kTimeLimit = 900;
    // Output lines longer than this are dropped whole; a pairing line is a few hundred bytes.
    static constexpr size_t kMaxLine = 64 * 1024;
    // The longest phone name shown whole; a longer one makes the phone suspicious.
    static constexpr size_t kMaxName = 80;

    struct Child;

private:
    void launch(const std::string& node);
    void ended(const std::shared_ptr<Child>& child, int status, bool signaled);
    void startTicker();
    // Ends the run as interrupted: the child is let go, nothing of it read any more.
    void interrupt();

    std::shared_ptr<Child> m_child;
    platform::loop::Timer m_ticker;
    uint64_t m_generation = 0;
    size_t m_linesRead = 0;
    size_t m_confirmations = 0;  // confirmation lines of the current run
    std::shared_ptr<PairingModel*> m_self;
};

namespace PairingCode {
// The pairing text as a QR code (error correction M), a side x side bitmap with whole-pixel modules and a
// quiet zone, for drawing without interpolation at side / 2 points; none when the text does not fit a code.
std::optional<platform::ui::Image> qrImage(const std::string& text, int side = 392);
// A time of day in the short time style of the interface language's locale.
std::string time(double date);
// A phone's own name as the sheet shows it: control and bidirectional formatting characters made visible
// (as ⟨U+202E⟩), line breaks as ⏎; past kShownNameChars characters cut with "…" (the phone names itself).
std::string shownName(const std::string& name);
inline constexpr size_t kShownNameChars = 100;
// The match-code rule: exactly four ASCII digits.
bool isMatchCode(const std::string& code);
}  // namespace PairingCode

}  // namespace mv
