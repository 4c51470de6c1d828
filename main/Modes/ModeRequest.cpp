#include "main/Modes/ModeRequest.hpp"

#include "main/Modes/VondMode.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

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

}  // namespace

void ModeRequest::send(const std::string& mode, std::function<void(bool)> done) {
    send(mode, std::nullopt, std::nullopt, pb::Json::object(), nullptr, std::move(done));
}

void ModeRequest::send(const std::string& mode, std::optional<double> wakeAt, std::optional<int> startInMinutes,
                       const pb::Json& fields, std::function<void()> onQueued, std::function<void(bool)> done) {
    if (sending.get()) return done(false);
    sending.set(true);
    error.set(std::nullopt);
    data.reset();
    std::string id = pb::Uuid::make();
    if (!VondMode::request(mode, id, wakeAt, startInMinutes, &fields)) {
        error.set(UILanguage::pick("没能把模式交给 Vond，请重试。", "Could not send the mode to Vond. Try again."));
        sending.set(false);
        return done(false);
    }
    if (onQueued) onQueued();
    look(std::move(id), 0, std::move(done));
}

void ModeRequest::look(std::string id, int tries, std::function<void(bool)> done) {
    auto bytes = pb::readRegular(pb::joinPath(KernelPaths::runDir(), "mode-result.json"), 1 << 20);
    auto parsed = bytes ? pb::parse(*bytes) : std::nullopt;
    if (parsed && parsed->is_object() && pb::str(*parsed, "id") == id) {
        sending.set(false);
        if (pb::str(*parsed, "status") == "ok") {
            if (const pb::Json* d = pb::object(*parsed, "data")) data = std::make_shared<const pb::Json>(*d);
            return done(true);
        }
        const pb::Json* e = pb::object(*parsed, "error");
        error.set(modeFailure(e ? pb::str(*e, "code") : std::nullopt));
        return done(false);
    }
    std::weak_ptr<bool> alive = m_alive;
    m_wait = platform::loop::Task::sleep(0.2, [this, alive, id, tries, done = std::move(done)](bool finished) mutable {
        if (alive.expired()) return;
        if (!finished) {
            sending.set(false);
            return done(false);
        }
        if (tries + 1 >= 100) {
            error.set(UILanguage::pick("还没收到模式切换结果，请稍后重试。", "No mode-switch result yet. Try again shortly."));
            sending.set(false);
            return done(false);
        }
        look(id, tries + 1, std::move(done));
    });
}

}  // namespace mv
