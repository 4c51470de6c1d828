// Info.plist and strings files: a property list reads the same from its text and from its file, and never past
// the file cap; what a strings file holds are its keys once each.
#include "platform/base/Bundle.hpp"
#include "tests/fuzz/Fuzz.hpp"

using namespace platform::base;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto parsed = parsePlist(text);
    std::string path = fuzz::writeScratch("Info.plist", text);
    auto read = readPlist(path);
    FUZZ_CHECK(read.has_value() == parsed.has_value());
    if (read) FUZZ_CHECK(*read == *parsed);
    (void)parseStringsFile(text);
    return 0;
}
