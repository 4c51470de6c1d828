// The capped file readers: a regular file is read whole when it is within the cap and never past it; what is no
// regular file is refused at once.
#include "platform/base/Files.hpp"
#include "tests/fuzz/Fuzz.hpp"

using namespace platform::base;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Split in = fuzz::split(fuzz::bytes(data, size));
    const uint8_t choice = in.choice;
    const std::string_view body = in.rest;
    // The cap falls below, at or above the file's size.
    int64_t cap = static_cast<int64_t>(body.size()) + (choice % 5) - 2;
    if (cap < 0) cap = 0;
    const std::string path = fuzz::writeScratch("file", body);
    const bool fits = static_cast<int64_t>(body.size()) <= cap;

    auto check = [&](const std::optional<std::string>& got) {
        FUZZ_CHECK(got.has_value() == fits);
        if (got) FUZZ_CHECK(*got == body);
    };
    check(readFile(path, cap));
    check(readRegular(path, cap));
    check(readRegularNoFollow(path, cap));
    FileRead stamped = readStamped(path, cap, false);
    FUZZ_CHECK(stamped.ok() == fits);
    FUZZ_CHECK(stamped.ok() || stamped.status == FileRead::Status::tooLarge);
    if (stamped.ok()) FUZZ_CHECK(stamped.bytes == body);

    size_t offset = choice % (body.size() + 1);
    std::optional<std::string> range = readRange(path, static_cast<int64_t>(offset), static_cast<size_t>(cap));
    FUZZ_CHECK(range.has_value());
    FUZZ_CHECK(*range == body.substr(offset, static_cast<size_t>(cap)));

    // A folder at the path is no file.
    FUZZ_CHECK(!readRegular(fuzz::scratch(), cap).has_value());
    return 0;
}
