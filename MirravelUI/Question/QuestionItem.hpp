#pragma once
// One pending agent question or approval request as a card shows it: what is asked, the options, when an answer is
// needed, what happens by default, and where the item stands in its life. Plain values compared by content.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/QuestionHash.hpp"
#include "MirravelUI/Question/RequestStatus.hpp"

namespace mv {

// Points in time are seconds since 1970 (the platform clock's wall time).
using QuestionDate = double;

struct QuestionOption {
    std::string id;
    std::string label;
    bool recommended = false;
    bool operator==(const QuestionOption&) const = default;
};

struct QuestionAfter {
    int minutes = 0;
    std::string option;
    bool operator==(const QuestionAfter&) const = default;
};

class QuestionNeed {
public:
    enum Value : unsigned char { now, later };
    constexpr QuestionNeed(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static std::optional<QuestionNeed> fromRaw(std::string_view raw);
    std::string_view rawValue() const { return m_value == now ? "now" : "later"; }

private:
    Value m_value;
};

struct QuestionChoice {
    std::vector<std::string> options;
    std::optional<std::string> text;

    static QuestionChoice option(std::string id) { return {{std::move(id)}, std::nullopt}; }
    static QuestionChoice words(std::string text) { return {{}, std::move(text)}; }
    // A written answer counts only when no option is picked.
    std::optional<std::string> written() const { return options.empty() ? text : std::nullopt; }
    bool operator==(const QuestionChoice&) const = default;
};

struct QuestionReceipt {
    enum Case : unsigned char { sending, received, delivered };
    Case kind = sending;
    QuestionDate at = 0;  // received, delivered

    static QuestionReceipt makeSending() { return {sending, 0}; }
    static QuestionReceipt makeReceived(QuestionDate at) { return {received, at}; }
    static QuestionReceipt makeDelivered(QuestionDate at) { return {delivered, at}; }
    std::string spoken(MvLanguage lang) const;
    bool operator==(const QuestionReceipt&) const = default;
};

enum class QuestionRecovery { resend, changeAnswer, drop };

struct QuestionTrouble {
    struct Reason {
        enum Case : unsigned char { phoneOffline, macOffline, timeout, refused };
        Case kind = timeout;
        std::string text;  // refused
        Reason(Case c = timeout) : kind(c) {}
        static Reason makeRefused(std::string text) { Reason r(refused); r.text = std::move(text); return r; }
        bool operator==(const Reason&) const = default;
    };

    Reason reason;
    std::optional<std::string> machine;
    bool autoRetry = false;
    std::vector<QuestionRecovery> actions{QuestionRecovery::resend, QuestionRecovery::changeAnswer,
                                          QuestionRecovery::drop};

    std::string sentence(MvLanguage lang) const;
    bool operator==(const QuestionTrouble&) const = default;
};

// The wording of what happens when nobody answers.
struct QuestionDefault {
    static constexpr int mostMinutes = 10080;   // a week: a longer wait is worded as a week
    // The minutes are worded between 1 and mostMinutes.
    static std::string words(const std::optional<QuestionAfter>& after, MvLanguage lang);
};

struct QuestionItem {
    struct Kind {
        enum Case : unsigned char { choice, approval };
        Case kind = choice;
        std::string command;  // approval: what is to be run or changed, in full (the request's content)
        // approval: the agent's own description of the request, shown above the command; never in its place.
        std::optional<std::string> summary;
        Kind(Case c = choice) : kind(c) {}
        static Kind makeApproval(std::string command, std::optional<std::string> summary = std::nullopt) {
            Kind k(approval);
            k.command = std::move(command);
            k.summary = std::move(summary);
            return k;
        }
        bool operator==(const Kind&) const = default;
    };

    // The cases of the state, in their order.
    struct Open {
        bool operator==(const Open&) const = default;
    };
    struct Answered {
        std::string said;
        std::optional<RequestStatus> status;
        std::optional<std::string> note;
        bool alarm = false;
        bool canTakeBack = false;
        bool operator==(const Answered&) const = default;
    };
    struct Ended {
        std::optional<RequestStatus> status;
        std::optional<std::string> note;
        bool operator==(const Ended&) const = default;
    };
    struct Holding {
        QuestionChoice choice;
        QuestionDate until = 0;
        bool operator==(const Holding&) const = default;
    };
    struct Undelivered {
        QuestionChoice choice;
        QuestionTrouble trouble;
        bool operator==(const Undelivered&) const = default;
    };
    struct Sent {
        QuestionChoice choice;
        QuestionReceipt receipt;
        bool operator==(const Sent&) const = default;
    };
    using State = std::variant<Open, Answered, Ended, Holding, Undelivered, Sent>;

    std::string id;
    std::string title;
    std::optional<std::string> context;
    Kind kind;
    std::vector<QuestionOption> options;
    bool multiple = false;
    bool allowsText = false;
    State state = Open{};
    QuestionNeed needed = QuestionNeed::now;
    std::optional<std::string> consequence;
    std::optional<std::string> recommended;
    std::optional<QuestionAfter> after;
    std::optional<QuestionDate> faceVerifiedUntil;
    bool opensFullRequest = false;

    bool isOpen() const { return std::holds_alternative<Open>(state); }
    bool isApproval() const { return kind.kind == Kind::approval; }
    std::optional<std::string> defaultOption() const;
    std::vector<QuestionOption> orderedOptions() const;
    // The status of an answered or ended item; none in every other state.
    std::optional<RequestStatus> status() const;

    bool operator==(const QuestionItem&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::QuestionOption> {
    std::size_t operator()(const mv::QuestionOption& o) const { return mv::detail::hashAll(o.id, o.label, o.recommended); }
};
template <>
struct std::hash<mv::QuestionAfter> {
    std::size_t operator()(const mv::QuestionAfter& a) const { return mv::detail::hashAll(a.minutes, a.option); }
};
template <>
struct std::hash<mv::QuestionNeed> {
    std::size_t operator()(mv::QuestionNeed n) const { return static_cast<std::size_t>(n); }
};
template <>
struct std::hash<mv::QuestionChoice> {
    std::size_t operator()(const mv::QuestionChoice& c) const { return mv::detail::hashAll(c.options, c.text); }
};
template <>
struct std::hash<mv::QuestionReceipt> {
    std::size_t operator()(const mv::QuestionReceipt& r) const {
        return mv::detail::hashAll(static_cast<int>(r.kind), r.at);
    }
};
template <>
struct std::hash<mv::QuestionRecovery> {
    std::size_t operator()(mv::QuestionRecovery r) const { return static_cast<std::size_t>(r); }
};
template <>
struct std::hash<mv::QuestionTrouble::Reason> {
    std::size_t operator()(const mv::QuestionTrouble::Reason& r) const {
        return mv::detail::hashAll(static_cast<int>(r.kind), r.text);
    }
};
template <>
struct std::hash<mv::QuestionTrouble> {
    std::size_t operator()(const mv::QuestionTrouble& t) const {
        return mv::detail::hashAll(t.reason, t.machine, t.autoRetry, t.actions);
    }
};
template <>
struct std::hash<mv::QuestionItem::Kind> {
    std::size_t operator()(const mv::QuestionItem::Kind& k) const {
        return mv::detail::hashAll(static_cast<int>(k.kind), k.command, k.summary);
    }
};
template <>
struct std::hash<mv::QuestionItem::Open> {
    std::size_t operator()(const mv::QuestionItem::Open&) const { return 0; }
};
template <>
struct std::hash<mv::QuestionItem::Answered> {
    std::size_t operator()(const mv::QuestionItem::Answered& a) const {
        return mv::detail::hashAll(a.said, a.status, a.note, a.alarm, a.canTakeBack);
    }
};
template <>
struct std::hash<mv::QuestionItem::Ended> {
    std::size_t operator()(const mv::QuestionItem::Ended& e) const { return mv::detail::hashAll(e.status, e.note); }
};
template <>
struct std::hash<mv::QuestionItem::Holding> {
    std::size_t operator()(const mv::QuestionItem::Holding& h) const { return mv::detail::hashAll(h.choice, h.until); }
};
template <>
struct std::hash<mv::QuestionItem::Undelivered> {
    std::size_t operator()(const mv::QuestionItem::Undelivered& u) const {
        return mv::detail::hashAll(u.choice, u.trouble);
    }
};
template <>
struct std::hash<mv::QuestionItem::Sent> {
    std::size_t operator()(const mv::QuestionItem::Sent& s) const { return mv::detail::hashAll(s.choice, s.receipt); }
};
template <>
struct std::hash<mv::QuestionItem> {
    std::size_t operator()(const mv::QuestionItem& i) const {
        return mv::detail::hashAll(i.id, i.title, i.context, i.kind, i.options, i.multiple, i.allowsText, i.state,
                                   i.needed, i.consequence, i.recommended, i.after, i.faceVerifiedUntil,
                                   i.opensFullRequest);
    }
};
