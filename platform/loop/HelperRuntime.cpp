#include "platform/loop/HelperRuntime.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace platform::loop {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

void readLinesDetached(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd, bool onMain) {
    std::thread([fd, onLine = std::move(onLine), onEnd = std::move(onEnd), onMain] {
        auto deliver = [&](std::string line) {
            if (!onLine) return;
            if (onMain) Queue::main().async([onLine, line = std::move(line)] { onLine(line); });
            else onLine(std::move(line));
        };
        LineSplitter splitter([&](std::string_view l) { deliver(std::string(l)); });
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                splitter.feed(std::string_view(buf, size_t(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        auto rest = splitter.finish();
        if (!rest.empty()) deliver(std::move(rest));   // a last line without its LF still counts
        if (onEnd) {
            if (onMain) Queue::main().async(onEnd);
            else onEnd();
        }
    }).detach();
}

namespace {
class RealSleeper final : public Sleeper {
public:
    void sleepMillis(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
std::atomic<Sleeper*> g_sleeper{nullptr};
}  // namespace

Sleeper& Sleeper::current() {
    static RealSleeper* real = new RealSleeper();
    Sleeper* s = g_sleeper.load();
    return s ? *s : *real;
}

RecordingSleeper::RecordingSleeper() { m_previous = g_sleeper.exchange(this); }
RecordingSleeper::~RecordingSleeper() { g_sleeper.store(m_previous); }

void RecordingSleeper::sleepMillis(int ms) {
    std::lock_guard lock(m_mu);
    m_pauses.push_back(ms);
}

std::vector<int> RecordingSleeper::pauses() const {
    std::lock_guard lock(m_mu);
    return m_pauses;
}

}  // namespace platform::loop
