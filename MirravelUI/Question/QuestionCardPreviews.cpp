// The question card in every state it is drawn in, in both designs and both languages.
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/QuestionCard.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

using Avail = BiometricCheck::Availability;
using Outcome = BiometricCheck::Outcome;

// The surface a card sits on: the card draws none of its own.
ui::View previewSurface(ui::View card) {
    return card.background(ui::ShapeStyle(MvColor::card()), ui::RoundedRectangle(20))
        .overlay(ui::RoundedRectangle(20).strokeBorder(ui::ShapeStyle(MvColor::hair()), 1))
        .padding(12);
}

ui::View previewCard(QuestionCardModel model, QuestionLayout layout, ApproveStyle style,
                     Avail availability = Avail::makeBiometric("Face ID")) {
    return previewSurface(ui::View(QuestionCard(std::move(model), layout, std::move(style)))
                              .environment(biometricCheck, BiometricCheck::stub(availability, Outcome::makePassed())));
}

const ApproveStyle kFace = ApproveStyle::makeHold("Face ID");
const ApproveStyle kTap = ApproveStyle::makeHold(std::nullopt);
const ApproveStyle kClick = ApproveStyle::makeClick();

QuestionCardModel one(MvLanguage lang, QuestionItem item) { return samples::card(lang, {std::move(item)}); }

QuestionTrouble previewTrouble() {
    QuestionTrouble t;
    t.reason = QuestionTrouble::Reason::timeout;
    t.machine = "Studio";
    return t;
}

}  // namespace

// ---- The newer design

UI_PREVIEW("QuestionCard/newer, approval waiting", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::approval(lang)), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, approval counting", ui::Size{400, 0}, [] {
    return samples::inLanguageAt([](MvLanguage lang, double now) {
        auto item = samples::approval(lang);
        item.state = QuestionItem::Holding{QuestionChoice::option("allow"), now + 2.2};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, approval frozen", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::approval(lang);
        item.state = QuestionItem::Sent{QuestionChoice::option("allow"), QuestionReceipt::makeSending()};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, approval dimmed while reject counts", ui::Size{400, 0}, [] {
    return samples::inLanguageAt([](MvLanguage lang, double now) {
        auto item = samples::approval(lang);
        item.state = QuestionItem::Holding{QuestionChoice::option("deny"), now + 1.4};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, approval without a check", ui::Size{400, 0}, [] {
    return samples::inLanguageAt([](MvLanguage lang, double now) {
        auto item = samples::approval(lang, true);
        item.faceVerifiedUntil = now + 42;
        return previewCard(one(lang, item), QuestionLayout::card, kTap, Avail::makePasscodeOnly());
    });
});

UI_PREVIEW("QuestionCard/newer, approval on a phone that cannot check", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::approval(lang)), QuestionLayout::card, kFace, Avail::makeNone());
    });
});

UI_PREVIEW("QuestionCard/newer, single choice", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::choice(lang)), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, single choice held", ui::Size{400, 0}, [] {
    return samples::inLanguageAt([](MvLanguage lang, double now) {
        auto item = samples::choice(lang);
        item.state = QuestionItem::Holding{QuestionChoice::option("week"), now + 2.6};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, several answers", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::several(lang)), QuestionLayout::card, kFace);
    });
});

// What went out of a several-answer question: the sent picks as picks and the written part beside them.
UI_PREVIEW("QuestionCard/newer, several answers not delivered", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::several(lang);
        item.state = QuestionItem::Undelivered{QuestionChoice{{"auth", "docs"}, lang.pick("文档只发英文版", "English docs only")},
                                               previewTrouble()};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW(
    "QuestionCard/newer, written answer open", ui::Size{400, 0},
    [] {
        return samples::inLanguage([](MvLanguage lang) {
            return previewCard(one(lang, samples::choice(lang)), QuestionLayout::card, kFace);
        });
    },
    [](ui::Host& host) {
        host.tap(ui::byId("question-other-link"));
        const auto lang = host.environmentValue().get(ui::env::language);
        host.typeText(ui::byId("question-text"), lang == ui::Language::zh ? "留到周五" : "Keep it until Friday");
    });

UI_PREVIEW("QuestionCard/newer, written answer only", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::written(lang)), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, settled with Withdraw", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto answered = samples::choice(lang);
        answered.state = QuestionItem::Answered{lang.pick("留一周", "Keep a week"), std::nullopt,
                                                lang.pick("Agent 收到了", "The agent has it"), false, true};
        auto ended = samples::approval(lang, false, "q-ended");
        ended.state = QuestionItem::Ended{std::nullopt, lang.pick("这个请求已过期", "This request expired")};
        return previewCard(samples::card(lang, {answered, ended}), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, not delivered", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::choice(lang);
        item.state = QuestionItem::Undelivered{QuestionChoice::option("week"), previewTrouble()};
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW("QuestionCard/newer, long context folded", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::choice(lang);
        item.context = samples::longContext(lang);
        return previewCard(one(lang, item), QuestionLayout::card, kFace);
    });
});

UI_PREVIEW(
    "QuestionCard/newer, long context opened", ui::Size{400, 0},
    [] {
        return samples::inLanguage([](MvLanguage lang) {
            auto item = samples::choice(lang);
            item.context = samples::longContext(lang);
            return previewCard(one(lang, item), QuestionLayout::card, kFace);
        });
    },
    [](ui::Host& host) { host.tap(ui::byId("question-context-more")); });

namespace {
QuestionCardModel laterCard(MvLanguage lang) {
    auto now = samples::choice(lang);
    auto later = samples::written(lang);
    later.needed = QuestionNeed::later;
    auto alsoLater = samples::several(lang);
    alsoLater.needed = QuestionNeed::later;
    return samples::card(lang, {later, now, alsoLater});
}
}  // namespace

UI_PREVIEW("QuestionCard/newer, items that can wait folded", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) { return previewCard(laterCard(lang), QuestionLayout::card, kFace); });
});

UI_PREVIEW(
    "QuestionCard/newer, items that can wait opened", ui::Size{400, 0},
    [] {
        return samples::inLanguage([](MvLanguage lang) {
            auto model = laterCard(lang);
            model.away = true;
            return previewCard(model, QuestionLayout::card, kFace);
        });
    },
    [](ui::Host& host) { host.tap(ui::byId("question-later-fold")); });

UI_PREVIEW("QuestionCard/newer, accessibility text size", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(samples::card(lang, {samples::choice(lang), samples::approval(lang)}), QuestionLayout::card,
                           kFace)
            .environment(ui::env::dynamicTypeSize, ui::DynamicTypeSize::accessibility2);
    });
});

UI_PREVIEW("QuestionCard/Mac panel", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto model = samples::card(lang, {samples::approval(lang, true), samples::choice(lang)});
        return previewSurface(ui::View(QuestionCard(model, QuestionLayout::feed, kClick))
                                  .padding(16)
                                  .modifier(useQuestionMac(QuestionMac{"q-approval"})));
    });
});

UI_PREVIEW("QuestionCard/Mac panel, hidden characters shown", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::approval(lang, true);
        // A right-to-left override would make the file read as a picture; a NUL would end the text early.
        item.kind = QuestionItem::Kind::makeApproval(std::string("cp build/\u202Egnp.sh ~/bin/\0; rm -rf ~/.ssh", 41),
                                                     item.kind.summary);
        auto model = samples::card(lang, {item});
        return previewSurface(ui::View(QuestionCard(model, QuestionLayout::feed, kClick))
                                  .padding(16)
                                  .modifier(useQuestionMac(QuestionMac{item.id})));
    });
});

// ---- The classic design

UI_PREVIEW("QuestionCard/classic, two items", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto model = samples::card(lang, {samples::approval(lang, true), samples::choice(lang)});
        model.impact = lang.pick("发布要等这两件事定下来。", "The release waits until both are settled.");
        return previewCard(model, QuestionLayout::card, kClick);
    });
});

UI_PREVIEW(
    "QuestionCard/classic, command opened", ui::Size{400, 0},
    [] {
        return samples::inLanguage([](MvLanguage lang) {
            return previewCard(one(lang, samples::approval(lang, true)), QuestionLayout::card, kClick);
        });
    },
    [](ui::Host& host) { host.tap(ui::byId("approval-command")); });

UI_PREVIEW("QuestionCard/classic, several answers", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return previewCard(one(lang, samples::several(lang)), QuestionLayout::card, kClick);
    });
});

UI_PREVIEW("QuestionCard/classic, inline replies", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto model = samples::card(lang, {samples::choice(lang)});
        model.impact = lang.pick("迁移停在第三步。", "The migration stops at step three.");
        // An inline card has no inset of its own: the content around it gives it room.
        return previewSurface(ui::View(QuestionCard(model, QuestionLayout::inline_, kClick)).padding(16));
    });
});

UI_PREVIEW("QuestionCard/classic, settled with Withdraw", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto answered = samples::approval(lang, true);
        answered.state = QuestionItem::Answered{lang.pick("允许", "Allowed"), RequestStatus(RequestStatus::Stage::delivered),
                                                std::nullopt, false, true};
        return previewCard(one(lang, answered), QuestionLayout::card, kClick);
    });
});

UI_PREVIEW("QuestionCard/classic, not delivered", ui::Size{400, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto item = samples::approval(lang);
        item.state = QuestionItem::Undelivered{QuestionChoice::option("allow"), previewTrouble()};
        return previewCard(one(lang, item), QuestionLayout::card, kClick);
    });
});

}  // namespace mv
