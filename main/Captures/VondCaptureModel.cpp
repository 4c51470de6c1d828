#include "main/Captures/VondCaptureModel.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondBoardCapture.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Error.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

std::string VondCaptureModel::Draft::newOperation() { return pb::Uuid::make(); }
std::string VondCaptureModel::Draft::currentZone() { return pb::TimeZone::current().identifier(); }
std::string VondCaptureModel::Draft::defaultLaterText() {
    return UILanguage::pick("等你决定继续", "When you decide to continue");
}

Json VondCaptureModel::Draft::encode() const {
    Json j = {{"text", text},         {"kind", kind},           {"askID", askID},
              {"operation", operation}, {"updateOperation", updateOperation}, {"timezone", timezone},
              {"laterText", laterText}};
    if (subtaskID) j["subtaskID"] = *subtaskID;
    j["started"] = started;
    if (scope) j["scope"] = *scope;
    if (attemptedAt) j["attemptedAt"] = pb::toReference2001(*attemptedAt);
    if (ideaID) j["ideaID"] = *ideaID;
    if (outcome) j["outcome"] = *outcome;
    return j;
}

std::optional<VondCaptureModel::Draft> VondCaptureModel::Draft::decode(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    Draft d;
    auto need = [&](const char* key, std::string& out) {
        auto s = pb::str(v, key);
        if (!s) return false;
        out = *s;
        return true;
    };
    if (!need("text", d.text) || !need("kind", d.kind) || !need("askID", d.askID) || !need("operation", d.operation) ||
        !need("updateOperation", d.updateOperation) || !need("timezone", d.timezone) || !need("laterText", d.laterText))
        return std::nullopt;
    auto started = pb::boolean(v, "started");
    if (!started) return std::nullopt;
    d.started = *started;
    // An optional of the wrong type counts as absent, as a missing one does.
    d.subtaskID = pb::str(v, "subtaskID");
    d.scope = pb::str(v, "scope");
    if (auto at = pb::number(v, "attemptedAt")) d.attemptedAt = pb::fromReference2001(*at);
    d.ideaID = pb::str(v, "ideaID");
    d.outcome = pb::str(v, "outcome");
    return d;
}

std::string VondCaptureModel::draftPath() { return KernelPaths::runDir() + "/vond-capture.json"; }
std::string VondCaptureModel::recoveryPath() { return KernelPaths::runDir() + "/vond-capture-recovery.json"; }

namespace {

// Drafts hold what the person typed: owner-only, in a folder only the owner can list.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirMode = 0700;

// The draft file's writes, one at a time on a queue of their own: an edit never waits for the disk, the newest
// draft wins over any not yet written, and a write the save must check waits its turn behind the earlier ones.
class DraftWriter {
public:
    static DraftWriter& shared() {
        static auto* w = new DraftWriter();
        return *w;
    }
    // Queues the bytes for the file; the same bytes as the last ones queued or written are not written again.
    void post(std::string path, std::string bytes) {
        std::lock_guard lock(m_mutex);
        // Compared with the newest bytes on their way: queued, being written (its result not known yet), or written.
        const auto& newest = m_pending ? *m_pending : m_writing ? m_inFlight : m_last;
        if (newest.first == path && newest.second == bytes) return;
        m_pending = {std::move(path), std::move(bytes)};
        if (m_scheduled) return;
        m_scheduled = true;
        m_queue.async([this] { drain(); });
    }
    // Writes now, after whatever was queued before; what was queued and not yet written is replaced.
    bool writeNow(const std::string& path, const std::string& bytes, pb::Error* error) {
        std::unique_lock lock(m_mutex);
        m_pending.reset();
        m_idle.wait(lock, [this] { return !m_writing; });
        m_writing = true;
        m_inFlight = {path, bytes};
        lock.unlock();
        bool ok = write(path, bytes, error);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
        return ok;
    }
    // Waits until nothing is queued or being written.
    void flush() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_scheduled && !m_writing; });
    }
    std::function<void(const std::string&)> beforeWrite;

private:
    DraftWriter() : m_queue(platform::loop::Queue::serial("vond.capture.draft")) {}
    void drain() {
        std::unique_lock lock(m_mutex);
        while (m_pending) {
            m_idle.wait(lock, [this] { return !m_writing; });
            if (!m_pending) break;
            auto [path, bytes] = *m_pending;
            m_inFlight = std::move(*m_pending);
            m_pending.reset();
            m_writing = true;
            lock.unlock();
            write(path, bytes, nullptr);   // outside a save a failed write is silent
            lock.lock();
            m_writing = false;
            m_idle.notify_all();
        }
        m_scheduled = false;
        m_idle.notify_all();
    }
    bool write(const std::string& path, const std::string& bytes, pb::Error* error) {
        if (beforeWrite) beforeWrite(bytes);
        pb::makeDirs(pb::dirName(path), kDirMode);
        bool ok = pb::writeAtomic(path, bytes, kFileMode, error);
        std::lock_guard lock(m_mutex);
        m_last = ok ? std::pair{path, bytes} : std::pair<std::string, std::string>{};
        return ok;
    }
    platform::loop::Queue m_queue;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::optional<std::pair<std::string, std::string>> m_pending;
    bool m_scheduled = false, m_writing = false;
    std::pair<std::string, std::string> m_inFlight, m_last;
};

bool writeDraftFile(const VondCaptureModel::Draft& d, pb::Error* error) {
    return DraftWriter::shared().writeNow(VondCaptureModel::draftPath(), pb::dump(d.encode()), error);
}

std::string describe(const pb::Error& e) {
    return e.description.empty() ? std::string("The file couldn't be saved.") : e.description;
}

}  // namespace

VondCaptureModel::VondCaptureModel(bool persisting, VondAsksModel* asksModel, VondBoardCapture* followUp)
    : persisting(persisting), asks(asksModel ? *asksModel : VondAsksModel::shared()),
      follow(followUp ? *followUp : VondBoardCapture::shared()) {
    if (persisting) {
        if (auto text = pb::readRegular(draftPath(), 1 << 20))
            if (auto j = pb::parse(*text))
                if (auto d = Draft::decode(*j)) draft.set(*d);
        loadParked();
    }
    m_loading = false;
    // The current value is heard at once: that one is the value set at creation and is not written.
    auto first = std::make_shared<bool>(true);
    m_persistOnEdit = draft.sink([this, first](const Draft&) {
        if (*first) {
            *first = false;
            return;
        }
        persist();
    });
}

void VondCaptureModel::loadParked() {
    const std::string path = recoveryPath();
    constexpr int64_t kMaxFile = 64 << 20;
    auto info = pb::lstat(path);
    if (!info.exists) return;
    auto text = pb::readRegular(path, kMaxFile);
    auto j = text ? pb::parse(*text) : std::nullopt;
    const std::string aside = path + ".bad";
    if (!j || !j->is_array()) {
        // Set aside, never overwritten by the next park: the attempts in it stay where they can be found.
        pb::Log::line("capture", info.size > kMaxFile ? "the recovery file is over 64 MB; moved aside"
                                                      : "the recovery file is no JSON list; moved aside");
        pb::moveAside(path, aside);
        return;
    }
    std::vector<Draft> list;
    size_t skipped = 0;
    for (const auto& e : *j) {
        if (auto d = Draft::decode(e)) list.push_back(std::move(*d));
        else ++skipped;
    }
    if (skipped) {
        // The whole file is kept aside before the readable attempts are written back without the rest.
        pb::Log::line("capture", "skipped " + std::to_string(skipped) + " unreadable set-aside attempt(s); the file is kept aside");
        if (pb::moveAside(path, aside)) writeParked(list);
    }
    parked.set(std::move(list));
}

VondCaptureModel::~VondCaptureModel() {
    // No write of this draft outlives its model (nor lands in another support folder).
    if (persisting) flushDraftWrites();
}

void VondCaptureModel::persist() {
    if (!persisting || m_loading) return;
    DraftWriter::shared().post(draftPath(), pb::dump(draft.peek().encode()));
}

void VondCaptureModel::flushDraftWrites() { DraftWriter::shared().flush(); }

void VondCaptureModel::setBeforeDraftWriteForTesting(std::function<void(const std::string&)> hook) {
    flushDraftWrites();
    DraftWriter::shared().beforeWrite = std::move(hook);
}

bool VondCaptureModel::writeParked(const std::vector<Draft>& list) {
    if (!persisting) return true;
    Json arr = Json::array();
    for (const auto& d : list) arr.push_back(d.encode());
    pb::Error e;
    // No folder is made here: the recovery file goes only where the run folder already is.
    if (!pb::writeAtomic(recoveryPath(), pb::dump(arr), kFileMode, &e)) {
        error.set(describe(e));
        return false;
    }
    return true;
}

void VondCaptureModel::save(std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    if (saving.get()) return done(false);
    Draft d = draft.get();
    if (pb::Text::trim(d.text).empty()) return done(false);
    if (d.outcome == "rejected") {
        error.set(UILanguage::pick("这次保存没有成功，请修改后再保存。", "This save was rejected. Edit it before saving again."));
        return done(false);
    }
    if (pb::Text::utf16Length(d.text) > kMaxUnits) {
        error.set(UILanguage::pick("最多输入 2000 个字。", "Enter at most 2,000 characters."));
        return done(false);
    }
    auto identity = VondBoardCapture::identity(asks);
    const auto& snap = asks.snapshot.get();
    if (!identity || (snap && snap->status == "none")) {
        error.set(UILanguage::pick("请先在设置中连接手机，快记会留在这里。",
                                   "Connect your phone in Settings first. Your capture stays here."));
        return done(false);
    }
    if (d.started && (!d.scope || *d.scope != *identity)) {
        error.set(UILanguage::pick("账号已切换，原快记保留在这里。", "The account changed. Your original draft is kept here."));
        return done(false);
    }
    double now = platform::loop::Clock::current().now();
    if (d.attemptedAt && now - *d.attemptedAt >= kCheckAfter) {
        error.set(UILanguage::pick("这条快记的结果需要先到白板核对。", "Check the result of this capture on the board first."));
        return done(false);
    }
    saving.set(true);
    error.set(std::nullopt);
    const bool retry = d.started;
    if (!d.started) {
        d.scope = identity;
        d.attemptedAt = now;
        d.started = true;
    }
    d.outcome = "unknown";
    draft.set(d);
    const std::string op = d.operation;
    m_inFlight = op;
    if (persisting) {
        pb::Error e;
        if (!writeDraftFile(d, &e)) return finish(op, retry, describe(e), false, std::move(done));
    }
    if (d.kind == "idea" ? d.ideaID.has_value() : d.subtaskID.has_value()) return afterCreate(op, retry, std::move(done));

    Json params = Json::object();
    std::string method;
    if (d.kind == "idea") {
        method = "createIdea";
        params["operation_id"] = d.operation;
        params["text"] = d.text;
        params["met_at"] = {{"surface", "mac"}};
        if (!d.askID.empty()) params["ask_id"] = d.askID;
    } else {
        method = "createSubtask";
        params["operation_id"] = d.operation;
        params["title"] = d.text;
        params["owner"] = {{"kind", "human"}};
        if (!d.askID.empty()) params["ask_id"] = d.askID;
        if (d.kind == "today") {
            params["when"] = "today";
            params["tz"] = d.timezone;
        }
    }
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    VondContent::callCancellable(method, params, kRequestTimeLimit, [this, op, retry, method, shared](VondContent::Result r) {
        if (!r.ok()) {
            if (r.failure) return finish(op, retry, r.failure->message, r.failure->definitelyRejected, *shared);
            return finish(op, retry, r.serializationError.value_or("The data couldn't be written."), false, *shared);
        }
        const char* key = method == "createIdea" ? "idea" : "subtask";
        const char* idKey = method == "createIdea" ? "entry_id" : "subtask_id";
        const Json* item = pb::object(*r.data, key);
        auto id = item ? pb::str(*item, idKey) : std::nullopt;
        if (!id)
            return finish(op, retry, UILanguage::pick("保存结果待确认，请重试。", "Save is unconfirmed. Try again."), false, *shared);
        Draft cur = draft.get();
        if (cur.operation != op) return finish(op, retry, std::nullopt, false, *shared);
        if (method == "createIdea") {
            cur.ideaID = *id;
            draft.set(cur);
            pb::JsonDocument doc;
            if (doc.parse(pb::dump(*item)))
                if (auto idea = VondAskIdea::decode(doc.root())) follow.accept(*idea);
        } else {
            cur.subtaskID = *id;
            draft.set(cur);
        }
        afterCreate(op, retry, *shared);
    });
}

void VondCaptureModel::afterCreate(const std::string& op, bool retry, std::function<void(bool)> done) {
    const Draft& d = draft.peek();
    if (d.operation != op) return finish(op, retry, std::nullopt, false, std::move(done));
    if (d.kind != "someday" || !d.subtaskID) return confirm(op, std::move(done));
    Json params = {{"subtask_id", *d.subtaskID},
                   {"when", nullptr},
                   {"later", {{"kind", "condition"}, {"text", d.laterText}}},
                   {"operation_id", d.updateOperation}};
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    VondContent::callCancellable("updateSubtask", params, kRequestTimeLimit, [this, op, retry, shared](VondContent::Result r) {
        if (r.failure) return finish(op, retry, r.failure->message, r.failure->definitelyRejected, *shared);
        if (!r.ok()) return finish(op, retry, r.serializationError.value_or("The data couldn't be written."), false, *shared);
        confirm(op, *shared);
    });
}

void VondCaptureModel::confirm(const std::string& op, std::function<void(bool)> done) {
    Draft d = draft.get();
    if (d.operation != op) return finish(op, false, std::nullopt, false, std::move(done));
    d.outcome = "confirmed";
    draft.set(d);
    std::optional<std::string> id = d.ideaID ? d.ideaID : d.subtaskID;
    auto land = [this, op, done = std::move(done)] {
        m_inFlight.reset();
        if (draft.peek().operation == op) draft.set(Draft{});
        saving.set(false);
        done(true);
    };
    if (!id) return land();
    follow.saved(*id, d.kind == "idea" ? "idea" : "step", d.askID, std::move(land));
}

// A failure (or, with no text, a result that no longer belongs to the current draft, which changes nothing).
void VondCaptureModel::finish(const std::string& op, bool retry, std::optional<std::string> failure, bool definite,
                              std::function<void(bool)> done) {
    m_inFlight.reset();
    Draft d = draft.get();
    if (failure && d.operation == op) {
        // Once the service created the item the attempt is never "rejected": only its follow-up failed.
        bool created = d.subtaskID || d.ideaID;
        d.outcome = !retry && definite && !created ? "rejected" : "unknown";
        draft.set(d);
        error.set(*failure);
    }
    saving.set(false);
    done(false);
}

bool VondCaptureModel::setAside(bool editAsNew) {
    if (saving.get()) return false;
    const Draft cur = draft.get();
    auto list = parked.get();
    std::erase_if(list, [&](const Draft& p) { return p.operation == cur.operation; });
    if (cur.started) list.push_back(cur);
    if (!writeParked(list)) return false;
    Draft next;
    if (editAsNew) {
        next.text = cur.text;
        next.kind = cur.kind;
        next.askID = cur.askID;
    }
    parked.set(std::move(list));
    draft.set(next);
    error.set(std::nullopt);
    return true;
}

void VondCaptureModel::resume(const std::string& operation) {
    if (saving.get()) return;
    const auto& now = parked.get();
    auto it = std::find_if(now.begin(), now.end(), [&](const Draft& p) { return p.operation == operation; });
    if (it == now.end()) return;
    Draft found = *it;
    auto list = now;
    std::erase_if(list, [&](const Draft& p) { return p.operation == operation; });
    const Draft cur = draft.get();
    if (!cur.text.empty()) {
        std::erase_if(list, [&](const Draft& p) { return p.operation == cur.operation; });
        list.push_back(cur);
    }
    if (!writeParked(list)) return;
    parked.set(std::move(list));
    draft.set(found);
    error.set(std::nullopt);
}

bool VondCaptureModel::recordDirect(const Draft& attempt) {
    auto list = parked.get();
    std::erase_if(list, [&](const Draft& p) { return p.operation == attempt.operation; });
    list.push_back(attempt);
    if (!writeParked(list)) return false;
    parked.set(std::move(list));
    return true;
}

std::optional<VondCaptureModel::Draft> VondCaptureModel::directAttempt(const std::string& text, const std::string& scope) {
    for (const auto& p : parked.get())
        if (p.text == text && p.started && p.outcome == "unknown" && p.scope == scope && p.kind == "inbox" &&
            p.askID.empty() && !p.subtaskID)
            return p;
    Draft attempt;
    attempt.text = text;
    attempt.started = true;
    attempt.scope = scope;
    attempt.attemptedAt = platform::loop::Clock::current().now();
    attempt.outcome = "unknown";
    if (!recordDirect(attempt)) return std::nullopt;
    return attempt;
}

void VondCaptureModel::forgetDirect(const std::string& operation) {
    auto list = parked.get();
    auto before = list.size();
    std::erase_if(list, [&](const Draft& p) { return p.operation == operation; });
    if (list.size() == before || !writeParked(list)) return;
    parked.set(std::move(list));
}

void VondCaptureModel::checkSaved(std::function<void()> done) {
    if (!done) done = [] {};
    auto identity = VondBoardCapture::identity(asks);
    const Draft copy = draft.get();
    if (copy.scope && (!identity || *identity != *copy.scope)) {
        error.set(UILanguage::pick("请切回保存这条快记时的账号再核对。",
                                   "Switch back to the account used for this capture before checking."));
        return done();
    }
    std::optional<std::string> id;
    std::string kind;
    if (copy.ideaID) {
        id = copy.ideaID;
        kind = "idea";
    } else if (copy.subtaskID) {
        id = copy.subtaskID;
        kind = "step";
    }
    if (!id) {
        asks.loadStandalone(std::move(done));
        return;
    }
    follow.saved(*id, kind, copy.askID, [this, copy, id, done] {
        const Draft& cur = draft.peek();
        // The draft moved on, or a save of this very attempt is still out: its result decides, not the board.
        if (cur.operation != copy.operation || m_inFlight == copy.operation) return done();
        if (auto e = follow.captureError.get()) {
            error.set(*e);
            return done();
        }
        bool arrived = copy.outcome == "confirmed" || copy.ideaID.has_value();
        if (!arrived) {
            const auto& list = asks.standalone.get();
            bool listed = std::any_of(list.begin(), list.end(), [&](const VondAskSubtask& s) { return s.subtask_id == *id; });
            // A "someday" step on the board is there, but not yet moved to no date: only its confirmed update counts.
            arrived = listed && copy.kind != "someday";
        }
        if (!arrived) return done();
        draft.set(Draft{});
        error.set(std::nullopt);
        done();
    });
}

}  // namespace mv
