#pragma once
// The approval hooks and editor extension of the three agent hosts, as the sync service reports them. The
// model writes nothing itself: it asks the service's command line for the state, for a dry run to show, and
// then to carry out what the person confirmed.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class HooksModel final : public platform::observe::ObservableObject {
public:
    struct Hook {
        std::string agent, file;
        bool configExists = false, installed = false, current = false;
        int64_t otherHooks = 0;
        std::optional<bool> trustRecorded;
        bool isExtension = false, foreign = false, edited = false;
        std::string marker;
        std::optional<std::string> written;
        bool operator==(const Hook&) const = default;
    };
    struct Review {
        enum class Kind { install, uninstall };
        Kind kind = Kind::install;
        std::string agent, file;
        bool changed = false;
        std::string preview;
        std::optional<std::string> current;
        bool edited = false;
        bool operator==(const Review&) const = default;
    };
    struct Error {
        std::string agent;    // empty: the status refresh failed
        std::string message;
        bool operator==(const Error&) const = default;
    };

    HooksModel();
    ~HooksModel() override;

    platform::observe::Published<std::map<std::string, Hook>> hooks{this};
    // False until the first status answer has been handled.
    platform::observe::Published<bool> loaded{this, false};
    platform::observe::Published<std::optional<std::string>> busy{this};
    platform::observe::Published<std::optional<Review>> review{this};
    platform::observe::Published<std::optional<Error>> error{this};
    platform::observe::Published<std::set<std::string>> justInstalled{this};
    platform::observe::Published<bool> replaceEdited{this, false};
    // While true, refresh() runs nothing (sample models of previews).
    bool fixed = false;

    // Reads the hook status again through the sync service's command line.
    void refresh();
    void propose(Review::Kind kind, const std::string& agent);
    void confirm();
    // The person cancelled the agent's review: it closes, and a dry run still on its way for it opens nothing.
    void cancel(const std::string& agent);

    // Whether the approval hook of at least one agent host is installed, current and trusted.
    bool anyConnected() const;
    std::string installedNames() const;
    static std::string describeRefused(const std::string& code);

    // The readers of the service's answers.
    static std::optional<std::map<std::string, Hook>> parseStatus(const platform::base::Json& value);
    // The agent's result object of a dry run or command answer: the first one that names this agent or no agent;
    // none when the shape is wrong, it is empty or every result names another agent.
    static const platform::base::Json* resultFor(Review::Kind kind, const platform::base::Json& value,
                                                 const std::string& agent);
    static std::string displayName(const std::string& agent);

    // A command that has not answered after this long is ended and counts as failed.
    static constexpr double kTimeLimit = 300;
    int refreshes = 0;

private:
    // Commands under way, oldest first: busy names the newest, and one that ends clears only its own mark.
    uint64_t beginBusy(const std::string& agent);
    void endBusy(uint64_t run);
    std::vector<std::pair<uint64_t, std::string>> m_running;
    uint64_t m_runSeq = 0;
    std::map<std::string, uint64_t> m_cancels;   // per agent, how often a review of it was cancelled
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
