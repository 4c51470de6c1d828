#include "main/Sync/StatusFileReading.hpp"

#include "platform/base/Json.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
namespace loop = platform::loop;

// What a worker's result finds on the main thread: it is applied only while it is the newest parse asked for.
struct StatusFileReading::Shared {
    std::shared_ptr<const pb::Json> parsed;
    uint64_t asked = 0;     // parses asked for
    uint64_t applied = 0;   // the last one whose result stands
    uint64_t version = 0;
};

namespace {

std::shared_ptr<const pb::Json> statusObjectOf(std::string_view bytes) {
    auto j = pb::parse(bytes);
    if (!j || !j->is_object()) return nullptr;
    return std::make_shared<const pb::Json>(std::move(*j));
}

}  // namespace

StatusFileReading::StatusFileReading(int64_t maxBytes) : m_file(maxBytes), m_shared(std::make_shared<Shared>()) {}

StatusFileReading::~StatusFileReading() = default;

std::shared_ptr<const pb::Json> StatusFileReading::look(const std::string& path) {
    Shared& s = *m_shared;
    if (m_file.changed(path)) {
        const bool ok = m_file.last().ok();
        // A file just written is read again at the next look; the same bytes are not parsed again.
        if (ok && m_asked && *m_asked == m_file.last().bytes) return s.parsed;
        if (!ok && !m_asked && s.asked > 0) return s.parsed;
        const uint64_t ask = ++s.asked;
        m_asked = ok ? std::optional<std::string>(m_file.take()) : std::nullopt;
        if (!ok || m_asked->size() <= kParsedInPlace) {
            s.parsed = ok ? statusObjectOf(*m_asked) : nullptr;
            s.applied = ask;
            ++s.version;
        } else {
            std::string bytes = *m_asked;
            std::weak_ptr<Shared> weak = m_shared;
            loop::Queue::global(loop::Qos::utility).async([weak, ask, bytes = std::move(bytes)] {
                auto parsed = statusObjectOf(bytes);
                loop::Queue::main().async([weak, ask, parsed = std::move(parsed)] {
                    auto shared = weak.lock();
                    if (!shared || ask != shared->asked) return;   // a newer file came meanwhile
                    shared->parsed = parsed;
                    shared->applied = ask;
                    ++shared->version;
                });
            });
        }
    }
    return s.parsed;
}

StatusFileReading& StatusFileReading::syncStatus() {
    static auto* reading = new StatusFileReading(kSyncStatusCap);   // lives for the process
    return *reading;
}

uint64_t StatusFileReading::version() const { return m_shared->version; }

bool StatusFileReading::parsing() const { return m_shared->applied != m_shared->asked; }

}  // namespace mv
