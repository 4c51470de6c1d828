#include "main/Records/FileStamp.hpp"

#include "platform/base/Files.hpp"

namespace mv {

std::optional<FileStamp> FileStamp::of(const std::string& path) {
    auto info = platform::base::stat(path);
    if (!info.exists) return std::nullopt;
    return FileStamp{info.size < 0 ? 0 : static_cast<uint64_t>(info.size), info.mtimeNs};
}

}  // namespace mv
