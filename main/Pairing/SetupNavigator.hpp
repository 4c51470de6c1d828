#pragma once
// The Settings window's navigator: the page shown, the first-day walk, the requests other parts send to the
// pages (show the permission rows, open the scope sheet) and its own pairing model.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "main/Pairing/PairingModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

enum class SetupPage { overview, agents, privacy, zuli };

// "overview", "agents", "privacy", "zuli": the toolbar's item identifiers.
std::string rawValue(SetupPage p);
// The page's title in the interface language (or as asked).
std::string title(SetupPage p);
std::string title(SetupPage p, bool zh);

class SetupNavigator final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<SetupPage> page{this, SetupPage::overview};
    bool guided() const { return m_guided.get(); }
    const platform::observe::Published<bool>& guidedValue() const { return m_guided; }
    // Turning the walk on empties the walked pages.
    void setGuided(bool g) {
        if (g && !m_guided.peek()) walked.clear();
        m_guided.set(g);
    }
    std::set<SetupPage> walked;
    bool permissionsPending = false;
    // An increase asks the overview page for the missing permissions.
    platform::observe::Published<int> permissionsRequest{this, 0};
    // The scope sheet of the Privacy page is open.
    platform::observe::Published<bool> showsScope{this, false};
    PairingModel pairing;
    std::function<void()> onAgentsWalked = [] {};

    // Gone once the navigator is: for work the pages schedule on it for later.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

    // Asks the Overview page for the permission rows.
    void requestPermissions() {
        page = SetupPage::overview;
        permissionsPending = true;
        permissionsRequest = permissionsRequest.peek() + 1;
    }

    // Finishes a page's walk step and moves on: Privacy leads to Agent while Agent is not walked; Agent leads to
    // Privacy while no scope is saved and Privacy is not walked; anything else ends the walk on the Overview.
    void advance(SetupPage from, bool scopeSaved) {
        walked.insert(from);
        if (from == SetupPage::privacy && !walked.contains(SetupPage::agents)) {
            page = SetupPage::agents;
            return;
        }
        if (from == SetupPage::agents) {
            onAgentsWalked();
            if (!scopeSaved && !walked.contains(SetupPage::privacy)) {
                page = SetupPage::privacy;
                return;
            }
        }
        setGuided(false);
        page = SetupPage::overview;
    }

private:
    platform::observe::Published<bool> m_guided{this, false};
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace mv
