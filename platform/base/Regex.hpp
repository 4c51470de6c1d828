#pragma once
// Regular expressions on PCRE2. The default is UTF-8 mode with Unicode classes (\w, \d, [[:alpha:]] know
// CJK letters and digits); Regex::bytes matches raw bytes (for large binary files). Offsets are in bytes.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::base {

class Regex {
public:
    enum Flags : unsigned {
        none = 0,
        caseless = 1u << 0,
        multiline = 1u << 1,   // ^ and $ at every line
        dotAll = 1u << 2,      // . matches a newline
        extended = 1u << 3,    // white space and # comments in the pattern are ignored
        bytes = 1u << 4,       // byte mode: no UTF-8, \xNN is a byte
    };

    // A match owns copies of its group texts, so it outlives the subject.
    struct Match {
        std::vector<std::optional<std::pair<size_t, size_t>>> groups;  // [0] is the whole match; unset groups are none
        std::vector<std::optional<std::string>> texts;
        size_t start() const { return groups[0]->first; }
        size_t end() const { return groups[0]->second; }
        std::string text() const { return *texts[0]; }
        std::optional<std::string> group(size_t i) const { return i < texts.size() ? texts[i] : std::nullopt; }
        size_t groupCount() const { return groups.size() - 1; }
    };

    // An invalid pattern gives an object with valid() false (and error()); it never matches.
    explicit Regex(std::string_view pattern, unsigned flags = none);
    static std::optional<Regex> make(std::string_view pattern, unsigned flags = none, std::string* error = nullptr);

    bool valid() const { return m_code != nullptr; }
    const std::string& error() const { return m_error; }

    // The whole subject matches.
    std::optional<Match> match(std::string_view subject) const;
    bool matches(std::string_view subject) const { return match(subject).has_value(); }
    // The first match at or after byte offset start.
    std::optional<Match> search(std::string_view subject, size_t start = 0) const;
    bool test(std::string_view subject) const { return search(subject).has_value(); }
    std::vector<Match> searchAll(std::string_view subject) const;
    // The group number of a named group, none when the pattern has no such name.
    std::optional<size_t> groupNumber(std::string_view name) const;
    // Every match replaced by replacement, where $0..$9 and ${name} refer to groups.
    std::string replaceAll(std::string_view subject, std::string_view replacement) const;

private:
    std::optional<Match> run(std::string_view subject, size_t start, bool whole) const;
    struct Code;
    std::shared_ptr<Code> m_code;
    std::string m_error;
    unsigned m_flags = none;
};

}  // namespace platform::base
