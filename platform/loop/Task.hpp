#pragma once
// Cancellable main-thread work. Cancelling drops the continuation; a sleep reports it. Destroying the
// handle cancels unless it was detached.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/loop/Queue.hpp"

namespace platform::loop {

class CancelToken {
public:
    bool isCancelled() const { return m_cancelled.load(); }
    void cancel();
    void onCancel(std::function<void()> fn);   // main thread; runs at once when already cancelled

private:
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_onCancel;
};

class Task {
public:
    Task() = default;
    Task(Task&& o) noexcept = default;
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    // fn runs on main after `seconds` on the clock, in every mode, unless cancelled first.
    static Task after(double seconds, std::function<void()> fn);
    // Next turn of the main queue.
    static Task soon(std::function<void()> fn) { return after(0, std::move(fn)); }
    // done(true) after `seconds`; done(false) as soon as it is cancelled (the caller decides what that means).
    static Task sleep(double seconds, std::function<void(bool finished)> done);
    // Work on `q`, then the result on main unless cancelled. The work itself can read the token.
    template <class R>
    static Task run(const Queue& q, std::function<R(const CancelToken&)> work, std::function<void(R)> then);
    static Task run(const Queue& q, std::function<void(const CancelToken&)> work, std::function<void()> then);

    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    void detach();                              // let it run to the end on its own
    std::shared_ptr<CancelToken> token() const { return m_token; }
    explicit operator bool() const { return m_token != nullptr; }

private:
    struct Shared {
        std::shared_ptr<CancelToken> token;
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<CancelToken> m_token;
    std::shared_ptr<Shared> m_shared;
    uint64_t m_scheduled = 0;
    bool m_detached = false;
};

template <class R>
Task Task::run(const Queue& q, std::function<R(const CancelToken&)> work, std::function<void(R)> then) {
    Task t;
    t.m_token = std::make_shared<CancelToken>();
    t.m_shared = std::make_shared<Shared>();
    t.m_shared->token = t.m_token;
    auto shared = t.m_shared;
    q.async([shared, work = std::move(work), then = std::move(then)]() mutable {
        R r = work(*shared->token);
        Queue::main().async([shared, r = std::move(r), then = std::move(then)]() mutable {
            shared->finished = true;
            if (!shared->token->isCancelled() && then) then(std::move(r));
        });
    });
    return t;
}

}  // namespace platform::loop
