#pragma once
// Dispatch queues: the main queue (the main run loop), global queues by quality of service, labelled
// serial queues, and a manual executor for tests that choose the order in which background work ends.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::loop {

enum class Qos { userInteractive, userInitiated, defaultQos, utility, background };

class Executor {
public:
    virtual ~Executor() = default;
    virtual void submit(std::function<void()> job) = 0;
    virtual bool isMain() const { return false; }
    virtual bool isSerial() const { return false; }
    virtual bool isCurrent() const { return false; }   // the calling thread is running this executor's job
};

class Queue {
public:
    static Queue& main();
    static Queue& global(Qos qos = Qos::defaultQos);
    static Queue serial(std::string label, Qos qos = Qos::defaultQos);
    static Queue on(std::shared_ptr<Executor> executor, std::string label = "");

    void async(std::function<void()> fn) const;
    // On Clock::current(): the delay is kept by the main run loop, then the block goes to this queue.
    void asyncAfter(double seconds, std::function<void()> fn) const;
    // Runs fn on this queue and waits. On the main queue from the main thread it runs inline.
    void sync(const std::function<void()>& fn) const;

    const std::string& label() const { return m_label; }
    Qos qos() const { return m_qos; }
    bool isMain() const { return m_exec->isMain(); }
    bool isCurrent() const { return m_exec->isCurrent(); }
    const std::shared_ptr<Executor>& executor() const { return m_exec; }

private:
    Queue(std::shared_ptr<Executor> e, std::string label, Qos qos) : m_exec(std::move(e)), m_label(std::move(label)), m_qos(qos) {}
    std::shared_ptr<Executor> m_exec;
    std::string m_label;
    Qos m_qos = Qos::defaultQos;
};

// Holds submitted jobs until the test runs them, in any order.
class ManualExecutor final : public Executor {
public:
    void submit(std::function<void()> job) override;
    bool isCurrent() const override;   // while the test runs one of its jobs
    size_t pending() const;
    bool runNext();            // oldest first
    bool runLast();
    bool runAt(size_t index);
    size_t runAll();           // including jobs submitted meanwhile
    Queue queue(std::string label = "manual");

private:
    mutable std::mutex m_mu;
    std::deque<std::function<void()>> m_jobs;
    std::weak_ptr<ManualExecutor> m_self;
    friend std::shared_ptr<ManualExecutor> makeManualExecutor();
};
std::shared_ptr<ManualExecutor> makeManualExecutor();

// A dispatch group: enter/leave counting, waiting and a notification when it empties.
class Group {
public:
    Group();
    void enter();
    void leave();
    void async(const Queue& q, std::function<void()> fn);
    bool wait(double realTimeoutSeconds = -1);   // blocks; negative = forever; false on time-out
    void notify(const Queue& q, std::function<void()> fn);

private:
    struct State;
    std::shared_ptr<State> m;
};

}  // namespace platform::loop
