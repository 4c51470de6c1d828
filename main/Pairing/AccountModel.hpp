#pragma once
// Makes this Mac leave the account through the sync service's command line and words a failure, partial
// or whole. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/JsonFwd.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class AccountModel final : public platform::observe::ObservableObject {
public:
    AccountModel();
    ~AccountModel() override;
    AccountModel(const AccountModel&) = delete;
    AccountModel& operator=(const AccountModel&) = delete;

    platform::observe::Published<bool> leaving{this, false};
    platform::observe::Published<std::optional<std::string>> error{this};

    void leave();

    // The sentence for a leave that did not succeed: the reply's "failed" steps, else the error line.
    static std::string failureText(const std::optional<platform::base::Json>& reply, const std::optional<std::string>& errorLine);

    static constexpr double kTimeLimit = 60;

private:
    std::shared_ptr<AccountModel*> m_self;
};

}  // namespace mv
