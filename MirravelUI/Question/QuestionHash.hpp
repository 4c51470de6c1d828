#pragma once
// Content hashing for the question records: field by field, in declaration order.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mv::detail {

inline void hashMix(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashField(std::size_t& seed, const T& value);

template <class T>
std::size_t hashOne(const T& value) {
    return std::hash<T>{}(value);
}

template <class T>
std::size_t hashOne(const std::optional<T>& value) {
    std::size_t seed = value ? 1 : 0;
    if (value) hashMix(seed, hashOne(*value));
    return seed;
}

template <class T>
std::size_t hashOne(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const auto& v : values) hashMix(seed, hashOne(v));
    return seed;
}

template <class... Ts>
std::size_t hashOne(const std::variant<Ts...>& value) {
    std::size_t seed = value.index();
    std::visit([&](const auto& v) { hashMix(seed, hashOne(v)); }, value);
    return seed;
}

template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashMix(seed, hashOne(value));
}

template <class... Ts>
std::size_t hashAll(const Ts&... fields) {
    std::size_t seed = 0;
    (hashField(seed, fields), ...);
    return seed;
}

}  // namespace mv::detail
