// User defaults files: each record reads as the value it holds or as none (kept as it stood), a value reads back
// from its own file form, and a file that is no object is never read as an empty domain to write over.
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "tests/fuzz/Fuzz.hpp"

using namespace platform::base;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    std::optional<Json> json = parse(text);
    if (json && json->is_object()) {
        for (auto it = json->begin(); it != json->end(); ++it) {
            auto v = decodeDefaultsValue(it.value());
            if (!v) continue;
            auto back = decodeDefaultsValue(encodeDefaultsValue(*v));
            FUZZ_CHECK(back.has_value());
            FUZZ_CHECK(*back == *v);
            fuzz::wrongKindIsNoDefault(it.value(), [](const Json& j) { return decodeDefaultsValue(j); });
        }
    }
    // The same bytes as a domain's file.
    std::string path;
    {
        Defaults probe("fuzz.domain");
        path = probe.filePath();
    }
    // An unreadable file is moved aside: the folder starts empty each time.
    removeTree(dirName(path));
    makeDirs(dirName(path));
    if (!writeAtomic(path, text)) std::abort();
    Defaults d("fuzz.domain");
    const bool readable = json && json->is_object();
    for (const std::string& key : d.keys()) {
        FUZZ_CHECK(readable);
        auto value = d.value(key);
        FUZZ_CHECK(value.has_value());
        const Json* record = member(*json, key);
        FUZZ_CHECK(record != nullptr);
        FUZZ_CHECK(decodeDefaultsValue(*record).has_value());
        FUZZ_CHECK(d.type(key) == value->type);
    }
    FUZZ_CHECK(d.foundUnreadable() == !readable);
    return 0;
}
