#pragma once
// The life of a request after it was answered: its stage, the one status that speaks for several, and the small
// request vocabularies (kind, phase, answer) shared by the cards, the Mac's question store and the session rows.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/QuestionHash.hpp"
#include "platform/ui/Style.hpp"

namespace mv {

enum class RequestKind { approval, question };

class RequestPhase {
public:
    enum Value : unsigned char { waiting, answered, delivered, resulted, expired, withdrawn };
    constexpr RequestPhase(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // None for any text that is not one of the raw values exactly.
    static std::optional<RequestPhase> fromRaw(std::string_view raw);
    std::string_view rawValue() const;
    static const std::array<RequestPhase, 6>& allCases();

private:
    Value m_value;
};

struct RequestAnswer {
    enum Case : unsigned char { approved, rejected, option };
    Case kind = approved;
    std::string id;  // only for option

    static RequestAnswer makeApproved() { return {approved, {}}; }
    static RequestAnswer makeRejected() { return {rejected, {}}; }
    static RequestAnswer makeOption(std::string id) { return {option, std::move(id)}; }
    bool operator==(const RequestAnswer&) const = default;
};

struct RequestStatus {
    struct Stage {
        enum Case : unsigned char { handing, answered, delivered, resulted, expired, withdrawn, stuck, ended };
        Case kind = handing;
        std::string text;    // stuck, ended
        bool alarm = false;  // ended

        Stage(Case c = handing) : kind(c) {}
        static Stage makeStuck(std::string text) { Stage s(stuck); s.text = std::move(text); return s; }
        static Stage makeEnded(std::string text, bool alarm) {
            Stage s(ended); s.text = std::move(text); s.alarm = alarm; return s;
        }
        bool operator==(const Stage&) const = default;
    };

    Stage stage;
    std::optional<std::string> agent;

    RequestStatus(Stage stage, std::optional<std::string> agent = std::nullopt)
        : stage(std::move(stage)), agent(std::move(agent)) {}
    // Waiting has no status yet; every other phase gives the stage of the same name.
    static std::optional<RequestStatus> fromPhase(RequestPhase phase, std::optional<std::string> agent = std::nullopt);

    bool delivered() const;  // delivered or resulted
    bool hasResult() const;
    bool ended() const;      // ended (either alarm), expired or withdrawn
    int ticks() const;

    std::string sentence(MvLanguage lang) const;
    std::optional<std::string> symbol() const;
    platform::ui::Color color() const;  // the mark's colour
    platform::ui::Color ink() const;    // the sentence's colour

    // One status for several: an alarm first, else the live one least far along, else the first.
    static std::optional<RequestStatus> together(const std::vector<RequestStatus>& statuses);

    bool operator==(const RequestStatus&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::RequestAnswer> {
    std::size_t operator()(const mv::RequestAnswer& a) const {
        return mv::detail::hashAll(static_cast<int>(a.kind), a.id);
    }
};
template <>
struct std::hash<mv::RequestStatus::Stage> {
    std::size_t operator()(const mv::RequestStatus::Stage& s) const {
        return mv::detail::hashAll(static_cast<int>(s.kind), s.text, s.alarm);
    }
};
template <>
struct std::hash<mv::RequestStatus> {
    std::size_t operator()(const mv::RequestStatus& s) const { return mv::detail::hashAll(s.stage, s.agent); }
};
