#pragma once
// Notification centres (the default one and the workspace's). Observers run on the main thread: at
// once when the post comes from main, else on the next turn of the main queue.

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/Publisher.hpp"

namespace platform::observe {

struct Notification {
    std::string name;
    const void* object = nullptr;                 // the sender, compared by identity
    std::map<std::string, std::any> userInfo;

    template <class V>
    const V* info(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<V>(&it->second);
    }
};

class NotificationCenter {
public:
    NotificationCenter() : m(std::make_shared<State>()) {}
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter() {
        static NotificationCenter* c = new NotificationCenter();
        return *c;
    }
    static NotificationCenter& workspace() {
        static NotificationCenter* c = new NotificationCenter();
        return *c;
    }

    // object == nullptr: from any sender. Keep the Cancellable (or forget() it for a lifelong observer).
    Cancellable addObserver(const std::string& name, std::function<void(const Notification&)> fn,
                            const void* object = nullptr) {
        std::lock_guard lock(m->mu);
        uint64_t id = m->next++;
        m->observers.push_back({id, name, object, std::make_shared<Observer>(Observer{std::move(fn)})});
        std::weak_ptr<State> weak = m;
        auto obs = m->observers.back().obs;
        return Cancellable([weak, id, obs] {
            obs->active = false;
            auto s = weak.lock();
            if (!s) return;
            std::lock_guard lock(s->mu);
            for (auto it = s->observers.begin(); it != s->observers.end(); ++it)
                if (it->id == id) {
                    s->observers.erase(it);
                    break;
                }
        });
    }

    Publisher<Notification> publisher(const std::string& name, const void* object = nullptr) {
        return Publisher<Notification>([this, name, object](std::function<void(const Notification&)> fn) {
            return addObserver(name, std::move(fn), object);
        });
    }

    void post(Notification n) {
        if (loop::RunLoop::main().isMainThread()) {
            deliver(n);
            return;
        }
        std::weak_ptr<State> weak = m;
        loop::Queue::main().async([this, weak, n = std::move(n)] {
            if (weak.lock()) deliver(n);
        });
    }
    void post(const std::string& name, const void* object = nullptr, std::map<std::string, std::any> userInfo = {}) {
        post(Notification{name, object, std::move(userInfo)});
    }

    size_t observerCount(const std::string& name) const {
        std::lock_guard lock(m->mu);
        size_t n = 0;
        for (auto& e : m->observers) n += e.name == name;
        return n;
    }
    // Test drivers: forgets every observer (their cancellables become no-ops) and what was posted.
    void removeAllObservers() {
        std::vector<Entry> gone;
        {
            std::lock_guard lock(m->mu);
            gone.swap(m->observers);
            m->posted.clear();
        }
        for (auto& e : gone) e.obs->active = false;
    }
    // Every name posted so far, in order (tests read it).
    std::vector<std::string> postedNames() const {
        std::lock_guard lock(m->mu);
        return m->posted;
    }

private:
    struct Observer {
        std::function<void(const Notification&)> fn;
        bool active = true;
    };
    struct Entry {
        uint64_t id;
        std::string name;
        const void* object;
        std::shared_ptr<Observer> obs;
    };
    struct State {
        mutable std::mutex mu;
        std::vector<Entry> observers;
        std::vector<std::string> posted;
        uint64_t next = 1;
    };

    void deliver(const Notification& n) {
        std::vector<std::shared_ptr<Observer>> targets;
        {
            std::lock_guard lock(m->mu);
            m->posted.push_back(n.name);
            if (m->posted.size() > 10000) m->posted.erase(m->posted.begin(), m->posted.begin() + 5000);
            for (auto& e : m->observers)
                if (e.name == n.name && (!e.object || e.object == n.object)) targets.push_back(e.obs);
        }
        for (auto& o : targets)
            if (o->active) o->fn(n);
    }

    std::shared_ptr<State> m;
};

}  // namespace platform::observe
