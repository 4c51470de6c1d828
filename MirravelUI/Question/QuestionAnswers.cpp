#include "MirravelUI/Question/QuestionAnswers.hpp"

#include <algorithm>

#include "MirravelUI/Controls/Keycap.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/AnswerField.hpp"
#include "MirravelUI/Question/AnswerRow.hpp"
#include "MirravelUI/Question/HeldAccessibility.hpp"
#include "MirravelUI/Question/MacHover.hpp"
#include "MirravelUI/Question/QuestionCountdown.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionOtherField.hpp"
#include "MirravelUI/Question/QuestionPress.hpp"
#include "MirravelUI/Question/QuestionSendGuard.hpp"
#include "MirravelUI/Question/QuestionSpeech.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<std::string> QuestionAnswers::keycap(const std::optional<QuestionMac>& mac, const std::string& item,
                                                   size_t index) {
    if (!mac || !mac->keyed || *mac->keyed != item || index > 8) return std::nullopt;
    return std::to_string(index + 1);
}

bool QuestionAnswers::maySend(const QuestionPhase& phase, bool busy) {
    // Held: the countdown is already sending it. Frozen: it is on its way, so a second send would repeat it.
    return !busy && std::holds_alternative<QuestionPhase::Open>(phase.value);
}

ui::View QuestionAnswers::blockFace(ui::View label, bool dark, std::optional<QuestionDate> heldUntil, double holdTotal) {
    auto shape = ui::RoundedRectangle(14);
    if (heldUntil) label = label.overlay(QuestionCountdown{*heldUntil, holdTotal, shape, 6});
    return label.modifier(MacHover{shape, dark})
        .background(dark ? ui::ShapeStyle(MvColor::ink()) : ArtFill(), shape)
        .contentShape(shape);
}

namespace {

bool answersContain(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct AnswersDraw {
    const QuestionAnswers& v;
    MvLanguage lang;
    bool reduceMotion;
    bool large;
    ui::DynamicTypeSize typeSize;
    std::optional<QuestionMac> mac;
    ui::State<bool> writing;
    ui::State<std::string> ownText;
    ui::State<bool> focused;
    ui::State<int> macFocusRequest;
    ui::State<bool> macFocused;
    std::string space;
    QuestionSendGuard guard;
    std::vector<QuestionOption> ordered;

    const QuestionItem& item() const { return v.item; }
    bool sent() const { return std::holds_alternative<QuestionItem::Sent>(item().state); }
    const QuestionPhase::Holding* holding() const { return std::get_if<QuestionPhase::Holding>(&v.phase.value); }
    const QuestionPhase::Frozen* frozen() const { return std::get_if<QuestionPhase::Frozen>(&v.phase.value); }
    bool isOpen() const { return std::holds_alternative<QuestionPhase::Open>(v.phase.value); }
    bool locked() const { return !isOpen() || v.busy; }
    bool shownWriter() const { return writing.get() && !sent(); }
    std::optional<ui::Animation> motion(ui::Animation a) const {
        return reduceMotion ? std::nullopt : std::optional<ui::Animation>(a);
    }
    std::optional<ui::Animation> layoutMotion() const { return motion(ui::Animation::spring(0.3, 0.85, 0)); }

    ui::Binding<std::string> text() const {
        if (v.actions.written) return v.actions.written(item().id);
        return ownText.binding();
    }
    // A written answer held or frozen: no option picked and some text.
    std::optional<std::string> writtenChoice() const {
        auto choice = v.phase.choice();
        if (!choice || !choice->options.empty() || !choice->text) return std::nullopt;
        return choice->text;
    }
    std::optional<std::string> writtenFrozen() const {
        if (!frozen() || sent()) return std::nullopt;
        const auto& c = frozen()->choice;
        if (!c.options.empty()) return std::nullopt;
        return c.text.value_or("");
    }

    std::function<void()> sendAction() const {
        auto t = text();
        auto phase = v.phase;
        const bool busy = v.busy;
        auto g = guard;
        auto f = focused;
        auto acts = v.actions;
        auto id = item().id;
        return [t, phase, busy, g, f, acts, id] {
            const auto trimmed = QuestionOtherField::sendable(t.get());
            if (!trimmed) return;
            if (!QuestionAnswers::maySend(phase, busy)) return;
            if (!g.take()) return;
            f.set(false);
            g.send(acts, id, {}, trimmed);
        };
    }

    // ---- Options

    ui::View option(const QuestionOption& o, bool single) const {
        auto choice = v.phase.choice();
        const bool held = holding() && answersContain(holding()->choice.options, o.id);
        const bool picked = choice && answersContain(choice->options, o.id);
        const bool isDefault = item().defaultOption() == std::optional<std::string>(o.id);
        const bool strong = isOpen() ? isDefault : frozen() ? picked : false;
        const bool faded = holding() ? !held : frozen() ? !picked : false;
        std::optional<std::string> defaultLine;
        if (isDefault && item().needed == QuestionNeed::now && isOpen())
            defaultLine = QuestionDefault::words(item().after, lang);

        std::vector<ui::View> row;
        auto index = std::find(ordered.begin(), ordered.end(), o);
        if (index != ordered.end()) {
            if (auto key = QuestionAnswers::keycap(mac, item().id, size_t(index - ordered.begin())))
                row.push_back(Keycap(*key, strong));
            else if (!single && QuestionAnswers::keycap(mac, item().id, 0))
                // Past the ninth option there is no digit: the room of one keeps the labels in line.
                row.push_back(ui::View(Keycap("9", false)).opacity(0).accessibilityHidden());
        }
        ui::View words = ui::Text(o.label);
        if (single) words = words.lineLimit(1).fixedSize(true, false);
        else words = words.multilineTextAlignment(ui::TextAlignment::leading).fixedSize(false, true);
        row.push_back(words);
        if (!single) row.push_back(ui::Spacer(0));

        ui::View label = ui::HStack(ui::VAlign::center, 8, row)
                             .opacity(held ? 0 : 1)
                             .font(ui::Font::body().weight(ui::Weight::semibold))
                             .foregroundColor(strong ? MvColor::onInk() : MvColor::ink())
                             .padding(ui::EdgeInsets{13, 14, 13, 14})
                             .frame(ui::Frame().maxWidth(ui::infinity).minHeight(48).alignment(
                                 single ? ui::Alignment::center() : ui::Alignment::leading()));
        label = QuestionAnswers::blockFace(label, strong, held ? std::optional<QuestionDate>(holding()->until) : std::nullopt,
                                           v.actions.holdTotal());

        auto acts = v.actions;
        auto id = item().id;
        auto g = guard;
        const std::string optionID = o.id;
        auto action = [held, acts, id, g, optionID] {
            if (held) {
                if (acts.cancelHold) acts.cancelHold(id);
                return;
            }
            if (!g.take()) return;
            g.send(acts, id, {optionID}, std::nullopt);
        };
        const bool disabled = v.busy || frozen() || (holding() && !held);
        ui::View button = ui::Button(label, action)
                              .buttonStyle(QuestionPress::style())
                              .disabled(disabled)
                              .accessibilityLabel(defaultLine ? spokenList({o.label, *defaultLine}, lang) : o.label)
                              .modifier(HeldAccessibility{held, holding() ? std::optional<QuestionDate>(holding()->until)
                                                                          : std::nullopt,
                                                          [acts, id] {
                                                              if (acts.cancelHold) acts.cancelHold(id);
                                                          }})
                              .accessibilityIdentifier(held ? "question-hold" : "option-" + o.id)
                              .opacity(faded ? 0.45 : 1);
        // The line hangs under the button by its own height, which grows with the text size.
        const double hang = ui::scaledMetric(14, typeSize, ui::TextStyle::caption2);
        if (defaultLine)
            button = button
                         .overlay(ui::Text(*defaultLine)
                                      .font(ui::Font::caption2())
                                      .foregroundStyle(ArtInk(3))
                                      .lineLimit(1)
                                      .fixedSize()
                                      .accessibilityHidden()
                                      .accessibilityIdentifier("question-default")
                                      .offset(14, hang),
                                  ui::Alignment::bottomLeading())
                         .padding(ui::Edge::bottom, hang);
        return button.id(o.id);
    }

    // ---- The link and the written answer

    ui::View link(bool words) const {
        const bool disabled = v.busy || !isOpen();
        std::vector<ui::View> row;
        auto key = QuestionAnswers::keycap(mac, item().id, ordered.size());
        if (key) row.push_back(Keycap(*key, false));
        row.push_back(ui::Image::system("square.and.pencil")
                          .font(ui::Font::body().weight(ui::Weight::semibold))
                          .matchedGeometryEffect("mark", space));
        if (words)
            row.push_back(ui::Text(lang.pick("其他…", "Something else…"))
                              .font(ui::Font::body().weight(ui::Weight::semibold))
                              .lineLimit(1)
                              .fixedSize());
        auto label = ui::HStack(ui::VAlign::center, 6, row)
                         .foregroundStyle(ArtInk(2))
                         .padding(ui::Edge::horizontal, words ? 16 : key ? 10 : 0)
                         .frame(ui::Frame().minWidth(48).minHeight(48))
                         .modifier(MacHover{ui::Capsule(), false})
                         .background(ui::Capsule().fill(ArtFill()).matchedGeometryEffect("other", space))
                         .contentShape(ui::Capsule())
                         .opacity(disabled && (!writing.get() || sent()) ? 0.45 : 1);
        auto w = writing;
        auto f = focused;
        auto request = macFocusRequest;
        auto anim = layoutMotion();
        return ui::Button(label,
                          [w, f, request, anim] {
                              ui::withAnimation(anim, [&] { w.set(true); });
                              f.set(true);
                              request.set(request.get() + 1);
                          })
            .buttonStyle(QuestionPress::style())
            .disabled(disabled)
            .accessibilityLabel(lang.pick("其他回答", "Something else"))
            .accessibilityIdentifier("question-other-link");
    }

    ui::View field(bool isLocked) const {
        const std::string placeholder = lang.pick("写下你的回答", "Write your answer");
        if (mac)
            return ui::View(AnswerField{text(), macFocused.binding(), macFocusRequest.get(), 0, placeholder, sendAction()})
                .disabled(isLocked)
                .padding(ui::Edge::vertical, 14)
                .accessibilityIdentifier("question-text");
        auto t = text();
        auto send = sendAction();
        return ui::TextField(placeholder, t, ui::Axis::vertical)
            .lineLimit(5)
            .textFieldStyle("plain")
            .submitLabel("send")
            .focused(focused.binding())
            .font(ui::Font::body())
            .foregroundColor(MvColor::ink())
            .disabled(isLocked)
            .padding(ui::Edge::vertical, 13)
            .accessibilityIdentifier("question-text")
            // Return sends: a line feed typed or pasted is taken out and the answer goes.
            .onChange(t.get(), std::function<void(const std::string&)>([t, send](const std::string& now) {
                          if (now.find('\n') == std::string::npos) return;
                          std::string flat;
                          for (char c : now)
                              if (c != '\n') flat += c;
                          t.set(flat);
                          send();
                      }));
    }

    ui::View writer(bool alone) const {
        const bool isLocked = locked();
        const auto* held = holding();
        const bool heldWritten = held && held->choice.options.empty() && held->choice.text.has_value();
        const bool empty = !QuestionOtherField::sendable(text().get());
        auto acts = v.actions;
        auto id = item().id;

        ui::View trailing;
        if (heldWritten) {
            trailing = ui::Button(ui::View(QuestionCountdown{held->until, v.actions.holdTotal(), ui::Capsule(), 12})
                                      .frame(ui::Frame().height(34))
                                      .fixedSize(true, false)
                                      .background(ArtFill(), ui::Capsule())
                                      .contentShape(ui::Capsule()),
                                  [acts, id] {
                                      if (acts.cancelHold) acts.cancelHold(id);
                                  })
                           .buttonStyle(ui::ButtonStyle::plain)
                           .accessibilityLabel(lang.pick("即将发出，点按撤回", "About to send. Tap to undo"))
                           .accessibilityIdentifier("question-hold")
                           .padding(ui::Edge::bottom, 7);
        } else if (!empty && QuestionAnswers::maySend(v.phase, false)) {
            // No send button once the answer is on its way: a frozen answer cannot be sent a second time.
            trailing = ui::Button(ui::Image::system("arrow.up")
                                      .font(ui::Font::subheadline().weight(ui::Weight::bold))
                                      .foregroundColor(MvColor::onInk())
                                      .frame(34, 34)
                                      .background(ui::ShapeStyle(MvColor::ink()), ui::Circle())
                                      .contentShape(ui::Circle()),
                                  sendAction())
                           .buttonStyle(ui::ButtonStyle::plain)
                           .disabled(v.busy)
                           .accessibilityLabel(lang.pick("发送回答", "Send answer"))
                           .accessibilityIdentifier("question-send")
                           .padding(ui::Edge::bottom, 7)
                           .transition(ui::Transition::scale(0.00001).combined(ui::Transition::opacity()));
        }
        auto capsule = ui::HStack(ui::VAlign::bottom, 6, {field(isLocked), trailing})
                           .padding(ui::EdgeInsets{0, 16, 0, 7})
                           .frame(ui::Frame().maxWidth(ui::infinity).minHeight(48))
                           .background(ui::RoundedRectangle(24).fill(ArtFill()).matchedGeometryEffect("other", space))
                           .animation(motion(ui::Animation::spring(0.2, 0.85, 0)), empty);
        std::vector<ui::View> row{capsule};
        if (!alone) {
            auto w = writing;
            auto f = focused;
            auto t = text();
            auto anim = layoutMotion();
            row.push_back(ui::Button(ui::Image::system("xmark")
                                         .font(ui::Font::body().weight(ui::Weight::bold))
                                         .foregroundStyle(ArtInk(2))
                                         .matchedGeometryEffect("mark", space)
                                         .frame(48, 48)
                                         .background(ArtFill(), ui::Circle())
                                         .contentShape(ui::Circle()),
                                     [w, f, t, anim] {
                                         ui::withAnimation(anim, [&] {
                                             w.set(false);
                                             t.set("");
                                         });
                                         f.set(false);
                                     })
                              .buttonStyle(ui::ButtonStyle::plain)
                              .disabled(isLocked)
                              .opacity(isLocked ? 0.45 : 1)
                              .accessibilityLabel(lang.pick("不写了", "Close"))
                              .accessibilityIdentifier("question-other-close"));
        }
        return ui::HStack(ui::VAlign::bottom, 8, row).frame(ui::Frame().maxWidth(ui::infinity));
    }

    ui::View writtenBlock(const std::string& words) const {
        return ui::Text(words)
            .font(ui::Font::body().weight(ui::Weight::semibold))
            .foregroundColor(MvColor::onInk())
            .multilineTextAlignment(ui::TextAlignment::leading)
            .fixedSize(false, true)
            .padding(ui::EdgeInsets{12, 14, 12, 14})
            .frame(ui::Frame().maxWidth(ui::infinity).minHeight(48).alignment(ui::Alignment::leading()))
            .background(ui::ShapeStyle(MvColor::ink()), ui::RoundedRectangle(14))
            .accessibilityIdentifier("question-written");
    }

    // ---- Arrangements

    ui::View rowLayout() const {
        const bool shown = shownWriter();
        std::vector<ui::View> buttons;
        for (const auto& o : ordered) buttons.push_back(option(o, true));
        if (item().allowsText && !shown) buttons.push_back(link(mac.has_value()).layoutValue(AnswerRow::Grows, false));
        std::vector<ui::View> layers{AnswerRow(8)(buttons).opacity(shown ? 0 : 1).allowsHitTesting(!shown)};
        if (shown) layers.push_back(writer(false));
        return ui::ZStack(layers);
    }

    ui::View columnLayout() const {
        std::vector<ui::View> rows;
        for (const auto& o : ordered) rows.push_back(option(o, false));
        if (item().allowsText) rows.push_back(shownWriter() ? writer(false) : link(true));
        return ui::VStack(ui::HAlign::leading, 8, rows);
    }

    ui::View arrangement() const {
        if (item().options.empty()) {
            if (auto w = writtenFrozen()) return writtenBlock(*w);
            return writer(true);
        }
        if (auto w = writtenFrozen()) {
            std::vector<ui::View> rows;
            for (const auto& o : ordered) rows.push_back(option(o, false));
            rows.push_back(writtenBlock(*w));
            return ui::VStack(ui::HAlign::leading, 8, rows);
        }
        if (large) return columnLayout();
        return ui::ViewThatFits({rowLayout(), columnLayout()}, ui::Axis::horizontal);
    }
};

}  // namespace

ui::View QuestionAnswers::body(ui::Context& ctx) const {
    AnswersDraw d{*this,
                  ctx.env(mvLanguage),
                  ctx.env(ui::env::reduceMotion),
                  ui::isAccessibilitySize(ctx.env(ui::env::dynamicTypeSize)),
                  ctx.env(ui::env::dynamicTypeSize),
                  ctx.env(questionMac),
                  ctx.state<bool>("writing", false),
                  ctx.state<std::string>("ownText"),
                  ctx.state<bool>("focused", false),
                  ctx.state<int>("macFocusRequest", 0),
                  ctx.state<bool>("macFocused", false),
                  ctx.identity(),
                  QuestionSendGuard::in(ctx, item, busy),
                  item.orderedOptions()};

    std::optional<int> writeRequest;
    if (d.mac)
        if (auto it = d.mac->write.find(item.id); it != d.mac->write.end()) writeRequest = it->second;

    auto writing = d.writing;
    auto request = d.macFocusRequest;
    auto text = d.text();
    const bool open = d.isOpen();
    const bool onMac = d.mac.has_value();
    const bool sent = d.sent();
    const bool hasOptions = !item.options.empty();
    auto acts = actions;
    auto id = item.id;
    auto anim = d.layoutMotion();
    const auto written = d.writtenChoice();

    return d.guard.watch(d.arrangement())
        .animation(anim, d.writing.get())
        // The Mac panel asks this item's written answer to open and take the keyboard.
        .onChange(writeRequest, std::function<void(const std::optional<int>&)>([open, writing, request](const std::optional<int>& n) {
                      if (!n || !open) return;
                      writing.set(true);
                      request.set(request.get() + 1);
                  }))
        // An unsent text the owner kept reopens the written answer.
        .onAppear([onMac, text, open, writing] {
            if (onMac && open && !text.get().empty()) writing.set(true);
        })
        .task(written ? "written:" + *written : "none",
              [written, text, writing, sent](ui::TaskHandle) {
                  if (!written) return;
                  if (text.get().empty()) text.set(*written);
                  writing.set(!sent);
              })
        .onChange(d.macFocused.get(), std::function<void(const bool&)>([acts, id, hasOptions, text, writing, anim](const bool& now) {
                      if (acts.writing) acts.writing(id, now);
                      if (!now && hasOptions && !QuestionOtherField::sendable(text.get()))
                          ui::withAnimation(anim, [&] { writing.set(false); });
                  }));
}

}  // namespace mv
