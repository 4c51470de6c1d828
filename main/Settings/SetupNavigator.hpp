#pragma once
// The Settings window's navigator: the page shown and the first-day walk.
#include <set>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

enum class SetupPage { overview, agents, privacy, zuli };

class SetupNavigator final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<SetupPage> page{this, SetupPage::overview};
    bool guided() const { return m_guided; }
    // Turning the walk on empties the walked pages.
    void setGuided(bool g) {
        if (g && !m_guided) walked.clear();
        m_guided = g;
    }
    std::set<SetupPage> walked;

private:
    bool m_guided = false;
};

}  // namespace mv
