#pragma once
// The one state vocabulary of tasks and sessions: a word in both languages, a colour family and a glyph.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/Style.hpp"

namespace mv {

class StateKind {
public:
    enum Value : unsigned char { you, run, wait, pause, done, withdrawn, merged, enough, fail, risk, lost, unpicked };

    constexpr StateKind(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<StateKind, 12>& allCases();
    // Exact, case-sensitive match of a case name.
    static std::optional<StateKind> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    std::string word(MvLanguage language) const;
    platform::ui::Color color() const;
    // The system symbol name of the glyph.
    std::string_view symbol() const;
    bool isTrouble() const { return m_value == fail || m_value == risk || m_value == lost; }
    bool isAlert() const { return m_value == lost || m_value == unpicked; }

private:
    Value m_value;
};

}  // namespace mv
