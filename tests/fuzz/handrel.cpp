// handrel's command line and the desktop's replies as handrel reads them: the numbers of a command line read
// only as what they say (no sign or digits lost, nothing past the range), the text routines keep to their
// contracts on any bytes, and a value on the wire reads back from its own wire form as the same value.
#include "handrel/TextRoutines.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <charconv>
#include <cmath>

using namespace mv;
using platform::desktop::AXValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    if (auto v = parseInt32(text)) {
        FUZZ_CHECK(parseInt32(std::to_string(*v)) == v);
        FUZZ_CHECK(parseInt64(text) == int64_t(*v));
    }
    if (auto v = parseInt64(text)) FUZZ_CHECK(parseInt64(std::to_string(*v)) == v);
    if (auto v = parseUInt32(text)) FUZZ_CHECK(parseUInt32(std::to_string(*v)) == v);
    if (isDecimalInteger(text)) {
        // A plain run of digits within range reads as exactly that number.
        int64_t expect = 0;
        auto [end, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), expect);
        if (ec == std::errc() && end == text.data() + text.size()) FUZZ_CHECK(parseInt64(text) == expect);
    }
    if (auto d = parseDouble(text)) FUZZ_CHECK(!std::isnan(*d) || text.find_first_of("nN") != std::string_view::npos);
    FUZZ_CHECK(utf16Length(text) >= 0);
    (void)utf16Suffix(text, static_cast<int64_t>(size % 7));
    (void)prefixCharacters(text, size % 11);
    for (const std::string& piece : splitOnSpaces(text)) FUZZ_CHECK(!piece.empty() && piece.find(' ') == std::string::npos);
    FUZZ_CHECK(trimmedWhitespace(trimmedWhitespace(text)) == trimmedWhitespace(text));
    (void)normalizedLabel(text);
    (void)roleName(text);

    // The desktop's reply values.
    if (auto wire = platform::base::parse(text)) {
        AXValue value = AXValue::fromWire(*wire, 501);
        AXValue again = AXValue::fromWire(value.toWire(), 501);
        FUZZ_CHECK(again.toWire() == value.toWire());
    }
    return 0;
}
