#pragma once
// Publishers and the few operators the system uses. Delivery is synchronous unless an operator says
// otherwise (receiveOnMain: the main queue, every mode; receiveOnRunLoop: the run loop's default mode,
// so it waits while a menu is open; debounce: on the clock).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"

namespace platform::observe {

// The value of a publisher that only says "now".
struct Void {
    bool operator==(const Void&) const { return true; }
};

namespace detail {

template <class T>
class SubscriberList : public std::enable_shared_from_this<SubscriberList<T>> {
public:
    struct Sub {
        std::function<void(const T&)> fn;
        bool active = true;
    };

    // Registers fn; the returned Cancellable outlives the list harmlessly.
    std::pair<std::shared_ptr<Sub>, Cancellable> add(std::function<void(const T&)> fn) {
        auto sub = std::make_shared<Sub>(Sub{std::move(fn)});
        uint64_t id = m_next++;
        m_subs.emplace_back(id, sub);
        std::weak_ptr<SubscriberList> weak = this->shared_from_this();
        return {sub, Cancellable([weak, id, sub] {
                    sub->active = false;
                    if (auto self = weak.lock()) self->remove(id);
                })};
    }

    void send(const T& v) {
        auto snapshot = m_subs;   // subscribers may come and go while we deliver
        for (auto& [id, sub] : snapshot)
            if (sub->active) sub->fn(v);
    }

    size_t size() const { return m_subs.size(); }

private:
    void remove(uint64_t id) {
        for (auto it = m_subs.begin(); it != m_subs.end(); ++it)
            if (it->first == id) {
                m_subs.erase(it);
                return;
            }
    }
    std::vector<std::pair<uint64_t, std::shared_ptr<Sub>>> m_subs;
    uint64_t m_next = 1;
};

inline Cancellable share(std::vector<std::shared_ptr<Cancellable>> parts, std::function<void()> also = nullptr) {
    return Cancellable([parts = std::move(parts), also = std::move(also)] {
        for (auto& p : parts) p->cancel();
        if (also) also();
    });
}

}  // namespace detail

template <class T>
class Publisher {
public:
    using Value = T;
    using Fn = std::function<void(const T&)>;
    using Subscribe = std::function<Cancellable(Fn)>;

    Publisher() = default;
    explicit Publisher(Subscribe s) : m_subscribe(std::move(s)) {}

    Cancellable sink(Fn fn) const { return m_subscribe ? m_subscribe(std::move(fn)) : Cancellable(); }

    // The receiver is held weakly: once it is gone, values are dropped.
    template <class R>
    Cancellable sinkWeak(const std::shared_ptr<R>& receiver, std::function<void(R&, const T&)> fn) const {
        std::weak_ptr<R> weak = receiver;
        return sink([weak, fn = std::move(fn)](const T& v) {
            if (auto r = weak.lock()) fn(*r, v);
        });
    }

    template <class F>
    auto map(F f) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        auto up = *this;
        return Publisher<U>([up, f = std::move(f)](typename Publisher<U>::Fn down) mutable {
            return up.sink([f, down = std::move(down)](const T& v) mutable { down(f(v)); });
        });
    }

    Publisher filter(std::function<bool(const T&)> pred) const {
        auto up = *this;
        return Publisher([up, pred = std::move(pred)](Fn down) {
            return up.sink([pred, down = std::move(down)](const T& v) {
                if (pred(v)) down(v);
            });
        });
    }

    Publisher removeDuplicates(std::function<bool(const T&, const T&)> same) const {
        auto up = *this;
        return Publisher([up, same = std::move(same)](Fn down) {
            auto last = std::make_shared<std::optional<T>>();
            return up.sink([last, same, down = std::move(down)](const T& v) {
                if (*last && same(**last, v)) return;
                *last = v;
                down(v);
            });
        });
    }
    Publisher removeDuplicates() const {
        return removeDuplicates([](const T& a, const T& b) { return a == b; });
    }

    Publisher dropFirst(size_t n = 1) const {
        auto up = *this;
        return Publisher([up, n](Fn down) {
            auto seen = std::make_shared<size_t>(0);
            return up.sink([seen, n, down = std::move(down)](const T& v) {
                if ((*seen)++ >= n) down(v);
            });
        });
    }

    Publisher prefix(size_t n) const {
        auto up = *this;
        return Publisher([up, n](Fn down) {
            auto left = std::make_shared<size_t>(n);
            return up.sink([left, down = std::move(down)](const T& v) {
                if (*left == 0) return;
                --*left;
                down(v);
            });
        });
    }
    Publisher first() const { return prefix(1); }
    Publisher firstWhere(std::function<bool(const T&)> pred) const { return filter(std::move(pred)).prefix(1); }

    // The last value once `seconds` pass on the clock without another.
    Publisher debounce(double seconds, loop::TimerModes modes = loop::TimerModes::common) const {
        auto up = *this;
        return Publisher([up, seconds, modes](Fn down) {
            struct State {
                std::optional<T> pending;
                loop::Timer timer;
            };
            auto st = std::make_shared<State>();
            std::weak_ptr<State> weak = st;
            auto c = std::make_shared<Cancellable>(up.sink([weak, seconds, modes, down](const T& v) {
                auto s = weak.lock();
                if (!s) return;
                s->pending = v;
                s->timer = loop::Timer::schedule(seconds, false, modes, [weak, down] {
                    auto s2 = weak.lock();
                    if (!s2 || !s2->pending) return;
                    T out = std::move(*s2->pending);
                    s2->pending.reset();
                    down(out);
                });
            }));
            return detail::share({c}, [st] { st->timer.invalidate(); st->pending.reset(); });
        });
    }

    // Each value on a later turn of the main queue (every mode).
    Publisher receiveOnMain() const { return receiveVia(loop::TimerModes::common); }
    // Each value through the main run loop in its default mode: held while a menu is open.
    Publisher receiveOnRunLoop() const { return receiveVia(loop::TimerModes::defaultMode); }

    explicit operator bool() const { return bool(m_subscribe); }

private:
    Publisher receiveVia(loop::TimerModes modes) const {
        auto up = *this;
        return Publisher([up, modes](Fn down) {
            auto alive = std::make_shared<bool>(true);
            auto c = std::make_shared<Cancellable>(up.sink([alive, modes, down](const T& v) {
                loop::RunLoop::main().post([alive, down, v] {
                    if (*alive) down(v);
                }, modes);
            }));
            return detail::share({c}, [alive] { *alive = false; });
        });
    }

    Subscribe m_subscribe;
};

// Tuples of the latest values, once every input has one, then on each new value of any.
template <class... Ts>
Publisher<std::tuple<Ts...>> combineLatest(const Publisher<Ts>&... ins) {
    auto inputs = std::make_tuple(ins...);
    return Publisher<std::tuple<Ts...>>([inputs](std::function<void(const std::tuple<Ts...>&)> down) {
        auto latest = std::make_shared<std::tuple<std::optional<Ts>...>>();
        auto emit = [latest, down] {
            bool all = std::apply([](const auto&... o) { return (bool(o) && ...); }, *latest);
            if (!all) return;
            down(std::apply([](const auto&... o) { return std::tuple<Ts...>(*o...); }, *latest));
        };
        std::vector<std::shared_ptr<Cancellable>> parts;
        [&]<size_t... I>(std::index_sequence<I...>) {
            (parts.push_back(std::make_shared<Cancellable>(std::get<I>(inputs).sink(
                 [latest, emit](const auto& v) {
                     std::get<I>(*latest) = v;
                     emit();
                 }))),
             ...);
        }(std::index_sequence_for<Ts...>{});
        return detail::share(std::move(parts));
    });
}

// A publisher of events with no current value.
template <class T>
class Subject {
public:
    Subject() : m_list(std::make_shared<detail::SubscriberList<T>>()) {}
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    void send(const T& v) { m_list->send(v); }
    Cancellable sink(std::function<void(const T&)> fn) const { return publisher().sink(std::move(fn)); }
    Publisher<T> publisher() const {
        std::weak_ptr<detail::SubscriberList<T>> weak = m_list;
        return Publisher<T>([weak](std::function<void(const T&)> fn) {
            auto list = weak.lock();
            return list ? list->add(std::move(fn)).second : Cancellable();
        });
    }
    size_t subscriberCount() const { return m_list->size(); }

private:
    std::shared_ptr<detail::SubscriberList<T>> m_list;
};

// Ticks on the clock with the wall time (Timer.publish(every:on:in:)); the timer lives with the subscription.
inline Publisher<double> timerPublisher(double interval, loop::TimerModes modes = loop::TimerModes::common) {
    return Publisher<double>([interval, modes](std::function<void(const double&)> down) {
        auto timer = std::make_shared<loop::Timer>(loop::Timer::schedule(interval, true, modes, [down] {
            down(loop::Clock::current().now());
        }));
        return Cancellable([timer] { timer->invalidate(); });
    });
}

}  // namespace platform::observe
