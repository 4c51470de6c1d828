// The setup script's plan as the sheet lists it before anything is written: every change and conflict is either
// listed or counted as unlisted (which refuses the plan), and a listed one says only what its entry says: no
// member of the wrong kind is shown as an empty or default value.
#include "main/Records/HostToolsModel.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;
using mv::HostToolsModel;

namespace {

// One entry alone in a plan, as the sheet would list it; none when the sheet could not list it.
template <class In>
auto listedAlone(const char* key, const Json& entry, In&& in) {
    Json plan = Json::object({{key, Json::array({entry})}});
    auto listed = in(plan);
    using T = typename decltype(listed)::value_type;
    if (HostToolsModel::unlistedIn(plan) > 0 || listed.size() != 1) return std::optional<T>();
    return std::optional<T>(listed[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto plan = platform::base::parse(fuzz::bytes(data, size));
    if (!plan || !plan->is_object()) return 0;
    size_t entries = 0;
    for (const char* key : {"changes", "conflicts"})
        if (const Json* list = platform::base::member(*plan, key)) entries += list->is_array() ? list->size() : 1;
    auto changes = HostToolsModel::changesIn(*plan);
    auto conflicts = HostToolsModel::conflictsIn(*plan);
    const size_t unlisted = HostToolsModel::unlistedIn(*plan);
    FUZZ_CHECK(changes.size() + conflicts.size() + unlisted == entries);
    if (const Json* list = platform::base::array(*plan, "changes"))
        for (const Json& entry : *list)
            fuzz::wrongKindIsNoDefault(entry, [](const Json& e) { return listedAlone("changes", e, HostToolsModel::changesIn); });
    if (const Json* list = platform::base::array(*plan, "conflicts"))
        for (const Json& entry : *list)
            fuzz::wrongKindIsNoDefault(entry, [](const Json& e) { return listedAlone("conflicts", e, HostToolsModel::conflictsIn); });
    (void)HostToolsModel::checksIn(*plan);
    return 0;
}
