#pragma once
// Turns a child's output into JSON objects, one a line, delivered on the main thread in arrival order.
// Everything else on the pipe (broken JSON, arrays, numbers, empty lines, invalid UTF-8) is dropped.
// Lines are parsed on the reading thread. The pipe is always drained; while the lines not yet taken by the main
// thread hold kMaxWaiting bytes, further ones are dropped (one log line a run), so a busy main thread and a
// flooding child never grow memory without bound.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Process.hpp"

namespace mv {

class JSONLines : public std::enable_shared_from_this<JSONLines> {
public:
    using Deliver = std::function<void(const platform::base::Json& object)>;

    // A line longer than this is dropped whole, with one log line, instead of growing the buffer.
    static constexpr size_t kMaxLine = size_t{16} << 20;
    static constexpr size_t kMaxWaiting = size_t{8} << 20;

    // Reads the child's standard output from now on, on a background thread of its own; create it before
    // starting the child. The reader keeps itself alive until the output ends, whether or not the owner
    // keeps the reader or the child's handle.
    static std::shared_ptr<JSONLines> attach(platform::loop::Process& child, Deliver deliver, size_t maxLine = kMaxLine);
    // A reader fed by hand (chunks through read()).
    static std::shared_ptr<JSONLines> make(Deliver deliver, size_t maxLine = kMaxLine);

    // One chunk as it arrived, on the reading thread; an empty chunk is the end of the stream. After the end
    // nothing more is read: the last line, if it had no closing line feed, is delivered then.
    void read(std::string_view chunk);
    bool ended() const { return m_ended; }
    size_t pendingBytes() const { return m_lines.pending().size(); }   // the reading thread's view
    size_t waitingBytes() const { return m_waiting->load(); }          // parsed, not yet delivered

    explicit JSONLines(Deliver deliver, size_t maxLine = kMaxLine);

private:
    void cut(std::string_view line);
    void noteDropped();
    void noteFull();

    Deliver m_deliver;
    // Shared with the deliveries queued on the main thread, which may outlive the reader.
    std::shared_ptr<std::atomic<size_t>> m_waiting = std::make_shared<std::atomic<size_t>>(0);
    size_t m_full = 0;  // lines dropped for want of room, not yet logged
    platform::loop::LineSplitter m_lines;
    size_t m_dropped = 0;
    std::atomic<bool> m_ended{false};
};

}  // namespace mv
