#pragma once
// An optional field held on the heap: large nested records that most tasks lack stay out of the task itself,
// so a board of thousands of tasks is small and quick to move. Reads like std::optional, copies and compares
// its value.
#include <memory>
#include <optional>
#include <utility>

namespace mv {

template <class T>
class BoardBox {
public:
    BoardBox() = default;
    BoardBox(std::nullopt_t) {}   // NOLINT: as std::optional
    BoardBox(T value) : m(std::make_unique<T>(std::move(value))) {}   // NOLINT
    BoardBox(std::optional<T> value) {   // NOLINT
        if (value) m = std::make_unique<T>(std::move(*value));
    }
    BoardBox(const BoardBox& o) : m(o.m ? std::make_unique<T>(*o.m) : nullptr) {}
    BoardBox(BoardBox&&) noexcept = default;
    BoardBox& operator=(const BoardBox& o) {
        if (this != &o) m = o.m ? std::make_unique<T>(*o.m) : nullptr;
        return *this;
    }
    BoardBox& operator=(BoardBox&&) noexcept = default;
    BoardBox& operator=(std::nullopt_t) {
        m.reset();
        return *this;
    }

    bool has_value() const { return m != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m; }
    T& operator*() { return *m; }
    const T* operator->() const { return m.get(); }
    T* operator->() { return m.get(); }
    const T& value() const {
        if (!m) throw std::bad_optional_access();
        return *m;
    }
    void reset() { m.reset(); }
    std::optional<T> optional() const { return m ? std::optional<T>(*m) : std::nullopt; }

    bool operator==(const BoardBox& o) const { return m ? (o.m && *m == *o.m) : !o.m; }
    bool operator==(std::nullopt_t) const { return !m; }

private:
    std::unique_ptr<T> m;
};

}  // namespace mv
