#include "main/Settings/AgentUseConsentSheet.hpp"

#include "MirravelUI/Controls/MvSeenEnd.hpp"
#include "MirravelUI/Question/QuestionContentKey.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondDraftMark.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
// The service's words are shown whole, with their hidden characters made visible.
std::string consentVisible(const std::string& s) { return MvVisibleText::escaped(s); }

// Names one exact wording: the words read to their end are these and no others.
std::string wordsKey(const std::string& version, const VondAgentUseConsent::Words& w) {
    QuestionContentKey::Fields f;
    f.add(w.title).add(w.agree).add(w.decline).add(static_cast<long long>(w.body.size()));
    for (const auto& p : w.body) f.add(p);
    return QuestionContentKey::of(version, f.take());
}
}  // namespace

ui::View AgentUseConsentSheet::body(ui::Context& ctx) const {
    VondAgentUseConsentModel* m = model;
    const bool zh = shellChinese(ctx);
    const auto found = consent.words(zh);
    const bool busy = m->busy.get();
    // Agreeing belongs to the words read to their end: another record under the sheet is read from its start.
    auto read = ctx.state<std::string>("readToEnd");
    std::vector<ui::View> parts;
    if (!found) {
        // Nothing to agree to: the sheet says so and can only be closed, which switches nothing on.
        parts.push_back(ui::Text(zh ? "同意条款" : "Consent").font(ui::Font::title3().weight(ui::Weight::semibold)));
        parts.push_back(ui::Label(zh ? "条款没法显示：同步服务没给出可读的文字。没有同意，也没有打开任何设置。"
                                     : "The terms can't be shown: the sync service sent no wording to read. Nothing was agreed "
                                       "to or switched on.",
                                  "exclamationmark.triangle")
                            .foregroundColor(MvColor::risk())
                            .fixedSize(false, true)
                            .accessibilityIdentifier("agent-use-consent-no-terms"));
        parts.push_back(ui::Spacer());
        parts.push_back(ui::HStack(ui::VAlign::center, 8,
                                   {ui::Spacer(),
                                    ui::Button(zh ? "关闭" : "Close", [m] { m->close(); })
                                        .disabled(busy)
                                        .accessibilityIdentifier("agent-use-consent-decline"),
                                    ui::Button(zh ? "同意" : "Agree", [] {})
                                        .buttonStyle(ui::ButtonStyle::borderedProminent)
                                        .disabled(true)
                                        .accessibilityIdentifier("agent-use-consent-agree")}));
    } else {
        const auto& words = *found;
        const auto body = std::make_shared<const std::vector<std::string>>(words.body);
        const int n = static_cast<int>(body->size());
        // The paragraphs are made near the screen only; a mark of no height after the last counts once it was
        // measured inside the box.
        auto stack = ui::LazyVStack(ui::HAlign::leading, 10, n + 1, [body, n](int i) -> ui::View {
            if (i == n) return MvSeenEnd::last(ui::View(ui::Color::clear()).frame(ui::Frame().height(0)));
            return ui::Text(consentVisible((*body)[static_cast<size_t>(i)]))
                .fixedSize(false, true)
                .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                .accessibilityIdentifier("agent-use-consent-paragraph-" + std::to_string(i));
        });
        const auto shown = consent;
        const std::string key = wordsKey(consent.version, words);
        parts.push_back(ui::Text(consentVisible(words.title)).font(ui::Font::title3().weight(ui::Weight::semibold)));
        parts.push_back(MvSeenEnd::watch(ui::ScrollView(stack.frame(ui::Frame().maxWidth(ui::infinity))),
                                         [read, key] {
                                             if (read.get() != key) read.set(key);
                                         },
                                         "agent-use-consent-end")
                            .id("consent-body-" + key));
        const bool readToEnd = read.get() == key;
        if (m->failed.get())
            if (const auto& note = m->note.get())
                parts.push_back(ui::Label(*note, "exclamationmark.triangle").font(ui::Font::callout()).foregroundColor(MvColor::risk())
                                    .accessibilityIdentifier("agent-use-consent-note"));
        if (!readToEnd)
            parts.push_back(ui::Label(zh ? "滚到最后才能同意" : "Scroll to the end to agree", "chevron.down")
                                .font(ui::Font::caption())
                                .foregroundColor(MvColor::ink2())
                                .accessibilityIdentifier("agent-use-consent-more"));
        parts.push_back(ui::HStack(ui::VAlign::center, 8,
                                   {ui::Spacer(),
                                    ui::Button(consentVisible(words.decline), [m] { m->decline(); }).disabled(busy).accessibilityIdentifier("agent-use-consent-decline"),
                                    ui::Button(consentVisible(words.agree), [m, shown] { m->agree(shown); })
                                        .keyboardShortcut(ui::ShortcutRole::defaultAction)
                                        .buttonStyle(ui::ButtonStyle::borderedProminent)
                                        .disabled(busy || !readToEnd)
                                        .accessibilityIdentifier("agent-use-consent-agree")}));
    }
    return ui::VStack(ui::HAlign::leading, 14, parts)
        .padding(22)
        .frame(kWidth, kHeight)
        .modifier(VondDraftMark{true})
        .accessibilityIdentifier("agent-use-consent-sheet");
}

}  // namespace mv
