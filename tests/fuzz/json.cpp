// The JSON layer: the tree parser and the document views must agree on what is JSON, and what one writes the
// other reads back as the same value.
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "tests/fuzz/Fuzz.hpp"

using namespace platform::base;

namespace {

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Walks every view, as a reader does, and checks each kind's accessors answer for that kind only.
void walk(const JsonView& v, int depth) {
    FUZZ_CHECK(depth <= 513);
    switch (v.kind()) {
        case JsonView::Kind::null: FUZZ_CHECK(!v.boolean() && !v.number() && !v.string()); break;
        case JsonView::Kind::boolean: FUZZ_CHECK(v.boolean() && !v.number() && !v.strictInt()); break;
        case JsonView::Kind::integer: FUZZ_CHECK(v.number() && !v.boolean()); break;
        case JsonView::Kind::real: FUZZ_CHECK(v.number() && !v.boolean() && !v.string()); break;
        case JsonView::Kind::string: FUZZ_CHECK(v.string() && !v.number()); break;
        case JsonView::Kind::array: {
            size_t n = 0;
            for (JsonView e : v.elements()) {
                walk(e, depth + 1);
                ++n;
            }
            FUZZ_CHECK(n == v.size());
            break;
        }
        case JsonView::Kind::object: {
            size_t n = 0;
            for (auto [key, value] : v.members()) {
                FUZZ_CHECK(v.member(key).has_value());
                walk(value, depth + 1);
                ++n;
            }
            FUZZ_CHECK(n == v.size());
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);

    std::optional<Json> tree = parse(text);
    if (tree) {
        // What the writers write reads back as the same value (numbers that JSON cannot hold aside).
        if (allFinite(*tree)) {
            for (const std::string& out : {dump(*tree), dumpSortedCompact(*tree), dumpSortedPretty(*tree),
                                           dumpSortedCompactEscapingSlash(*tree)}) {
                std::optional<Json> again = parse(out);
                FUZZ_CHECK(again.has_value());
                if (validUtf8(text)) FUZZ_CHECK(sortedKeys(*again) == sortedKeys(*tree));
            }
        }
        // The strict helpers never blur kinds.
        if (tree->is_boolean()) FUZZ_CHECK(!strictInt(*tree) && !number(*tree) && boolean(*tree));
        if (tree->is_string()) FUZZ_CHECK(!strictInt(*tree) && !number(*tree) && string(*tree));
        if (auto i = strictInt(*tree)) FUZZ_CHECK(number(*tree) && !boolean(*tree));
    }

    JsonDocument doc;
    bool ok = doc.parse(text);
    FUZZ_CHECK(ok == doc.ok());
    if (ok) {
        walk(doc.root(), 0);
        // The view's own text is JSON that reads back to the same text.
        std::string once = doc.root().text();
        JsonDocument again;
        FUZZ_CHECK(again.parse(once));
        FUZZ_CHECK(again.root().text() == once);
        // What the document reads, the tree reads too, to the same value.
        FUZZ_CHECK(tree.has_value());
        std::optional<Json> fromText = parse(once);
        FUZZ_CHECK(fromText.has_value());
        FUZZ_CHECK(*fromText == doc.root().toJson());
    }
    return 0;
}
