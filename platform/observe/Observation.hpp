#pragma once
// Per-property observation: code run under track() learns which Observed properties it read, and
// hears once when one of them changes. An equal assignment stays silent (unlike Published).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/observe/Cancellable.hpp"
#include "platform/observe/Publisher.hpp"

namespace platform::observe {

namespace detail {
using ReadSet = std::vector<std::shared_ptr<Subject<Void>>>;
inline ReadSet*& currentReads() {
    thread_local ReadSet* reads = nullptr;
    return reads;
}
inline void noteRead(const std::shared_ptr<Subject<Void>>& s) {
    auto* reads = currentReads();
    if (!reads) return;
    for (auto& r : *reads)
        if (r == s) return;
    reads->push_back(s);
}
}  // namespace detail

template <class T>
class Observed {
public:
    Observed() : Observed(T{}) {}
    Observed(T v) : m_value(std::move(v)), m_changed(std::make_shared<Subject<Void>>()) {}   // NOLINT
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    const T& get() const {
        detail::noteRead(m_changed);
        return m_value;
    }
    const T& peek() const { return m_value; }    // read without being tracked
    void set(T v) {
        if (m_value == v) return;
        m_value = std::move(v);
        m_changed->send(Void{});
    }
    Observed& operator=(T v) {
        set(std::move(v));
        return *this;
    }
    Cancellable onChange(std::function<void()> fn) const {
        return m_changed->sink([fn = std::move(fn)](const Void&) { fn(); });
    }

private:
    T m_value;
    std::shared_ptr<Subject<Void>> m_changed;
};

// Runs body, then calls onChange once when any property it read changes (after the change). Cancel the
// result to stop listening; track again to follow the next round of reads.
inline Cancellable track(const std::function<void()>& body, std::function<void()> onChange) {
    detail::ReadSet reads;
    auto* saved = detail::currentReads();
    detail::currentReads() = &reads;
    body();
    detail::currentReads() = saved;
    if (saved)
        for (auto& r : reads) detail::noteRead(r);   // an enclosing tracker read them too

    struct State {
        std::vector<std::shared_ptr<Cancellable>> subs;
        std::function<void()> fn;
        bool fired = false;
    };
    auto st = std::make_shared<State>();
    st->fn = std::move(onChange);
    std::weak_ptr<State> weak = st;
    for (auto& r : reads)
        st->subs.push_back(std::make_shared<Cancellable>(r->sink([weak](const Void&) {
            auto s = weak.lock();
            if (!s || s->fired) return;
            s->fired = true;
            auto fn = std::move(s->fn);
            if (fn) fn();
        })));
    return Cancellable([st] {
        st->fired = true;
        for (auto& c : st->subs) c->cancel();
    });
}

}  // namespace platform::observe
