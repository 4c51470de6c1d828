#include "main/Return/ReturnCardModel.hpp"

#include <algorithm>

#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/VondSitreps.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;

ReturnCardModel::ReturnCardModel(VondAsksModel& asks, LocalSessionsModel& frontier)
    : asks(asks), frontier(frontier), m_self(std::make_shared<ReturnCardModel*>(this)) {
    posterIdentity.set(pb::Uuid::make());
    std::weak_ptr<ReturnCardModel*> weak = m_self;
    m_observation = asks.objectWillChange.sink([weak] {
        if (auto s = weak.lock()) (*s)->objectWillChange.send();
    });
    m_answersObservation = VondAnswers::shared().objectWillChange.sink([weak] {
        if (auto s = weak.lock()) (*s)->objectWillChange.send();
    });
    m_modeObservation = asks.mode.sink([weak](const std::optional<VondMode>& m) {
        if (auto s = weak.lock(); s && m) (*s)->acceptAutomaticResult(*m);
    });
}

ReturnCardModel::~ReturnCardModel() = default;

bool ReturnCardModel::currentAccount() const {
    auto snap = asks.snapshot.peek();
    if (!snap || snap->status == "none") return false;
    if (m_scope) return snap->account_scope && *snap->account_scope == *m_scope;
    if (m_revision) return snap->account_revision && *snap->account_revision == *m_revision;
    return false;
}

void ReturnCardModel::adoptAccount() {
    if (m_revision) return;
    auto snap = asks.snapshot.peek();
    if (!snap || snap->status == "none") return;
    m_revision = snap->account_revision;
    m_scope = snap->account_scope;
}

void ReturnCardModel::waitForAccount(int waits, std::function<void()> then) {
    if (m_revision || waits >= kAccountWaits) return then();
    std::weak_ptr<ReturnCardModel*> weak = m_self;
    m_wait = platform::loop::Task::sleep(kAccountWait, [weak, waits, then = std::move(then)](bool) {
        auto s = weak.lock();
        if (!s) return;
        // An interrupted wait counts as a finished one.
        (*s)->asks.poll();
        (*s)->adoptAccount();
        (*s)->waitForAccount(waits + 1, then);
    });
}

void ReturnCardModel::switchAutomatically(const std::string& reason, const VondMode& from, std::function<void()> done) {
    auto end = [done] {
        if (done) done();
    };
    if (switching.get()) return end();
    if (!from.revision || (from.mode != "wild" && from.mode != "sleep")) return end();
    switching.set(true);
    asks.poll();
    adoptAccount();
    std::weak_ptr<ReturnCardModel*> weak = m_self;
    waitForAccount(0, [weak, reason, from, end] {
        auto s = weak.lock();
        if (!s) return;
        ReturnCardModel& m = **s;
        if (!m.currentAccount()) return m.endSwitch(end);
        std::string returnID = pb::Uuid::makeLower();
        m.m_pendingAutoID = returnID;
        auto snap = m.asks.snapshot.peek();
        pb::Json fields = {{"command", "returnToBuild"},
                           {"reason", reason},
                           {"return_id", returnID},
                           {"revision", *from.revision},
                           {"account_revision", snap && snap->account_revision ? *snap->account_revision : ""}};
        m.automaticRequest.send("build", std::nullopt, std::nullopt, fields, nullptr, [weak, end](bool ok) {
            auto s = weak.lock();
            if (!s) return;
            ReturnCardModel& m = **s;
            // Another account by now: its result is not looked at.
            if (!m.currentAccount()) return m.endSwitch(end);
            if (ok) {
                if (auto data = m.automaticRequest.data)
                    if (auto mode = VondMode::decode(*data); mode && mode->autoReturn) {
                        m.acceptAutomaticResult(*mode);
                        m.asks.mode.set(*mode);
                    }
            } else if (!m.automaticMode.get()) {
                m.error.set(m.automaticRequest.error.get());
            }
            m.endSwitch(end);
        });
    });
}

void ReturnCardModel::endSwitch(const std::function<void()>& end) {
    switching.set(false);
    end();
}

void ReturnCardModel::acceptAutomaticResult(const VondMode& m) {
    if (!currentAccount() || !m_pendingAutoID || m.mode != "build" || !m.autoReturn ||
        m.autoReturn->id != *m_pendingAutoID)
        return;
    // One acceptance per return: the same record comes back on every poll of the board and through the
    // request's own result, and each load would clear the sitrep already shown.
    if (m_acceptedID == m.autoReturn->id) return;
    m_acceptedID = m.autoReturn->id;
    automaticMode.set(m);
    error.set(std::nullopt);
    std::string identity = posterIdentity.get();
    std::optional<std::string> since = m.since;
    platform::loop::Queue::main().async([identity, since] { VondSitreps::shared().loadCurrent(identity, since); });
}

void ReturnCardModel::close() {
    loading.set(false);
    visible.set(false);
    onClose();
}

std::vector<VondAskSession> ReturnCardModel::sessions(const VondAsk& task) {
    std::vector<VondAskSession> out;
    std::vector<std::string> seen;
    for (auto& w : task.who) {
        if (w.child || !w.session.verified.value_or(false)) continue;
        std::string key = VondAskHost::mirrorKey(w.session.mirror_key);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        out.push_back(w.session);
    }
    return out;
}

}  // namespace mv
