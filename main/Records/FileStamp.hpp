#pragma once
// One version of a file: its size and its modification time to the nanosecond. A file rewritten with the
// same size within the same nanosecond reads as unchanged.
#include <cstdint>
#include <optional>
#include <string>

namespace mv {

struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;   // nanoseconds since 1970
    double mtime() const { return static_cast<double>(mtimeNs) / 1e9; }
    bool operator==(const FileStamp&) const = default;

    // The stamp of the file at path, following a link at its end; none when its status cannot be read.
    static std::optional<FileStamp> of(const std::string& path);
};

}  // namespace mv
