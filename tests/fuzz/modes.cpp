// Mode records: the service's mode and the person's mode, the ledger's stored snapshot and the return marks.
// What has an encoding reads back from it as the same record; no member of the wrong kind reads as a default.
#include "main/Modes/ModeLedger.hpp"
#include "main/Modes/ReturnPresence.hpp"
#include "main/Sync/VondMode.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;

namespace {

template <class T>
void roundTrip(const Json& j) {
    auto record = T::decode(j);
    if (!record) return;
    auto back = T::decode(record->encode());
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == *record);
    fuzz::wrongKindIsNoDefault(j, [](const Json& v) { return T::decode(v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = platform::base::parse(fuzz::bytes(data, size));
    if (!json) return 0;
    fuzz::wrongKindIsNoDefault(*json, [](const Json& v) { return mv::VondMode::decode(v); });
    fuzz::wrongKindIsNoDefault(*json, [](const Json& v) { return mv::UserMode::decode(v); });
    roundTrip<mv::ReturnPresence>(*json);
    roundTrip<mv::BuildReturnPresence>(*json);
    if (auto snapshot = mv::ModeLedger::decode(*json)) {
        auto back = mv::ModeLedger::decode(mv::ModeLedger::encode(*snapshot));
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == *snapshot);
        fuzz::wrongKindIsNoDefault(*json, [](const Json& v) { return mv::ModeLedger::decode(v); });
    }
    return 0;
}
