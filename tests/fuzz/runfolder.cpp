// A run folder as the operation kernel writes it: status.json projected and trace.jsonl folded line by line,
// over a state that reads the same whatever order of reads brought it.
#include "main/Records/RunState.hpp"
#include "main/Records/VondBackground.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    // The first line is the status file, the rest the trace.
    size_t cut = text.find('\n');
    std::string_view status = text.substr(0, cut);
    std::string_view trace = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    mv::RunState state("run", "/nonexistent/trace.jsonl");
    if (auto j = platform::base::parse(status); j && j->is_object()) state.project(*j);
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        auto line = platform::base::parse(trace.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (line && line->is_object()) state.apply(*line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // What the run shows is made from it whatever it holds.
    (void)state.operation(1.9e9);
    (void)state.isLive(1.9e9);
    FUZZ_CHECK(state.step >= 0);
    return 0;
}
