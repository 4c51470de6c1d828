// Sitreps as the service replies with them: a decoded sitrep is whole (no member of the wrong kind read as a
// default), and decoding is the same with or without asking why.
#include "main/Return/VondSitrep.hpp"
#include "main/Return/VondSitreps.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = platform::base::parse(fuzz::bytes(data, size));
    if (!json) return 0;
    // A page is read only from an object whose items are all sitreps and whose next page, if named, is a text.
    if (auto page = mv::VondSitreps::readPage(*json)) {
        FUZZ_CHECK(json->is_object());
        const Json* next = platform::base::member(*json, "next_before");
        FUZZ_CHECK(next ? next->is_string() && page->next == next->get<std::string>() : !page->next);
        const Json* items = platform::base::member(*json, "items");
        FUZZ_CHECK(items ? items->is_array() && items->size() == page->items.size() : page->items.empty());
    }
    // A reply's page holds its items under "items"; each is read like a lone sitrep.
    std::vector<Json> records{*json};
    if (json->is_object())
        if (const Json* items = platform::base::array(*json, "items"))
            for (const Json& item : *items) records.push_back(item);
    for (const Json& record : records) {
        std::string why;
        auto sitrep = mv::VondSitrep::decode(record, why);
        auto plain = mv::VondSitrep::decode(record);
        FUZZ_CHECK(sitrep.has_value() == plain.has_value());
        if (!sitrep) {
            FUZZ_CHECK(!why.empty());
            continue;
        }
        FUZZ_CHECK(*sitrep == *plain);
        fuzz::wrongKindIsNoDefault(record, [](const Json& j) { return mv::VondSitrep::decode(j); });
    }
    return 0;
}
