#include "main/Captures/VondLocalFile.hpp"

#include "platform/base/Json.hpp"

namespace mv {

namespace pb = platform::base;

VondLocalFile::Decoded VondLocalFile::decodeList(const pb::Json& v) {
    Decoded out;
    if (!v.is_array()) {
        out.error = "The data couldn't be read because it isn't in the correct format.";
        return out;
    }
    std::vector<VondLocalFile> list;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& e = v[i];
        auto missing = [&](const char* key) {
            out.error = "The data couldn't be read because it is missing or has the wrong type: \"" + std::string(key) +
                        "\" of item " + std::to_string(i) + ".";
            return out;
        };
        if (!e.is_object()) return missing("item");
        VondLocalFile f;
        auto id = pb::str(e, "id"), title = pb::str(e, "title"), kind = pb::str(e, "kind");
        auto version = pb::strictInt(e, "version");
        if (!id) return missing("id");
        if (!version) return missing("version");
        if (!title) return missing("title");
        if (!kind) return missing("kind");
        f.id = *id;
        f.version = *version;
        f.title = *title;
        f.kind = *kind;
        f.at = pb::str(e, "at");
        if (const pb::Json* o = pb::object(e, "origin"))
            f.origin = Origin{pb::str(*o, "state"), pb::str(*o, "key"), pb::str(*o, "ask_id")};
        list.push_back(std::move(f));
    }
    out.files = std::move(list);
    return out;
}

}  // namespace mv
