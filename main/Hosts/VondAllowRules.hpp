#pragma once
// The allow rules behind "Don't ask again for this": whether a permission request can become a rule in the
// host's own allow list, the service's plan for writing it, the written rules and their removal. The sync
// service plans, writes and removes; this model only asks and shows.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/Questions/QuestionModel.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAllowRules final : public platform::observe::ObservableObject {
public:
    struct Offer {
        std::string label, host;
        int64_t seen = 0;
        bool operator==(const Offer&) const = default;
    };
    struct Plan {
        std::string requestId;
        std::optional<std::string> planId;
        std::string status, host;
        std::optional<std::string> label, entry, path, reason;
        bool operator==(const Plan&) const = default;
    };
    struct Receipt {
        std::string text;
        bool failed = false;
        bool operator==(const Receipt&) const = default;
    };
    struct Rule {
        std::string id, host, label, entry, file;
        bool operator==(const Rule&) const = default;
    };

    static VondAllowRules& shared();
    VondAllowRules();

    platform::observe::Published<std::map<std::string, Offer>> offers{this};
    platform::observe::Published<std::optional<Plan>> plan{this};
    platform::observe::Published<bool> working{this, false};
    platform::observe::Published<std::optional<std::string>> planNote{this};
    platform::observe::Published<std::map<std::string, Receipt>> receipts{this};
    platform::observe::Published<std::vector<Rule>> rules{this};
    platform::observe::Published<std::map<std::string, Receipt>> removed{this};
    platform::observe::Published<std::optional<std::string>> confirmingRemove{this};

    std::set<std::string> checked;
    using Call = std::function<void(const std::string& method, const platform::base::Json& params,
                                    std::function<void(VondContent::Result)> done)>;
    Call call;
    std::function<void()> present;
    std::function<void()> dismissSheet;
    std::map<std::string, std::string> removedToken;

    void check(const QuestionModel::Question& question);
    void open(const std::string& requestId);
    void apply();
    // done runs once the list has been read (or the read failed).
    void loadRules(std::function<void()> done = nullptr);
    void remove(const Rule& rule);
    void closedByWindow();

    static Plan planFrom(const platform::base::Json& reply, const std::string& requestId);
    static Receipt removal(const std::optional<std::string>& status, const std::optional<std::string>& reason);
    // The note over a plan fetched again because the file changed under the person's eyes.
    static std::string staleNote();
    static constexpr double kRemovedShownFor = 10;

private:
    void fetchPlan(const std::string& requestId, std::function<void()> then);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The small floating window that shows an allow-rule plan; created on first show and reused.
class AllowRuleWindow final : public platform::appkit::WindowDelegate {
public:
    static AllowRuleWindow& shared();
    std::unique_ptr<platform::appkit::Window> window;
    void show();
    // The content's fitting size, no taller than the screen's visible height.
    void fit();
    void windowWillClose(platform::appkit::Window&) override;
};

}  // namespace mv
