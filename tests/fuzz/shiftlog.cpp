// The shift log as stored: what decodes encodes to a form that decodes to the same records.
#include "main/Records/ShiftLog.hpp"
#include "tests/fuzz/Fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto records = mv::ShiftLog::decode(fuzz::bytes(data, size));
    if (!records) return 0;
    std::string again = mv::ShiftLog::encode(*records);
    auto back = mv::ShiftLog::decode(again);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == *records);
    FUZZ_CHECK(mv::ShiftLog::encode(*back) == again);
    return 0;
}
