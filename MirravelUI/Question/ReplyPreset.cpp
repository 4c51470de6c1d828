#include "MirravelUI/Question/ReplyPreset.hpp"

#include <cctype>

#include "platform/base/Locale.hpp"

namespace mv {

const std::string ReplyPreset::zh = "做完后用 Mirravel 的「回你」（reply_to_phone）把结论发到我手机。";
const std::string ReplyPreset::en = "When you're done, send me the result on my phone with Mirravel's reply_to_phone.";

const std::string& ReplyPreset::text(std::string_view code) {
    if (code.size() >= 2 && std::tolower(static_cast<unsigned char>(code[0])) == 'z' &&
        std::tolower(static_cast<unsigned char>(code[1])) == 'h')
        return zh;
    return en;
}

const std::string& ReplyPreset::current() {
    const auto languages = platform::base::Locale::preferredLanguages();
    return text(languages.empty() ? std::string_view("en") : std::string_view(languages.front()));
}

}  // namespace mv
