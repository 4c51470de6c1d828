#pragma once
// Per-property observation: code run under track() (or inside a ReadScope) learns which observable
// properties it read, and hears once when one of them changes. Observed<T> stays silent on an equal
// assignment; a Published<T> read is tracked as well (see Published.hpp).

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
struct BatchState {
    int depth = 0;
    std::vector<std::function<void()>> deferred;
};
inline BatchState& batchState() {
    thread_local BatchState state;
    return state;
}
inline void noteRead(const std::shared_ptr<Subject<Void>>& s) {
    auto* reads = currentReads();
    if (!reads) return;
    for (auto& r : *reads)
        if (r == s) return;
    reads->push_back(s);
}
}  // namespace detail

// One change as its observers see it: a published value's announcement, the assignment and the news of it
// are one batch, and so is everything done inside an explicit Batch. Work put off with afterward() (a
// window's redraw) runs once the outermost batch on this thread has ended, still before the change's own
// call returns, so it sees the changed state, never the one about to change.
class Batch {
public:
    Batch() { ++detail::batchState().depth; }
    ~Batch() {
        auto& s = detail::batchState();
        if (--s.depth > 0) return;
        while (!s.deferred.empty()) {
            auto calls = std::move(s.deferred);
            s.deferred.clear();
            for (auto& c : calls) c();
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Runs `fn` now outside a batch, else when the outermost one ends.
    static void afterward(std::function<void()> fn) {
        auto& s = detail::batchState();
        if (s.depth == 0) fn();
        else s.deferred.push_back(std::move(fn));
    }
};

// Collects the reads made on this thread while it lives. Reads are not passed on to an enclosing scope:
// each scope answers only for its own code (a view's body and the plain views under it, not the
// components nested inside, which have scopes of their own).
class ReadScope {
public:
    ReadScope() : m_saved(detail::currentReads()) { detail::currentReads() = &m_reads; }
    ~ReadScope() { end(); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    // Stops collecting and hands over what was read.
    detail::ReadSet take() {
        end();
        return std::move(m_reads);
    }
    // Reads collected so far also count for the scope that was current when this one began.
    void passOn() const {
        if (!m_saved) return;
        for (auto& r : m_reads) {
            bool known = false;
            for (auto& s : *m_saved) known = known || s == r;
            if (!known) m_saved->push_back(r);
        }
    }

private:
    void end() {
        if (m_ended) return;
        m_ended = true;
        detail::currentReads() = m_saved;
    }
    detail::ReadSet m_reads;
    detail::ReadSet* m_saved;
    bool m_ended = false;
};

// Reads made while it lives are tracked by no one: for a model that announces its own changes of what it
// reads (a filter over a larger store, whose every change would otherwise wake all its readers).
class Untracked {
public:
    Untracked() : m_saved(detail::currentReads()) { detail::currentReads() = nullptr; }
    ~Untracked() { detail::currentReads() = m_saved; }
    Untracked(const Untracked&) = delete;
    Untracked& operator=(const Untracked&) = delete;

private:
    detail::ReadSet* m_saved;
};

// Calls onChange once, after the first change of any of `reads`. Cancel (or drop) the result to stop.
inline Cancellable whenChanged(const detail::ReadSet& reads, std::function<void()> onChange) {
    if (reads.empty()) return Cancellable();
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
        Batch batch;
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
// result to stop listening; track again to follow the next round of reads. An enclosing tracker depends
// on what a nested one read.
inline Cancellable track(const std::function<void()>& body, std::function<void()> onChange) {
    ReadScope scope;
    body();
    scope.passOn();
    return whenChanged(scope.take(), std::move(onChange));
}

}  // namespace platform::observe
