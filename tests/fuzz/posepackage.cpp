// Pose packages: the descriptor the service sends, the address it names and the manifest inside the unpacked
// package. A descriptor is whole or none; an address passes only as an https address of an allowed host under
// /buddy/; a loaded package plays only names its file list holds, inside its folder.
#include "main/Companion/ZuliPackage.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <cmath>

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    if (auto address = mv::ZuliVault::packURL(std::string(text), mv::ZuliVault::allowedHosts())) {
        FUZZ_CHECK(address->rfind("https://", 0) == 0);
        FUZZ_CHECK(address->find("..") == std::string::npos);
        FUZZ_CHECK(address->find_first_of("?#@\\") == std::string::npos);
    }
    auto json = platform::base::parse(text);
    if (json) fuzz::wrongKindIsNoDefault(*json, [](const Json& j) { return mv::ZuliVault::Descriptor::decode(j); });

    const std::string root = fuzz::scratch() + "/package";
    platform::base::makeDirs(root);
    if (!platform::base::writeAtomic(root + "/manifest.json", text)) std::abort();
    auto package = mv::ZuliPackage::load(root, false);
    if (!package) return 0;
    FUZZ_CHECK(json && json->is_object());
    FUZZ_CHECK(package->hubs.size() >= 3);
    const Json* files = platform::base::object(*json, "files");
    for (const auto& [name, clip] : package->clips) {
        FUZZ_CHECK(!clip.movs.empty());
        FUZZ_CHECK(std::isfinite(clip.seconds));
        for (const auto& [mode, mov] : clip.movs) {
            FUZZ_CHECK(mv::zuliSafeName(mov));
            FUZZ_CHECK(files && platform::base::has(*files, mov));
            auto url = package->url(name, mode);
            FUZZ_CHECK(url.has_value());
            FUZZ_CHECK(url->rfind(root + "/", 0) == 0);
        }
    }
    for (const auto& [hub, name] : package->hubs) FUZZ_CHECK(package->clips.count(name));
    return 0;
}
