#pragma once
// Helpers of the question card tests: actions that record what the card asked for, and a host of one card.
#include <optional>
#include <string>
#include <vector>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/QuestionCard.hpp"
#include "MirravelUI/Question/QuestionContentKey.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/TextView.hpp"

namespace mv::testkit {

struct CardRecorder {
    struct Answer {
        std::string item;
        std::vector<std::string> options;
        std::optional<std::string> text;
        bool operator==(const Answer&) const = default;
    };
    std::vector<Answer> answers;
    std::vector<std::string> cancels, takeBacks, resends, changes, drops, verified;
    std::vector<std::pair<std::string, bool>> writings;
    std::vector<std::pair<std::string, BiometricFailure::Value>> failures;
    int laters = 0;
    bool offersLater = true;
    // Called after each recorded answer, so a test can move the item on as an owner would.
    std::function<void(const Answer&)> onAnswer;

    QuestionCardActions actions() {
        QuestionCardActions a(
            [this](const std::string& id, const std::vector<std::string>& options, const std::optional<std::string>& text) {
                answers.push_back({id, options, text});
                if (onAnswer) onAnswer(answers.back());
            },
            [this](const std::string& id) { takeBacks.push_back(id); },
            offersLater ? std::function<void()>([this] { ++laters; }) : std::function<void()>());
        a.cancelHold = [this](const std::string& id) { cancels.push_back(id); };
        a.resend = [this](const std::string& id) { resends.push_back(id); };
        a.changeAnswer = [this](const std::string& id) { changes.push_back(id); };
        a.drop = [this](const std::string& id) { drops.push_back(id); };
        a.verified = [this](const std::string& id, AuthContext) { verified.push_back(id); };
        a.approvalFailed = [this](const std::string& id, BiometricFailure f) { failures.push_back({id, f}); };
        a.writing = [this](const std::string& id, bool on) { writings.push_back({id, on}); };
        return a;
    }
};

// Lets the turns after a change run: the clock's work due now, then a redraw, a few times over.
inline void settle(platform::loop::ManualClock& clock, platform::ui::Host& host, int turns = 4) {
    for (int i = 0; i < turns; ++i) {
        clock.advance(0);
        host.update();
    }
}

// While it lives every content hashes alike: only the bytes themselves can tell two contents apart.
struct OneHashForAll {
    OneHashForAll() {
        QuestionContentKey::useHasher([](std::string_view) -> std::size_t { return 7; });
    }
    ~OneHashForAll() { QuestionContentKey::useHasher(nullptr); }
    OneHashForAll(const OneHashForAll&) = delete;
    OneHashForAll& operator=(const OneHashForAll&) = delete;
};

// An open item of the given kind, for tables of cases.
inline QuestionItem openQuestion(std::string id, std::vector<std::string> optionIDs, bool allowsText = false) {
    QuestionItem q;
    q.id = std::move(id);
    q.title = "Question " + q.id;
    for (auto& o : optionIDs) q.options.push_back({o, "Option " + o, false});
    q.allowsText = allowsText;
    return q;
}
inline QuestionItem openApproval(std::string id, std::string command = "npm test") {
    QuestionItem q;
    q.id = std::move(id);
    q.title = "Allow " + q.id + "?";
    q.kind = QuestionItem::Kind::makeApproval(std::move(command));
    return q;
}

inline QuestionCardModel cardOf(std::vector<QuestionItem> items) {
    QuestionCardModel m;
    m.id = "card";
    m.who = Who::claude();
    m.session = "session-1";
    m.taskTitle = "Move the orders table";
    m.urgency = "Waiting 4 min";
    m.machine = "Studio";
    m.items = std::move(items);
    return m;
}

// A stub check that always reports the availability and passes.
inline BiometricCheck checkWith(BiometricCheck::Availability a,
                                BiometricCheck::Outcome o = BiometricCheck::Outcome::makePassed()) {
    return BiometricCheck::stub(std::move(a), std::move(o));
}

struct CardShow {
    QuestionLayout layout = QuestionLayout::card;
    ApproveStyle style = ApproveStyle::makeHold(std::nullopt);
    std::set<std::string> busy;
    std::optional<QuestionMac> mac;
    MvLanguage lang = MvLanguage::en;
    BiometricCheck check = checkWith(BiometricCheck::Availability::makeBiometric("Face ID"));
    bool reduceMotion = false;
    platform::ui::DynamicTypeSize typeSize = platform::ui::DynamicTypeSize::large;
    double width = 400;
};

// Shows a card in a host with the given surroundings.
inline void showCard(platform::ui::Host& host, const QuestionCardModel& model, const QuestionCardActions& actions,
                     const CardShow& s = {}) {
    platform::ui::View card = QuestionCard(model, s.layout, s.style, s.busy, actions);
    if (s.mac) card = card.modifier(useQuestionMac(*s.mac));
    host.setRoot(card.environment(mvLanguage, s.lang)
                     .environment(biometricCheck, s.check)
                     .environment(platform::ui::env::reduceMotion, s.reduceMotion)
                     .environment(platform::ui::env::dynamicTypeSize, s.typeSize));
    host.layout({s.width, 0});
}

// Clicks into an answer field (a hosted text view) and types as a person would; false when it took no focus.
inline bool typeInField(platform::ui::Host& host, const std::shared_ptr<platform::ui::ResponderWindow>& window,
                        const std::string& id, const std::string& text) {
    host.tap(platform::ui::byId(id));
    auto* editor = window->firstResponder();
    if (!editor) return false;
    editor->insertText(text);
    host.update();
    return true;
}

}  // namespace mv::testkit
