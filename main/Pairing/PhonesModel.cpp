#include "main/Pairing/PhonesModel.hpp"

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace pb = platform::base;

PhonesModel::PhonesModel() : m_self(std::make_shared<PhonesModel*>(this)) {}

PhonesModel::~PhonesModel() { m_self.reset(); }

void PhonesModel::refresh() {
    loadedAt = platform::loop::Clock::current().now();
    std::weak_ptr<PhonesModel*> weak = m_self;
    BridgeCLI::run({"devices"}, kTimeLimit, [weak](BridgeCLI::Result r) {
        auto self = weak.lock();
        if (!self) return;
        ++(*self)->replies;
        const pb::Json* list = r.json && r.json->is_object() ? pb::array(*r.json, "relayDevices") : nullptr;
        if (!list) return;
        std::map<std::string, double> seen;
        size_t looked = 0;
        for (const auto& item : *list) {
            if (++looked > kMaxDevices) break;
            if (!item.is_object()) continue;
            auto id = pb::str(item, "id");
            auto at = pb::str(item, "last_seen_at");
            if (!id || !at) continue;
            if (auto when = ISO::parse(*at)) seen[*id] = *when;
        }
        (*self)->lastSeen.set(std::move(seen));
    });
}

void PhonesModel::remove(const std::string& id) {
    removing.set(id);
    error.set(std::nullopt);
    // An id is one argument of the command; one that reads as an option is never passed.
    if (id.empty() || id.front() == '-') {
        removing.set(std::nullopt);
        error.set(UILanguage::pick("这台手机的编号不对，没法移除。", "This phone's id is malformed, so it can't be removed."));
        refresh();
        return;
    }
    std::weak_ptr<PhonesModel*> weak = m_self;
    BridgeCLI::run({"unpair", id}, kTimeLimit, [weak](BridgeCLI::Result r) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->removing.set(std::nullopt);
        if (r.timedOut)
            (*self)->error.set(UILanguage::pick("同步服务一分钟内没有回答，不确定手机是否已移除。列表更新后会显示实际情况。",
                                                "The sync service didn't answer within a minute, so it isn't known whether "
                                                "the phone was removed. The list shows the truth once it updates."));
        else if (r.code != 0) (*self)->error.set(Failure::explain(r.error, std::nullopt));
        (*self)->refresh();
    });
}

}  // namespace mv
