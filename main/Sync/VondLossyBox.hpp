#pragma once
// Decodes one element on its own: a bad element becomes an empty box instead of failing the whole file.
#include <exception>
#include <optional>
#include <utility>

namespace mv {

template <class T>
struct VondLossyBox {
    std::optional<T> value;

    // decode: a callable that returns std::optional<T> (or T, possibly throwing) from the same JSON value.
    template <class Json, class Decode>
    static VondLossyBox decode(const Json& json, Decode&& decodeOne) {
        try {
            return VondLossyBox{std::optional<T>(std::forward<Decode>(decodeOne)(json))};
        } catch (const std::exception&) {
            return VondLossyBox{std::nullopt};
        }
    }
};

}  // namespace mv
