#pragma once
// Whether the account shares diagnostics and usage statistics: one switch for the phone and every Mac, kept
// by the sync service. Read when its row shows, written when the person flips it; a read never overwrites
// what a newer write returned. One instance for the process, main thread only.
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct VondStatsConsentState {
    enum class Kind { value, loading, notJoined, unreadable };
    Kind kind = Kind::loading;
    bool on = false;   // for value
    bool operator==(const VondStatsConsentState&) const = default;
    static VondStatsConsentState of(bool v) { return {Kind::value, v}; }
};

class VondStatsConsentModel final : public platform::observe::ObservableObject {
public:
    static VondStatsConsentModel& shared();
    VondStatsConsentModel();
    ~VondStatsConsentModel() override;

    platform::observe::Published<VondStatsConsentState> state{this};
    platform::observe::Published<bool> busy{this, false};
    platform::observe::Published<std::optional<bool>> unsaved{this};
    platform::observe::Published<std::optional<bool>> pending{this};

    // In the interface language, or in the language a view asks for.
    static std::string title();
    static std::string detail();
    static std::string notJoinedLine();
    static std::string readingLine();
    static std::string savingLine();
    static std::string title(bool zh);
    static std::string detail(bool zh);
    static std::string notJoinedLine(bool zh);
    static std::string readingLine(bool zh);
    static std::string savingLine(bool zh);

    void load();
    void set(bool value);
    void toggle(bool value);
    void retry();

    bool isOn() const;
    bool showsSwitch() const;
    bool canSwitch() const;
    std::optional<std::string> valueLine() const;
    std::optional<std::string> valueLine(bool zh) const;
    struct Note {
        std::string text;
        bool retry = false;
        bool operator==(const Note&) const = default;
    };
    std::optional<Note> note() const;
    std::optional<Note> note(bool zh) const;

    static constexpr double kCallLimit = 60;

private:
    void settle();
    int m_reads = 0, m_writes = 0;
    // Moves on with every write: a read started before it is older than what the write returned.
    long m_writeGeneration = 0;
    std::shared_ptr<VondStatsConsentModel*> m_self;
};

}  // namespace mv
