#pragma once
// The one loader of sitreps: the current one (the latest return's), the history in pages of 20 with a cursor,
// and one sitrep by id. Everything it publishes belongs to one account: when the board's account key changes all
// of it is cleared and replies to requests made before are dropped.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/Return/VondSitrep.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondSitreps final : public platform::observe::ObservableObject {
public:
    using Call = std::function<void(const std::string& method, const platform::base::Json& params,
                                    std::function<void(VondContent::Result)> done)>;
    static constexpr int kPage = 20;

    static VondSitreps& shared();
    VondSitreps();

    platform::observe::Published<std::optional<std::string>> selected{this};
    platform::observe::Published<std::optional<VondSitrep>> current{this};
    platform::observe::Published<std::optional<std::string>> currentIdentity{this};
    platform::observe::Published<std::vector<VondSitrep>> history{this};
    platform::observe::Published<std::optional<std::string>> error{this};
    platform::observe::Published<std::optional<std::string>> currentError{this};
    platform::observe::Published<bool> loading{this, false};
    platform::observe::Published<bool> currentLoading{this, false};
    platform::observe::Published<std::optional<std::string>> next{this};

    const std::optional<std::string>& scope() const { return m_scope; }
    Call call;   // the request to the sync service; VondContent::call by default
    platform::loop::Queue worker = platform::loop::Queue::global(platform::loop::Qos::userInitiated);   // reads large replies

    // The board's account key: its snapshot's account_scope, else its account_revision.
    static std::optional<std::string> accountKey();
    void resetAccount();
    // Each reports through the published fields; `done` runs at the end (also when ignored or dropped).
    void loadCurrent(std::optional<std::string> identity, std::optional<std::string> expectedTo,
                     std::function<void()> done = {});
    void loadHistory(bool more, std::function<void()> done = {});
    void detail(const std::string& id, std::function<void()> done = {});

    // The sentence of a failure, as the person reads it.
    static std::string notSynced();
    static std::string unreadable();

    // One page of the history as the service replies with it; none when the reply is garbled.
    struct Page {
        std::vector<VondSitrep> items;
        std::optional<std::string> next;
    };
    static std::optional<Page> readPage(const platform::base::Json& data);

private:
    void applyPage(const std::string& generation, bool more, const std::optional<std::string>& cursor,
                   std::optional<Page> page, const std::string& failure, const std::function<void()>& done);
    void accountChanged(const std::optional<std::string>& key, bool clearSelected);
    std::optional<std::string> m_scope;
    std::string m_generation;
    std::string m_currentRead;
    std::set<std::string> m_cursors;   // cursors already sent since the first page
    std::map<std::string, std::string> m_detailRead;   // the latest detail load of each id
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);   // a reply read on a worker finds the loader gone
    platform::observe::Cancellable m_accountObs;
};

}  // namespace mv
