#pragma once
// A saved passage of a task. The passage itself stays enciphered: carried, never read or shown here.
#include <optional>
#include <string>

#include "main/Board/VondAskArea.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskBookmark {
    std::string entry_id;
    std::optional<std::string> ask_id;
    std::optional<std::string> text;             // the person's note
    std::optional<std::string> excerpt_cipher;   // opaque
    std::optional<VondAskMet> met_at;
    std::optional<std::string> at;

    bool operator==(const VondAskBookmark&) const = default;
    static std::optional<VondAskBookmark> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
