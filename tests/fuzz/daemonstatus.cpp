// The sync service's status file: strict at the top, each nested record on its own, the older helpers one by
// one; no member of the wrong kind reads as a default.
#include "main/Sync/DaemonStatus.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto status = mv::DaemonStatus::fromBytes(text);
    auto json = platform::base::parse(text);
    FUZZ_CHECK(!status || json);
    if (json) {
        auto again = mv::DaemonStatus::decode(*json);
        FUZZ_CHECK(again.has_value() == status.has_value());
        if (status) {
            FUZZ_CHECK(*again == *status);
            fuzz::wrongKindIsNoDefault(*json, [](const Json& j) { return mv::DaemonStatus::decode(j); });
        }
        const Json* helpers = json->is_object() ? platform::base::member(*json, "oldHelpers") : nullptr;
        auto list = mv::OldHelper::parse(helpers);
        for (const auto& h : list) {
            FUZZ_CHECK(h.pid >= 2);
            FUZZ_CHECK(h.host == "cursor" || h.host == "claude-code" || h.host == "codex");
        }
        if (helpers && helpers->is_array())
            for (const Json& item : *helpers) {
                fuzz::wrongKindIsNoDefault(item, [](const Json& j) {
                    const Json alone = Json::array({j});
                    auto one = mv::OldHelper::parse(&alone);
                    return one.empty() ? std::nullopt : std::optional<mv::OldHelper>(one[0]);
                });
            }
    }
    return 0;
}
