#include "platform/loop/Queue.hpp"

#include <chrono>
#include <thread>

#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

namespace {

thread_local const Executor* t_current = nullptr;

struct CurrentScope {
    const Executor* saved;
    explicit CurrentScope(const Executor* e) : saved(t_current) { t_current = e; }
    ~CurrentScope() { t_current = saved; }
};

class MainExecutor final : public Executor {
public:
    void submit(std::function<void()> job) override { RunLoop::main().post(std::move(job)); }
    bool isMain() const override { return true; }
    bool isCurrent() const override { return RunLoop::main().isMainThread(); }
};

// A pool that grows when every worker is busy (a job may block for a child's whole life) and shrinks
// when workers sit idle.
class PoolExecutor final : public Executor {
public:
    void submit(std::function<void()> job) override {
        std::unique_lock lock(m_mu);
        m_jobs.push_back(std::move(job));
        // Every waiting job needs its own idle worker; woken workers count as idle until they take one.
        if (m_jobs.size() <= size_t(m_idle)) {
            m_cv.notify_one();
            return;
        }
        ++m_threads;
        lock.unlock();
        std::thread([this] { work(); }).detach();
    }
    bool isCurrent() const override { return t_current == this; }

private:
    void work() {
        CurrentScope scope(this);
        std::unique_lock lock(m_mu);
        for (;;) {
            if (m_jobs.empty()) {
                ++m_idle;
                bool got = m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m_jobs.empty(); });
                --m_idle;
                if (!got) {
                    --m_threads;
                    return;
                }
            }
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mu;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    int m_idle = 0;
    int m_threads = 0;
};

// One job at a time, in order; a thread exists only while there is work.
class SerialExecutor final : public Executor, public std::enable_shared_from_this<SerialExecutor> {
public:
    void submit(std::function<void()> job) override {
        std::lock_guard lock(m_mu);
        m_jobs.push_back(std::move(job));
        if (m_running) return;
        m_running = true;
        std::thread([self = shared_from_this()] { self->work(); }).detach();
    }
    bool isSerial() const override { return true; }
    bool isCurrent() const override { return t_current == this; }

private:
    void work() {
        CurrentScope scope(this);
        std::unique_lock lock(m_mu);
        while (!m_jobs.empty()) {
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
        m_running = false;
    }

    std::mutex m_mu;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
};

}  // namespace

Queue& Queue::main() {
    static Queue* q = new Queue(std::make_shared<MainExecutor>(), "main", Qos::userInteractive);
    return *q;
}

Queue& Queue::global(Qos qos) {
    // One pool serves every quality of service; the label keeps the asked-for one.
    static auto pool = std::make_shared<PoolExecutor>();
    static Queue* queues[] = {
        new Queue(pool, "global.userInteractive", Qos::userInteractive),
        new Queue(pool, "global.userInitiated", Qos::userInitiated),
        new Queue(pool, "global.default", Qos::defaultQos),
        new Queue(pool, "global.utility", Qos::utility),
        new Queue(pool, "global.background", Qos::background),
    };
    return *queues[int(qos)];
}

Queue Queue::serial(std::string label, Qos qos) { return Queue(std::make_shared<SerialExecutor>(), std::move(label), qos); }

Queue Queue::on(std::shared_ptr<Executor> executor, std::string label) {
    return Queue(std::move(executor), std::move(label), Qos::defaultQos);
}

void Queue::async(std::function<void()> fn) const {
    if (m_exec->isMain()) {
        m_exec->submit(std::move(fn));
        return;
    }
    auto exec = m_exec.get();
    m_exec->submit([exec, fn = std::move(fn)] {
        CurrentScope scope(exec);
        fn();
    });
}

void Queue::asyncAfter(double seconds, std::function<void()> fn) const {
    double due = Clock::current().continuous() + std::max(seconds, 0.0);
    if (m_exec->isMain()) {
        RunLoop::main().scheduleAt(due, TimerModes::common, std::move(fn));
        return;
    }
    Queue self = *this;
    RunLoop::main().scheduleAt(due, TimerModes::common, [self, fn = std::move(fn)]() mutable { self.async(std::move(fn)); });
}

void Queue::sync(const std::function<void()>& fn) const {
    if (m_exec->isCurrent()) {
        fn();
        return;
    }
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    auto job = [&] {
        fn();
        std::lock_guard lock(mu);
        done = true;
        cv.notify_all();
    };
    // From a worker, main gets the job directly; other queues take it in their own order.
    if (m_exec->isMain()) m_exec->submit(job);
    else async(job);
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done; });
}

// ManualExecutor

std::shared_ptr<ManualExecutor> makeManualExecutor() {
    auto e = std::make_shared<ManualExecutor>();
    e->m_self = e;
    return e;
}

void ManualExecutor::submit(std::function<void()> job) {
    std::lock_guard lock(m_mu);
    m_jobs.push_back(std::move(job));
}

size_t ManualExecutor::pending() const {
    std::lock_guard lock(m_mu);
    return m_jobs.size();
}

bool ManualExecutor::runAt(size_t index) {
    std::function<void()> job;
    {
        std::lock_guard lock(m_mu);
        if (index >= m_jobs.size()) return false;
        job = std::move(m_jobs[index]);
        m_jobs.erase(m_jobs.begin() + long(index));
    }
    CurrentScope scope(this);
    job();
    return true;
}

bool ManualExecutor::runNext() { return runAt(0); }

bool ManualExecutor::isCurrent() const { return t_current == this; }

bool ManualExecutor::runLast() {
    size_t n = pending();
    return n > 0 && runAt(n - 1);
}

size_t ManualExecutor::runAll() {
    size_t n = 0;
    while (runNext()) ++n;
    return n;
}

Queue ManualExecutor::queue(std::string label) {
    auto self = m_self.lock();
    return Queue::on(self ? std::static_pointer_cast<Executor>(self) : nullptr, std::move(label));
}

// Group

struct Group::State {
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
    std::vector<std::pair<Queue, std::function<void()>>> waiters;
};

Group::Group() : m(std::make_shared<State>()) {}

void Group::enter() {
    std::lock_guard lock(m->mu);
    ++m->count;
}

void Group::leave() {
    std::vector<std::pair<Queue, std::function<void()>>> ready;
    {
        std::lock_guard lock(m->mu);
        if (m->count > 0) --m->count;
        if (m->count == 0) ready.swap(m->waiters);
    }
    m->cv.notify_all();
    for (auto& [q, fn] : ready) q.async(std::move(fn));
}

void Group::async(const Queue& q, std::function<void()> fn) {
    enter();
    auto state = *this;
    q.async([state, fn = std::move(fn)]() mutable {
        fn();
        state.leave();
    });
}

bool Group::wait(double timeout) {
    std::unique_lock lock(m->mu);
    if (timeout < 0) {
        m->cv.wait(lock, [&] { return m->count == 0; });
        return true;
    }
    return m->cv.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return m->count == 0; });
}

void Group::notify(const Queue& q, std::function<void()> fn) {
    {
        std::lock_guard lock(m->mu);
        if (m->count > 0) {
            m->waiters.emplace_back(q, std::move(fn));
            return;
        }
    }
    q.async(std::move(fn));
}

}  // namespace platform::loop
