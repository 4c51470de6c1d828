#include "main/Pairing/PhoneLink.hpp"

#include "platform/base/Json.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

std::optional<double> millisTime(const pb::Json& v, std::string_view key) {
    if (auto n = pb::number(v, key)) return *n / 1000.0;
    return std::nullopt;
}

std::optional<PhoneLink::Join> readJoin(const pb::Json* v) {
    if (!v || !v->is_object()) return std::nullopt;
    auto id = pb::str(*v, "id");
    auto at = millisTime(*v, "at");
    if (!id || !at) return std::nullopt;
    return PhoneLink::Join{*id, pb::str(*v, "status").value_or("failed"), pb::str(*v, "reason"), *at,
                           millisTime(*v, "seenAt")};
}

}  // namespace

std::vector<PhoneLink> PhoneLink::parse(const pb::Json* value) {
    std::vector<PhoneLink> out;
    if (!value || !value->is_array()) return out;
    for (const auto& item : *value)
        if (!item.is_object()) return out;
    for (const auto& item : *value) {
        auto id = pb::str(item, "id");
        if (!id) continue;
        PhoneLink link;
        link.id = *id;
        if (auto name = pb::str(item, "name"); name && !name->empty()) link.name = *name;
        link.pairedAt = millisTime(item, "pairedAt");
        link.join = readJoin(pb::member(item, "join"));
        out.push_back(std::move(link));
    }
    return out;
}

PhoneLink::Stage PhoneLink::stage() const {
    if (!join) return Stage::waitingForPhone;
    if (join->status == "failed") return Stage::failed;
    if (join->status == "confirming") return Stage::confirming;
    if (join->status == "ready" || join->status == "joined") return Stage::ready;
    return Stage::joining;
}

}  // namespace mv
