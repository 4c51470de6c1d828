#pragma once
// A published value: a new subscriber hears the current value at once, then every assignment, equal
// or not, synchronously before set() returns (an assignment from inside a subscriber waits for the
// delivery in progress to finish). Inside an ObservableObject, the owner's objectWillChange
// is announced before the value changes.
// Reads through get(), * and -> are tracked (Observation.hpp): a view that read the value redraws when it
// changes. For a value with ==, an equal assignment does not wake readers; subscribers still hear it.

#include <concepts>
#include <deque>
#include <memory>
#include <utility>

#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/observe/Publisher.hpp"

namespace platform::observe {

template <class T>
class Published {
public:
    Published() : Published(T{}) {}
    Published(T initial) : m(std::make_shared<Core>(std::move(initial))) {}   // NOLINT: implicit on purpose
    Published(ObservableObject* owner, T initial = T{}) : Published(std::move(initial)) { m->owner = owner; }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const {
        detail::noteRead(m->changed);
        return m->value;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    const T& peek() const { return m->value; }   // read without being tracked

    void set(T v) {
        Batch batch;
        if (m->owner) m->owner->objectWillChange.send();
        bool changed = true;
        if constexpr (std::equality_comparable<T>) changed = !(m->value == v);
        m->value = std::move(v);
        announce();
        if (changed) m->changed->send(Void{});
    }
    Published& operator=(T v) {
        set(std::move(v));
        return *this;
    }
    // Assigns and tells the subscribers and the owner as set() does, but wakes no view that read the value: for
    // a new value whose difference no view shows (the views that show it read another value that moves with it).
    void setKeepingReaders(T v) {
        Batch batch;
        if (m->owner) m->owner->objectWillChange.send();
        m->value = std::move(v);
        announce();
    }
    // For the many callers that publish only a real change. True when it assigned.
    bool setIfChanged(T v) {
        if (m->value == v) return false;
        set(std::move(v));
        return true;
    }
    // Changes the value in place, announced like set().
    template <class F>
    void modify(F&& f) {
        Batch batch;
        if (m->owner) m->owner->objectWillChange.send();
        f(m->value);
        announce();
        m->changed->send(Void{});
    }

    Cancellable sink(std::function<void(const T&)> fn) const { return publisher().sink(std::move(fn)); }
    Publisher<T> publisher() const {
        std::weak_ptr<Core> weak = m;
        return Publisher<T>([weak](std::function<void(const T&)> fn) {
            auto core = weak.lock();
            if (!core) return Cancellable();
            auto [sub, cancel] = core->subs->add(std::move(fn));
            T current = core->value;
            if (sub->active) sub->fn(current);
            return std::move(cancel);
        });
    }
    Publisher<T> removeDuplicates() const { return publisher().removeDuplicates(); }
    size_t subscriberCount() const { return m->subs->size(); }

private:
    struct Core {
        explicit Core(T v)
            : value(std::move(v)), subs(std::make_shared<detail::SubscriberList<T>>()),
              changed(std::make_shared<Subject<Void>>()) {}
        T value;
        std::shared_ptr<detail::SubscriberList<T>> subs;
        std::shared_ptr<Subject<Void>> changed;   // tracked readers
        ObservableObject* owner = nullptr;
        bool delivering = false;
        std::deque<T> queued;
    };

    // An assignment made by a subscriber while an earlier one is being heard is delivered after it, so
    // every subscriber hears the values in the order they were assigned and ends on the latest.
    void announce() {
        auto core = m;
        if (!core->delivering && core->subs->size() == 0) return;   // no copy for nobody
        core->queued.push_back(core->value);
        if (core->delivering) return;
        core->delivering = true;
        while (!core->queued.empty()) {
            T delivered = std::move(core->queued.front());
            core->queued.pop_front();
            core->subs->send(delivered);
        }
        core->delivering = false;
    }

    std::shared_ptr<Core> m;
};

}  // namespace platform::observe
