#pragma once
// What a component's body sees: environment, view-local state, the clock. Models read in body are observed.
#include <any>
#include <concepts>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/ui/Environment.hpp"

namespace platform::ui {

template <class T> class Binding;
class Host;

namespace detail {
struct StateSlotBase {
    virtual ~StateSlotBase() = default;
    std::weak_ptr<HostCore> core;
    std::string path, name;
    const std::type_info* type = nullptr;
};
template <class T>
struct StateSlot final : StateSlotBase {
    explicit StateSlot(T v) : value(std::move(v)) {}
    T value;
};
// Finds or makes the slot of (path, name) in the host's store; a slot of another type is replaced.
std::shared_ptr<StateSlotBase> findSlot(const std::weak_ptr<HostCore>& core, const std::string& path,
                                        const std::string& name, const std::type_info& type);
void storeSlot(const std::weak_ptr<HostCore>& core, const std::shared_ptr<StateSlotBase>& slot);
}  // namespace detail

// View-local state: lives as long as the view's identity. set() redraws the host on its next update; setting a
// comparable value equal to the one held changes nothing and redraws nothing.
template <class T>
class State {
public:
    explicit State(std::shared_ptr<detail::StateSlot<T>> slot) : m_slot(std::move(slot)) {}
    const T& get() const { return m_slot->value; }
    const T& operator*() const { return m_slot->value; }
    const T* operator->() const { return &m_slot->value; }
    void set(T v) const {
        if constexpr (std::equality_comparable<T>)
            if (m_slot->value == v) return;
        m_slot->value = std::move(v);
        detail::noteStateChange(m_slot->core, m_slot->path, m_slot->name);
    }
    Binding<T> binding() const {
        auto slot = m_slot;
        return Binding<T>([slot] { return slot->value; },
                          [slot](T v) { State<T>(slot).set(std::move(v)); });
    }

private:
    std::shared_ptr<detail::StateSlot<T>> m_slot;
};

class Context {
public:
    Context(std::weak_ptr<detail::HostCore> core, std::string path, Environment env)
        : m_core(std::move(core)), m_path(std::move(path)), m_env(std::move(env)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The value for a key; a default is evaluated now and kept alive as long as this context.
    template <class T>
    const T& env(const EnvKey<T>& key) {
        if (std::find(m_envRead.begin(), m_envRead.end(), &key) == m_envRead.end()) m_envRead.push_back(&key);
        if (const T* v = m_env.find(key)) return *v;
        auto holder = std::make_shared<T>(key.makeDefault(m_env));
        const T& ref = *holder;
        m_keep.push_back(std::move(holder));
        return ref;
    }
    // The whole environment: counts as reading every key.
    const Environment& environment() const {
        if (std::find(m_envRead.begin(), m_envRead.end(), nullptr) == m_envRead.end()) m_envRead.push_back(nullptr);
        return m_env;
    }
    // The keys read through env() (a change of a key only bodies read re-runs just the bodies that read it);
    // a null among them stands for every key.
    const std::vector<const void*>& envKeysRead() const { return m_envRead; }

    template <class T>
    State<T> state(const std::string& name, T initial = T{}) {
        return stateObject<T>(name, [&initial] { return std::move(initial); });
    }

    // State made by `make` the first time only (an owned model, a hosted view).
    template <class T, class F>
    State<T> stateObject(const std::string& name, F make) {
        auto base = detail::findSlot(m_core, m_path, name, typeid(T));
        auto slot = std::dynamic_pointer_cast<detail::StateSlot<T>>(base);
        if (!slot) {
            slot = std::make_shared<detail::StateSlot<T>>(make());
            slot->core = m_core;
            slot->path = m_path;
            slot->name = name;
            slot->type = &typeid(T);
            detail::storeSlot(m_core, slot);
        }
        return State<T>(slot);
    }

    // Models need no call here: reading a Published or Observed property in body (or in a binding or
    // timeline of the plain views it returns) redraws this view when the property changes.
    // observe() is for a stream that is not a readable property (anything with sink(fn) returning a
    // cancellable): redraw whenever it announces. The announcement of the current value that a new
    // subscriber receives at once is not a change.
    template <class P>
    void observe(P& publisher) {
        auto core = m_core;
        auto path = m_path;
        auto first = std::make_shared<bool>(true);
        auto c = publisher.sink([core, path, first](const auto&...) {
            if (*first) return;
            detail::noteObservedChange(core, path);
        });
        *first = false;
        m_keep.push_back(std::make_shared<decltype(c)>(std::move(c)));
    }

    // For observation helpers: keeps `thing` alive with this context; the callable marks this view changed.
    void keepAlive(std::shared_ptr<void> thing) { m_keep.push_back(std::move(thing)); }
    std::function<void()> invalidator() const {
        auto core = m_core;
        auto path = m_path;
        return [core, path] { detail::noteObservedChange(core, path); };
    }

    // Wall time of the run loop's clock (seconds since 1970).
    double now() const;
    const std::string& identity() const { return m_path; }

private:
    std::weak_ptr<detail::HostCore> m_core;
    std::string m_path;
    Environment m_env;
    mutable std::vector<const void*> m_envRead;
    std::deque<std::shared_ptr<void>> m_keep;
};

}  // namespace platform::ui
