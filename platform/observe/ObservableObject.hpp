#pragma once
// Whole-object change: objectWillChange is announced before a change (or with none, when a model
// says so), and relays forward a child model's announcements as the parent's own.

#include "platform/observe/Observation.hpp"
#include "platform/observe/Publisher.hpp"

namespace platform::observe {

class ChangeSignal {
public:
    void send() {
        Batch batch;
        m_subject.send(Void{});
    }
    Cancellable sink(std::function<void()> fn) const {
        return m_subject.sink([fn = std::move(fn)](const Void&) { fn(); });
    }
    Publisher<Void> publisher() const { return m_subject.publisher(); }
    // Every announcement of `from` becomes one of ours.
    Cancellable relay(const ChangeSignal& from) {
        return from.sink([this] { send(); });
    }
    size_t subscriberCount() const { return m_subject.subscriberCount(); }

private:
    Subject<Void> m_subject;
};

class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    ChangeSignal objectWillChange;
};

}  // namespace platform::observe
