#pragma once
// Another program's JSON file looked at on every poll: read only when its stamp moved, a small one parsed at once,
// a large one parsed on a worker with the result applied on the main thread (meanwhile the reading before stands),
// so a status of megabytes never holds the main thread for its parse. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Files.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

class StatusFileReading {
public:
    explicit StatusFileReading(int64_t maxBytes);
    ~StatusFileReading();
    StatusFileReading(const StatusFileReading&) = delete;
    StatusFileReading& operator=(const StatusFileReading&) = delete;

    // The file's object as last parsed: none when it is missing, over the cap, not JSON or not an object.
    std::shared_ptr<const platform::base::Json> look(const std::string& path);
    // Grows by one each time another reading is taken (a decoded record of it may be kept until then).
    uint64_t version() const;
    // A parse still under way on a worker.
    bool parsing() const;
    // The file as the last look found it (exists false when missing): its time tells a live writer from a gone
    // one without another look at the file.
    const platform::base::FileStamp& stamp() const { return m_file.last().stamp; }

    // Up to this size a parse takes a few milliseconds and is done in place.
    static constexpr size_t kParsedInPlace = 256 << 10;

    // The one reading of the sync service's status file (up to 4 MB) for every reader in the process: the keeper
    // and the status model both poll it, and the second to look after a change finds it already read.
    static StatusFileReading& syncStatus();
    static constexpr int64_t kSyncStatusCap = 4 << 20;

private:
    struct Shared;
    platform::base::WatchedFile m_file;
    std::optional<std::string> m_asked;   // the bytes of the last parse asked for; none when the file was unreadable
    std::shared_ptr<Shared> m_shared;
};

}  // namespace mv
