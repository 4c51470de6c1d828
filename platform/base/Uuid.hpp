#pragma once
// Random identifiers from the kernel's generator.
#include <string>
#include <string_view>

namespace platform::base {

struct Uuid {
    // A random version-4 UUID in canonical upper-case form: "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
    static std::string make();
    static std::string makeLower();
    // 36 characters, hyphens at 8/13/18/23, hex digits elsewhere (either case).
    static bool isValid(std::string_view text);
    // n random bytes (getrandom).
    static std::string randomBytes(size_t n);
};

}  // namespace platform::base
