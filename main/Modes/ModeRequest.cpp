#include "main/Modes/ModeRequest.hpp"

#include <algorithm>

#include "main/Sync/VondMode.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

ModeRequest* ModeRequest::s_writer = nullptr;
std::deque<ModeRequest*> ModeRequest::s_waiting;

namespace {

std::string modeFailure(const std::optional<std::string>& code) {
    if (code == "not_joined" || code == "unauthenticated" || code == "bad_token")
        return UILanguage::pick("这台 Mac 还没加入账号，请先在设置里添加手机。",
                                "This Mac isn't connected to your account. Add your phone in Settings first.");
    if (code == "content_unreachable" || code == "daemon_unreachable" || code == "daemon_stopping")
        return UILanguage::pick("暂时联系不上服务，请查看最新模式后重试。",
                                "The service is unavailable. Check the latest mode before retrying.");
    if (code == "invalid_input")
        return UILanguage::pick("模式或起床时间不适用，请重新选择。", "That mode or wake-up time isn't valid. Choose again.");
    if (code == "stale")
        return UILanguage::pick("模式已经变了，请看最新状态后重试。", "The mode has changed. Check the latest state and try again.");
    return UILanguage::pick("没能切换模式，请重试。", "Could not switch modes. Try again.");
}

std::string upperUuid() {
    std::string id = pb::Uuid::make();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

// A mode result is a few hundred bytes; anything past this is no result of ours.
constexpr int64_t kResultCap = 64 * 1024;

}  // namespace

ModeRequest::~ModeRequest() {
    m_wait.cancel();
    s_waiting.erase(std::remove(s_waiting.begin(), s_waiting.end(), this), s_waiting.end());
    if (s_writer == this) {
        s_writer = nullptr;
        next();
    }
}

void ModeRequest::send(const std::string& mode, std::optional<double> wakeAt, std::optional<int> startInMinutes,
                       pb::Json fields, std::function<void()> onQueued, Done done) {
    if (sending.get()) {
        if (done) done(false);
        return;
    }
    if (!fields.is_object()) fields = pb::Json::object();
    last = Last{mode, wakeAt, startInMinutes, std::move(fields)};
    sending.set(true);
    error.set(std::nullopt);
    data.reset();
    m_done = std::move(done);
    m_onQueued = std::move(onQueued);
    if (s_writer && s_writer != this) {
        m_phase = Phase::waitingTurn;
        s_waiting.push_back(this);
        return;
    }
    begin();
}

void ModeRequest::begin() {
    s_writer = this;
    m_phase = Phase::writing;
    m_id = upperUuid();
    if (!VondMode::request(last->mode, m_id, last->wakeAt, last->startInMinutes, &last->fields)) {
        finish(false, UILanguage::pick("没能把模式交给 Vond，请重试。", "Could not send the mode to Vond. Try again."));
        return;
    }
    m_phase = Phase::polling;
    m_tries = 0;
    m_result = std::make_unique<pb::WatchedFile>(kResultCap);
    if (auto queued = std::move(m_onQueued)) queued();
    if (m_phase == Phase::polling) look();
}

void ModeRequest::look() {
    const std::string path = KernelPaths::runDir() + "/mode-result.json";
    if (m_result->changed(path) && m_result->last().ok()) {
        auto parsed = pb::parse(m_result->last().bytes);
        if (parsed && parsed->is_object() && pb::str(*parsed, "id") == m_id) {
            if (pb::str(*parsed, "status") == "ok") {
                // Data of another kind is a garbled answer, never a switch that brought nothing.
                const pb::Json* d = pb::member(*parsed, "data");
                if (d && !d->is_object()) {
                    data.reset();
                    finish(false, modeFailure(std::nullopt));
                    return;
                }
                data = d ? std::optional<pb::Json>(*d) : std::nullopt;
                finish(true, std::nullopt);
                return;
            }
            const pb::Json* e = pb::object(*parsed, "error");
            finish(false, modeFailure(e ? pb::str(*e, "code") : std::nullopt));
            return;
        }
    }
    m_wait = platform::loop::Task::sleep(kPause, [this](bool finished) {
        if (!finished) return;   // cancel() or the end of this asker already settled it
        if (++m_tries >= kLooks) {
            finish(false, UILanguage::pick("还没收到模式切换结果，请稍后重试。", "No mode-switch result yet. Try again shortly."));
            return;
        }
        look();
    });
}

void ModeRequest::cancel() {
    if (m_phase == Phase::idle) return;
    finish(false, std::nullopt);
}

void ModeRequest::finish(bool ok, std::optional<std::string> failure) {
    m_wait.cancel();
    m_result.reset();
    m_onQueued = nullptr;
    const bool wasWriter = s_writer == this;
    s_waiting.erase(std::remove(s_waiting.begin(), s_waiting.end(), this), s_waiting.end());
    m_phase = Phase::idle;
    if (failure) error.set(std::move(failure));
    sending.set(false);
    auto done = std::move(m_done);
    m_done = nullptr;
    if (wasWriter) {
        s_writer = nullptr;
        next();
    }
    if (done) done(ok);
}

void ModeRequest::next() {
    if (s_writer || s_waiting.empty()) return;
    ModeRequest* r = s_waiting.front();
    s_waiting.pop_front();
    r->begin();
}

bool ModeRequest::supersedeWith(const std::string& mode) {
    std::vector<ModeRequest*> replaced(s_waiting.begin(), s_waiting.end());
    if (s_writer) replaced.insert(replaced.begin(), s_writer);
    s_waiting.clear();
    s_writer = nullptr;
    for (auto* r : replaced)
        r->finish(false, UILanguage::pick("这次切换被菜单里的 Build 取代了。", "Build from the menu took the place of this switch."));
    return VondMode::request(mode, upperUuid());
}

}  // namespace mv
