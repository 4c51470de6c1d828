// The glance file the widget reads: a decoded glance encodes to text that decodes to the same glance, and the
// file reader refuses a file past its cap.
#include "main/Records/VondGlance.hpp"
#include "tests/fuzz/Fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto glance = mv::VondGlance::decode(text);
    if (glance) {
        std::string again = glance->encode();
        auto back = mv::VondGlance::decode(again);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == *glance);
        FUZZ_CHECK(back->encode() == again);
    }
    // The same bytes as a file: read as they decode.
    std::string path = fuzz::writeScratch("glance.json", text);
    auto read = mv::VondGlance::readFrom(path);
    FUZZ_CHECK(read.has_value() == glance.has_value());
    if (read) FUZZ_CHECK(*read == *glance);
    return 0;
}
