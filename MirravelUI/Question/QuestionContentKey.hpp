#pragma once
// A short name for one exact content of a request. Controls that keep state of their own (a countdown, a command
// seen to its end, a spent press) are keyed by it, so it must never name two contents: a content is compared with
// the ones remembered byte for byte, and the hash only finds where to look.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

class QuestionContentKey {
public:
    // "<id>#<n>": the same id and bytes give the same key while they are remembered; other bytes never do.
    // A content forgotten (after many others) gets a new key when it comes back, so it is read afresh.
    static std::string of(std::string_view id, std::string_view content);

    // Fields written with their lengths, so no two lists of fields give the same bytes.
    class Fields {
    public:
        Fields& add(std::string_view text);
        Fields& add(const std::string& text) { return add(std::string_view(text)); }
        Fields& add(const std::optional<std::string>& text);
        Fields& add(long long number);
        std::string take() { return std::move(m_bytes); }

    private:
        std::string m_bytes;
    };

    // The hash that finds candidates. Tests put in one that makes every content collide; none gives back the
    // standard one. Changing it forgets every content.
    using Hasher = std::size_t (*)(std::string_view);
    static void useHasher(Hasher hasher);
    static constexpr std::size_t kRemembered = 512;
};

}  // namespace mv
