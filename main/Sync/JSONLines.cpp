#include "main/Sync/JSONLines.hpp"

#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {
JSONLines::JSONLines(Deliver deliver, size_t maxLine) : m_deliver(std::move(deliver)), m_max(maxLine) {}

std::shared_ptr<JSONLines> JSONLines::make(Deliver deliver, size_t maxLine) {
    return std::make_shared<JSONLines>(std::move(deliver), maxLine);
}

std::shared_ptr<JSONLines> JSONLines::attach(platform::loop::Process& child, Deliver deliver) {
    auto reader = make(std::move(deliver));
    // The platform drops the handler after the end-of-file chunk, which releases the reader.
    child.onStdout([reader](std::string_view chunk) { reader->read(chunk); });
    return reader;
}

void JSONLines::read(std::string_view chunk) {
    if (m_ended) return;
    if (chunk.empty()) {
        m_ended = true;
        if (!m_skipping && !m_buffer.empty()) cut(m_buffer);
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_skipping = false;
        return;
    }
    while (!chunk.empty()) {
        size_t lf = chunk.find('\n');
        std::string_view head = chunk.substr(0, lf);
        if (m_skipping) {
            if (lf != std::string_view::npos) m_skipping = false;
        } else if (m_buffer.size() + head.size() > m_max) {
            platform::base::Log::line("JSONLines", "dropped an output line longer than " +
                                                       std::to_string(m_max) + " bytes");
            m_buffer.clear();
            m_buffer.shrink_to_fit();
            m_skipping = lf == std::string_view::npos;
        } else if (lf == std::string_view::npos) {
            m_buffer.append(head);
        } else if (m_buffer.empty()) {
            cut(head);
        } else {
            m_buffer.append(head);
            cut(m_buffer);
            m_buffer.clear();
        }
        if (lf == std::string_view::npos) break;
        chunk.remove_prefix(lf + 1);
    }
}

void JSONLines::cut(std::string_view line) {
    if (!platform::base::Text::isValidUtf8(line)) return;
    platform::loop::Queue::main().async([deliver = m_deliver, text = std::string(line)] {
        auto value = platform::base::parse(text);
        if (value && value->is_object()) deliver(*value);
    });
}

}  // namespace mv
