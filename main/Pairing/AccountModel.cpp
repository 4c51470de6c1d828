#include "main/Pairing/AccountModel.hpp"

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace pb = platform::base;

AccountModel::AccountModel() : m_self(std::make_shared<AccountModel*>(this)) {}

AccountModel::~AccountModel() { m_self.reset(); }

std::string AccountModel::failureText(const std::optional<pb::Json>& reply, const std::optional<std::string>& errorLine) {
    const bool zh = UILanguage::isChinese();
    size_t failed = 0;
    bool content = false;
    if (reply && reply->is_object())
        if (const pb::Json* list = pb::array(*reply, "failed"))
            for (const auto& step : *list) {
                if (!step.is_object()) continue;
                ++failed;
                content = content || step.contains("content");
            }
    if (failed == 0) return (zh ? "没能退出账号。" : "Couldn't leave the account. ") + Failure::explain(errorLine, std::nullopt);
    if (content)
        return zh ? "手机都已移除，但账号服务没连上，这台 Mac 还没退出账号。联网后再点一次。"
                  : "Phones were removed, but the account service couldn't be reached, so this Mac is still signed in. "
                    "Try again once online.";
    const std::string n = std::to_string(failed);
    return zh ? "有 " + n + " 台手机没能移除（连不上 Mirravel 服务器）。联网后再点一次。"
              : n + " phone(s) couldn't be removed (Mirravel's server unreachable). Try again once online.";
}

void AccountModel::leave() {
    leaving.set(true);
    error.set(std::nullopt);
    std::weak_ptr<AccountModel*> weak = m_self;
    BridgeCLI::run({"leave-account"}, kTimeLimit, [weak](BridgeCLI::Result r) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->leaving.set(false);
        if (r.timedOut) {
            (*self)->error.set(UILanguage::pick("同步服务一分钟内没有回答，不确定这台 Mac 是否已退出账号。稍后再看一下。",
                                                "The sync service didn't answer within a minute, so it isn't known whether "
                                                "this Mac left the account. Check again in a moment."));
            return;
        }
        if (r.code == 0) return;
        (*self)->error.set(failureText(r.json, r.error));
    });
}

}  // namespace mv
