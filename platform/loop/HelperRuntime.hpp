#pragma once
// What a small helper program needs: unbuffered output, a stdin line reader on a thread of its own, and
// an injectable sleeper for its fixed pauses (tests record them instead of waiting).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::loop {

// write(2) until everything is out (EINTR retried). False on any other error (EPIPE included).
bool writeAll(int fd, std::string_view bytes);

// Starts a detached thread reading fd (normally 0) and cutting it at LF (the raw line, CR kept). onLine
// and onEnd run on that thread unless `onMain` is set, then they go through the main queue.
void readLinesDetached(int fd, std::function<void(std::string line)> onLine, std::function<void()> onEnd,
                       bool onMain = false);

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMillis(int ms) = 0;
    static Sleeper& current();           // the real one unless a RecordingSleeper is alive
};

class RecordingSleeper final : public Sleeper {
public:
    RecordingSleeper();
    ~RecordingSleeper() override;
    void sleepMillis(int ms) override;
    std::vector<int> pauses() const;

private:
    mutable std::mutex m_mu;
    std::vector<int> m_pauses;
    Sleeper* m_previous = nullptr;
};

}  // namespace platform::loop
