#pragma once
// The person's consent to the slow path of Agent Use (screenshots of this Mac sent to a model), as the sync
// service keeps it for the account: the record, the gate in front of switching Agent Use on, grant and
// withdrawal. One instance for the process, main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondContent.hpp"
#include "platform/base/Json.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct VondAgentUseConsent {
    struct Words {
        std::string title;
        std::vector<std::string> body;
        std::string agree, decline;
        bool operator==(const Words&) const = default;
    };
    struct Answer {
        std::string action;
        std::optional<std::string> version, at, clientKind;
        bool operator==(const Answer&) const = default;
    };
    bool slowPath = false;
    std::string region, version;
    std::map<std::string, Words> text;
    bool granted = false;
    std::optional<Answer> last;
    bool operator==(const VondAgentUseConsent&) const = default;

    // Strict: a missing required key, a wrong type, or a wording without one of its four keys is no record.
    static std::optional<VondAgentUseConsent> decode(const platform::base::Json& j);
    // The wording of the interface language, else English, else Chinese; none without either (a wording whose
    // buttons or every paragraph are blank counts as none).
    std::optional<Words> words() const;
    std::optional<Words> words(bool zh) const;   // the same, for a view's own language
};

class VondAgentUseConsentModel final : public platform::observe::ObservableObject {
public:
    static VondAgentUseConsentModel& shared();
    VondAgentUseConsentModel();
    ~VondAgentUseConsentModel() override;

    platform::observe::Published<std::optional<VondAgentUseConsent>> consent{this};
    platform::observe::Published<std::optional<VondAgentUseConsent>> asking{this};
    platform::observe::Published<std::optional<std::string>> note{this};
    platform::observe::Published<bool> failed{this, false};
    platform::observe::Published<bool> busy{this, false};

    // Reads the record; `done` gets it (or the record known before, when the read failed).
    void load(std::function<void(std::optional<VondAgentUseConsent>)> done = {});
    // Runs `then` at once, or once the sheet is answered when the person must be asked first.
    void beforeSwitchOn(std::function<void()> then);
    void review();
    void agree();
    // The sheet's press: grants only when the record asked about is still the one the sheet showed.
    void agree(const VondAgentUseConsent& shown);
    void decline();
    // Closes a sheet that had nothing to agree to (no wording): the waiting step is dropped, nothing switches on.
    void close();
    void withdraw();

    bool hasWaitingStep() const { return bool(m_then); }
    static constexpr double kCallLimit = 60;

private:
    // One change sent to the service; `done` gets the record it returned (already kept), or none.
    void send(platform::base::Json params,
              std::function<void(VondAgentUseConsentModel&, std::optional<VondAgentUseConsent>, const VondContent::Result&)> done);
    void notSaved();

    std::function<void()> m_then;
    std::shared_ptr<VondAgentUseConsentModel*> m_self;
};

}  // namespace mv
