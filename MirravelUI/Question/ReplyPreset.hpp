#pragma once
// The preset instruction that asks an agent to send its result to the person's phone.
#include <string>
#include <string_view>

namespace mv {

struct ReplyPreset {
    static const std::string zh;
    static const std::string en;
    // Chinese when the code, lower-cased, begins with "zh".
    static const std::string& text(std::string_view languageCode);
    // For the first of the system's preferred languages ("en" when it lists none).
    static const std::string& current();
};

}  // namespace mv
