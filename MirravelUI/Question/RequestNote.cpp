#include "MirravelUI/Question/RequestNote.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateKind.hpp"

namespace mv {

std::optional<RequestNote> RequestNote::fromRaw(std::string_view raw) {
    if (raw == "newer_question") return RequestNote(newerQuestion);
    if (raw == "session_stopped") return RequestNote(sessionStopped);
    return std::nullopt;
}

std::string_view RequestNote::rawValue() const {
    return m_value == newerQuestion ? "newer_question" : "session_stopped";
}

const std::array<RequestNote, 2>& RequestNote::allCases() {
    static const std::array<RequestNote, 2> all{newerQuestion, sessionStopped};
    return all;
}

// A stopped session reads, looks and colours as the lost state of the state vocabulary.
std::string RequestNote::word(MvLanguage lang) const {
    if (m_value == newerQuestion) return lang.pick("后来又问了新问题", "A newer question was asked");
    return StateKind(StateKind::lost).word(lang);
}

std::string RequestNote::symbol() const {
    return m_value == newerQuestion ? std::string("ellipsis.bubble") : std::string(StateKind(StateKind::lost).symbol());
}

platform::ui::Color RequestNote::color() const {
    return m_value == newerQuestion ? MvColor::mute() : StateKind(StateKind::lost).color();
}

}  // namespace mv
