#pragma once
// The library's bilingual switch: every library text exists in Chinese and English and is picked when produced.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

class MvLanguage {
public:
    enum Value : unsigned char { zh, en };

    constexpr MvLanguage(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // Chinese always first, English second; a plain selection with no fallback for an empty text.
    std::string pick(std::string_view chinese, std::string_view english) const {
        return std::string(m_value == en ? english : chinese);
    }
    template <class T>
    T choose(T chinese, T english) const { return m_value == en ? english : chinese; }

    using Resolver = std::function<MvLanguage()>;

    // Asks the installed resolver afresh on every call.
    static MvLanguage current();
    static Resolver resolver();
    // The application replaces the resolver once, at process entry, before any view runs.
    static void setResolver(Resolver resolver);

    // The initial resolver: the current locale's language code, exactly "zh" gives Chinese.
    static MvLanguage defaultResolver();
    static MvLanguage fromLanguageCode(std::optional<std::string_view> code);

private:
    Value m_value;
};

}  // namespace mv
