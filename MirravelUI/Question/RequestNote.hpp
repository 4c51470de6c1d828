#pragma once
// A note that can follow an ended request.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/RequestStatus.hpp"

namespace mv {

class RequestNote {
public:
    enum Value : unsigned char { newerQuestion, sessionStopped };
    constexpr RequestNote(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<RequestNote> fromRaw(std::string_view raw);
    std::string_view rawValue() const;
    static const std::array<RequestNote, 2>& allCases();

    std::string word(MvLanguage lang) const;
    std::string symbol() const;
    platform::ui::Color color() const;

private:
    Value m_value;
};

}  // namespace mv
