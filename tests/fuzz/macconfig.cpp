// The shared Mac settings file as the application reads it: a file it cannot use reads as the unusable values,
// a usable one only as values within their ranges, and no member of the wrong kind reads as a default (a file with
// one is unusable).
#include "main/Sync/MacConfigStore.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;
namespace store = mv::MacConfigStore;

namespace {

store::Reading readBytes(std::string_view text) {
    static platform::base::Defaults legacy("fuzz.legacy");
    const std::string path = store::filePath();
    platform::base::makeDirs(platform::base::dirName(path));
    if (!platform::base::writeAtomic(path, text)) std::abort();
    return store::read(legacy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    store::Reading reading = readBytes(text);
    auto json = platform::base::parse(text);
    if (!json || !json->is_object()) FUZZ_CHECK(reading.unusable);
    if (reading.unusable) {
        FUZZ_CHECK(reading.values == store::unusableFileValues());
        return 0;
    }
    const auto& v = reading.values;
    FUZZ_CHECK(v.mirrorDays == 7 || v.mirrorDays == 14 || v.mirrorDays == 30);
    FUZZ_CHECK(v.revision >= 0);
    // A consent of another kind never reads as given.
    if (const Json* use = platform::base::member(*json, "agent_use"); use && !use->is_boolean()) FUZZ_CHECK(false);
    fuzz::wrongKindIsNoDefault(*json, [](const Json& j) {
        store::Reading r = readBytes(platform::base::dump(j));
        return r.unusable ? std::nullopt : std::optional<store::Values>(r.values);
    });
    return 0;
}
