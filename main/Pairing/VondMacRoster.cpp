#include "main/Pairing/VondMacRoster.hpp"

#include <algorithm>
#include <memory>

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace pb = platform::base;

VondMacRoster::VondMacRoster() : m_self(std::make_shared<VondMacRoster*>(this)) {}

VondMacRoster::~VondMacRoster() { m_self.reset(); }

VondMacRoster& VondMacRoster::shared() {
    static VondMacRoster* r = new VondMacRoster();
    return *r;
}

std::optional<int> VondMacRoster::currentIndex() const {
    const auto& list = devices.get();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].current) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::string> VondMacRoster::name(int at) const {
    const auto& list = devices.get();
    if (at < 0 || static_cast<size_t>(at) >= list.size()) return std::nullopt;
    std::string trimmed = pb::Text::trim(list[static_cast<size_t>(at)].name);
    if (trimmed.empty()) return UILanguage::pick("未命名 Mac", "Unnamed Mac");
    return trimmed;
}

void VondMacRoster::update(const std::optional<AccountState>& account) {
    std::vector<AccountState::Device> macs;
    if (account && account->state == "joined" && account->devices)
        for (const auto& d : *account->devices)
            if (d.kind == "vond") macs.push_back(d);
    if (macs == devices.peek()) return;
    devices.set(std::move(macs));
    order.set(std::nullopt);
    ++readID;
    attemptedAt = -1e300;
    refresh();
}

void VondMacRoster::refresh() {
    ++refreshes;
    const double now = platform::loop::Clock::current().now();
    if (devices.peek().empty() || now - attemptedAt < kReadInterval) return;
    attemptedAt = now;
    const uint64_t read = readID;
    // Written by the sync service: a regular file of a sane size, else no id (retried a minute on).
    auto text = pb::readRegular(pb::joinPath(KernelPaths::supportDir(), "identity.json"), kMaxIdentityBytes);
    auto json = text ? pb::parse(*text) : std::nullopt;
    auto id = json && json->is_object() ? pb::str(*json, "id") : std::nullopt;
    if (!id) return;
    std::weak_ptr<VondMacRoster*> weak = m_self;
    BridgeCLI::run({"devices"}, kCallTimeLimit, [weak, read, id = *id](BridgeCLI::Result r) {
        auto self = weak.lock();
        if (!self) return;
        ++(*self)->replies;
        if ((*self)->readID != read) return;
        const pb::Json* list = r.json && r.json->is_object() ? pb::array(*r.json, "relayDevices") : nullptr;
        (*self)->order.set(list ? orderOf(id, *list) : std::nullopt);
    });
}

std::optional<int> VondMacRoster::orderOf(const std::string& id, const pb::Json& relayDevices) {
    if (!relayDevices.is_array()) return std::nullopt;
    struct Mac {
        const pb::Json* item;
        std::optional<double> created;
        size_t position;
    };
    std::vector<Mac> macs;
    for (const auto& item : relayDevices) {
        if (!item.is_object() || pb::str(item, "kind") != std::optional<std::string>("mac")) continue;
        auto created = pb::str(item, "created_at");
        macs.push_back({&item, created ? ISO::parse(*created) : std::nullopt, macs.size()});
    }
    std::sort(macs.begin(), macs.end(), [](const Mac& a, const Mac& b) {
        if (a.created && b.created && *a.created != *b.created) return *a.created < *b.created;
        if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
        return a.position < b.position;
    });
    for (size_t i = 0; i < macs.size(); ++i)
        if (pb::str(*macs[i].item, "id") == std::optional<std::string>(id)) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace mv
