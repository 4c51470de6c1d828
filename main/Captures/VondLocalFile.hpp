#pragma once
// One file made on this Mac as the sync service lists it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct VondLocalFile {
    struct Origin {
        std::optional<std::string> state, key, ask_id;
        bool operator==(const Origin&) const = default;
    };
    std::string id;
    int64_t version = 0;
    std::string title;   // its extension, when it has one, gives the file's type
    std::string kind;    // "image" marks an image
    std::optional<std::string> at;
    std::optional<Origin> origin;
    bool operator==(const VondLocalFile&) const = default;

    // A list whose every entry has its required keys with the right types; else the reason it could not be read.
    struct Decoded {
        std::optional<std::vector<VondLocalFile>> files;
        std::string error;
    };
    static Decoded decodeList(const platform::base::Json& v);
};

}  // namespace mv
