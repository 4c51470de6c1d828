// desktopd's request lines and the window pictures clients draw: every request is answered with ok and a result,
// or with an error (never neither), whatever it holds; a connection's end takes what it made with it; a packed
// picture unpacks to exactly its size or not at all, and packing then unpacking gives the pixels back.
#include "platform/desktop/PackedPixels.hpp"
#include "platform/desktop/World.hpp"
#include "platform/base/Files.hpp"
#include "tests/fuzz/Fuzz.hpp"

#ifndef MV_SOURCE_DIR
#error "MV_SOURCE_DIR names the source tree"
#endif

using namespace platform::desktop;
using platform::base::Json;

namespace {

World& world() {
    static World* w = [] {
        auto text = platform::base::readFile(std::string(MV_SOURCE_DIR) + "/tools/desktopd/default-world.json");
        auto json = text ? platform::base::parse(*text) : std::nullopt;
        auto loaded = json ? World::load(*json) : std::nullopt;
        if (!loaded) std::abort();
        auto* made = new World(std::move(*loaded));
        made->setClock([] { return 1.0e9; });
        return made;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, text] = fuzz::split(fuzz::bytes(data, size));
    if (choice % 4 == 0) {
        // A picture as packed bytes, for a size the input names.
        const size_t want = (static_cast<size_t>(choice) >> 2) * 64;
        if (auto out = unlz4Pixels(text, want)) FUZZ_CHECK(out->size() == want);
        if (auto out = inflatePixels(text, want)) FUZZ_CHECK(out->size() == want);
        if (auto packed = lz4Pixels(text)) {
            auto back = unlz4Pixels(*packed, text.size());
            FUZZ_CHECK(back && *back == text);
        }
        if (auto packed = deflatePixels(text)) {
            auto back = inflatePixels(*packed, text.size());
            FUZZ_CHECK(back && *back == text);
        }
        return 0;
    }
    static uint64_t connection = 100;
    Caller caller{int32_t(40000 + choice), "fuzz-client", ++connection};
    World& w = world();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        auto request = platform::base::parse(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (request) {
            // A process of the desktop's own is no business of a fuzz run.
            const bool spawns = request->is_object() && platform::base::str(*request, "op") == std::string("test.spawn");
            if (!spawns) {
                Json reply = w.handle(*request, caller);
                FUZZ_CHECK(reply.is_object());
                auto ok = platform::base::boolean(reply, "ok");
                FUZZ_CHECK(ok.has_value());
                FUZZ_CHECK(platform::base::has(reply, *ok ? "result" : "error"));
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    w.disconnected(caller);
    return 0;
}
