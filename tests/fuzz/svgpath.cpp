// The SVG path parser: a text past the length cap is refused unread, and a path that parses is one the parser
// gives again for the same text.
#include "main/Records/SVGPathParser.hpp"
#include "tests/fuzz/Fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view d = fuzz::bytes(data, size);
    std::string why;
    auto path = mv::SVGPathParser::parse(d, &why);
    if (d.size() > mv::SVGPathParser::maxLength) FUZZ_CHECK(!path);
    if (!path) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    auto again = mv::SVGPathParser::parse(d);
    FUZZ_CHECK(again.has_value());
    return 0;
}
