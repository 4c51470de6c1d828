// The board file: a snapshot that decodes encodes to one that decodes to the same snapshot, and no member of the
// wrong kind reads as a default.
#include "main/Board/VondAsksSnapshot.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;
using mv::VondAsksSnapshot;

namespace {

std::optional<VondAsksSnapshot> fromJson(const Json& j) { return VondAsksSnapshot::decode(std::string_view(platform::base::dump(j))); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto snapshot = VondAsksSnapshot::decode(text);
    if (!snapshot) return 0;
    Json encoded = snapshot->encode();
    auto back = fromJson(encoded);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == *snapshot);
    auto json = platform::base::parse(text);
    FUZZ_CHECK(json.has_value());
    // The members the board reads leniently: one the service writes in a shape this build does not know reads as
    // unknown and the board stays.
    fuzz::wrongKindIsNoDefault(*json, fromJson, {"account_revision", "account_scope", "briefing", "quiet", "error",
                                                 "sends", "needs_you", "details"});
    return 0;
}
