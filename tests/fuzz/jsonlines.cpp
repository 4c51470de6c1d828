// The JSON lines reader of a child's output: however the bytes fall into chunks, exactly the lines that are
// whole JSON objects in UTF-8 are delivered, in order, and no line past the cap.
#include "main/Sync/JSONLines.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <vector>

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, text] = fuzz::split(fuzz::bytes(data, size));
    const size_t maxLine = 16 + (choice & 0x3F) * 8;
    std::vector<Json> got;
    auto reader = mv::JSONLines::make([&](const Json& o) { got.push_back(o); }, maxLine);
    // Chunks of a size the input chooses.
    const size_t chunk = 1 + (choice >> 6) * 7;
    for (size_t at = 0; at < text.size(); at += chunk) reader->read(text.substr(at, chunk));
    reader->read({});
    platform::loop::RunLoop::main().drain();

    std::vector<Json> expected;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.size() <= maxLine && platform::base::Text::isValidUtf8(line)) {
            auto v = platform::base::parse(line);
            if (v && v->is_object()) expected.push_back(*v);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    FUZZ_CHECK(got == expected);
    return 0;
}
