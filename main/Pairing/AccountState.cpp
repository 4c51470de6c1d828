#include "main/Pairing/AccountState.hpp"

#include "main/Sync/VondUI.hpp"
#include "platform/base/Date.hpp"

#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"

namespace mv {
namespace pb = platform::base;

std::optional<AccountState> AccountState::decode(const pb::Json& value) {
    if (!value.is_object()) return std::nullopt;
    pb::JsonRecord r(value);
    AccountState a;
    a.state = r.requiredString("state");
    a.purgeAfter = r.optionalString("purgeAfter");
    if (const pb::Json* list = r.optionalArray("devices")) {
        std::vector<Device> devices;
        for (const auto& item : *list) {
            if (!item.is_object()) return std::nullopt;
            pb::JsonRecord d(item);
            Device device{d.requiredString("kind"), d.requiredString("name"), d.requiredBool("current")};
            if (!d.ok()) return std::nullopt;
            devices.push_back(std::move(device));
        }
        a.devices = std::move(devices);
    }
    if (!r.ok()) return std::nullopt;
    return a;
}

std::optional<AccountState> AccountState::readLenient(const pb::Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    auto state = pb::str(*value, "state");
    if (!state) return std::nullopt;
    AccountState a;
    a.state = *state;
    a.purgeAfter = pb::str(*value, "purgeAfter");
    if (const pb::Json* list = pb::array(*value, "devices")) {
        bool allObjects = true;
        for (const auto& item : *list) allObjects = allObjects && item.is_object();
        if (allObjects) {
            std::vector<Device> devices;
            for (const auto& item : *list) {
                auto kind = pb::str(item, "kind");
                if (!kind) continue;
                devices.push_back({*kind, pb::str(item, "name").value_or(""), pb::boolean(item, "current").value_or(false)});
            }
            a.devices = std::move(devices);
        }
    }
    return a;
}

std::string AccountState::deadline(double when) { return VondUI::dayAndTime(platform::base::isoUTC(when)); }

}  // namespace mv
