#pragma once
// A subscription handle: cancelling (or destroying) it ends the subscription.

#include <functional>
#include <utility>
#include <vector>

namespace platform::observe {

class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Cancellable(Cancellable&& o) noexcept : m_cancel(std::exchange(o.m_cancel, nullptr)) {}
    Cancellable& operator=(Cancellable&& o) noexcept {
        if (this != &o) {
            cancel();
            m_cancel = std::exchange(o.m_cancel, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { cancel(); }

    void cancel() {
        if (auto fn = std::exchange(m_cancel, nullptr)) fn();
    }
    bool isActive() const { return bool(m_cancel); }
    // Keeps the subscription alive in a bag.
    inline void store(class CancellableBag& bag) &&;
    // Lets the subscription live as long as its publisher (for the never-removed observers).
    void forget() { m_cancel = nullptr; }

private:
    std::function<void()> m_cancel;
};

class CancellableBag {
public:
    CancellableBag() = default;
    CancellableBag(CancellableBag&&) noexcept = default;
    CancellableBag& operator=(CancellableBag&& o) noexcept {
        if (this != &o) {
            clear();
            m_items = std::move(o.m_items);
        }
        return *this;
    }
    ~CancellableBag() { clear(); }

    void add(Cancellable c) { m_items.push_back(std::move(c)); }
    CancellableBag& operator+=(Cancellable c) {
        add(std::move(c));
        return *this;
    }
    // Newest first, so a later subscription that relies on an earlier one ends before it.
    void clear() {
        auto items = std::move(m_items);
        m_items.clear();
        while (!items.empty()) items.pop_back();
    }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<Cancellable> m_items;
};

inline void Cancellable::store(CancellableBag& bag) && { bag.add(std::move(*this)); }

}  // namespace platform::observe
