#pragma once
// The process-wide choice between the Chinese and the English text of every pair, fixed at first use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::UILanguage {

// True when the first of the system's preferred languages begins with "zh" (any case).
bool isChinese();
// "zh-Hans" or "en", followed by "_" and the current locale's region when it has one.
std::string locale();

// Picks the text of the current language.
inline const std::string& pick(const std::string& zh, const std::string& en) { return isChinese() ? zh : en; }

// The rules, as pure functions of their inputs.
bool isChineseFor(const std::vector<std::string>& preferredLanguages);
std::string localeFor(bool chinese, const std::optional<std::string>& region);

// Tests only: forces the language (and optionally the region of `locale`) for its lifetime.
class Override {
public:
    explicit Override(bool chinese, std::optional<std::string> region = std::nullopt);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    int m_previous;
    std::optional<std::string> m_previousRegion;
};

}  // namespace mv::UILanguage
