#include "main/Sync/AccountState.hpp"

#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Locale.hpp"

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
        // One unusable element is left out; the others stay.
        std::vector<Device> devices;
        for (const auto& item : *list) {
            if (!item.is_object()) continue;
            auto kind = pb::str(item, "kind");
            if (!kind) continue;
            devices.push_back({*kind, pb::str(item, "name").value_or(""), pb::boolean(item, "current").value_or(false)});
        }
        a.devices = std::move(devices);
    }
    return a;
}

std::optional<double> AccountState::purgeDeadline() const {
    if (!purgeAfter) return std::nullopt;
    return ISO::parse(*purgeAfter);
}

std::string AccountState::deadline(double when) {
    return pb::Locale::formatSkeleton(when, "MMMdjmm", UILanguage::locale(), pb::TimeZone::current());
}

}  // namespace mv
