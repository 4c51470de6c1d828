// The widget's entry from the glance file in its group container: one entry, showing exactly the glance the
// file decodes to, and none for a file past the cap.
#include "glimpet/VondProvider.hpp"
#include "platform/base/Files.hpp"
#include "tests/fuzz/Fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, text] = fuzz::split(fuzz::bytes(data, size));
    auto where = mv::VondGlance::url();
    FUZZ_CHECK(where.has_value());
    platform::base::makeDirs(platform::base::dirName(*where));
    // Now and then the file stands past the cap, its start a glance that decodes.
    std::string bytes(text);
    const bool large = choice == 0xFF;
    const size_t cap = static_cast<size_t>(mv::VondGlance::maxFileBytes);
    if (large && bytes.size() <= cap) bytes.append(cap + 1 - bytes.size(), ' ');
    if (!platform::base::writeAtomic(*where, bytes)) std::abort();
    mv::VondProvider provider;
    platform::ui::TimelineProviderContext context;
    auto timeline = provider.timeline(context);
    FUZZ_CHECK(timeline.entries.size() == 1);
    const auto& entry = timeline.entries[0];
    if (large) {
        FUZZ_CHECK(!entry.glance.has_value());
    } else {
        auto decoded = mv::VondGlance::decode(text);
        FUZZ_CHECK(entry.glance == decoded);
    }
    return 0;
}
