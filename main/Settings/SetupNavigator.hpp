#pragma once
// The Settings window's navigator: the page shown, the first-day walk, the permissions request and its
// own pairing model.
#include <functional>
#include <set>

#include "main/Pairing/PairingModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

enum class SetupPage { overview, agents, privacy, zuli };

class SetupNavigator final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<SetupPage> page{this, SetupPage::overview};
    bool guided() const { return m_guided.get(); }
    const platform::observe::Published<bool>& guidedValue() const { return m_guided; }
    // Turning the walk on empties the walked pages.
    void setGuided(bool g) {
        if (g && !m_guided.get()) walked.clear();
        m_guided.set(g);
    }
    std::set<SetupPage> walked;
    bool permissionsPending = false;
    // An increase asks the overview page for the missing permissions.
    platform::observe::Published<int> permissionsRequest{this, 0};
    PairingModel pairing;
    std::function<void()> onAgentsWalked = [] {};
    // Marks a page as walked and moves the guided walk on: from the agents page to privacy unless the sync scope
    // is already saved; with no next page the walk ends on the overview.
    void advance(SetupPage from, bool scopeSaved) {
        walked.insert(from);
        if (from == SetupPage::agents) {
            onAgentsWalked();
            if (!scopeSaved) {
                page = SetupPage::privacy;
                return;
            }
        }
        setGuided(false);
        page = SetupPage::overview;
    }

private:
    platform::observe::Published<bool> m_guided{this, false};
};

}  // namespace mv
