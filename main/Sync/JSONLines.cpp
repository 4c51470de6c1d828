#include "main/Sync/JSONLines.hpp"

#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {
JSONLines::JSONLines(Deliver deliver, size_t maxLine)
    : m_deliver(std::move(deliver)), m_lines([this](std::string_view line) { cut(line); }, maxLine) {}

std::shared_ptr<JSONLines> JSONLines::make(Deliver deliver, size_t maxLine) {
    return std::make_shared<JSONLines>(std::move(deliver), maxLine);
}

std::shared_ptr<JSONLines> JSONLines::attach(platform::loop::Process& child, Deliver deliver, size_t maxLine) {
    auto reader = make(std::move(deliver), maxLine);
    // The reading thread holds the reader until the end of the stream.
    child.onStdoutInBackground([reader](std::string_view chunk) { reader->read(chunk); });
    return reader;
}

void JSONLines::read(std::string_view chunk) {
    if (m_ended) return;
    if (chunk.empty()) {
        std::string rest = m_lines.finish();
        noteDropped();
        if (!rest.empty()) cut(rest);
        noteFull();
        m_ended = true;
        return;
    }
    m_lines.feed(chunk);
    noteDropped();
}

void JSONLines::noteFull() {
    if (m_full == 0) return;
    platform::base::Log::line("JSONLines", "dropped " + std::to_string(m_full) +
                                               " output lines while the main thread had not taken the earlier ones");
    m_full = 0;
}

void JSONLines::noteDropped() {
    for (; m_dropped < m_lines.droppedLines(); ++m_dropped) {
        platform::base::Log::line("JSONLines", "dropped an output line longer than " +
                                                   std::to_string(m_lines.maxLine()) + " bytes");
    }
}

void JSONLines::cut(std::string_view line) {
    if (!platform::base::Text::isValidUtf8(line)) return;
    size_t size = line.size();
    // One line always fits while nothing waits, so the longest allowed line still gets through.
    size_t waiting = m_waiting->load();
    if (waiting > 0 && waiting + size > kMaxWaiting) {
        ++m_full;
        return;
    }
    // Parsed here, so a long line never holds the main thread.
    auto value = platform::base::parse(line);
    if (!value || !value->is_object()) return;
    noteFull();
    *m_waiting += size;
    platform::loop::Queue::main().async([deliver = m_deliver, waiting = m_waiting, size, object = std::move(*value)] {
        *waiting -= size;
        deliver(object);
    });
}

}  // namespace mv
