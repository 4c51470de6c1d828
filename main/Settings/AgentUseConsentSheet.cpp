#include "main/Settings/AgentUseConsentSheet.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Updates/VondDraftMark.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
// The service's words are shown whole, with their hidden characters made visible.
std::string consentVisible(const std::string& s) { return MvVisibleText::escaped(s); }
}  // namespace

ui::View AgentUseConsentSheet::body(ui::Context& ctx) const {
    VondAgentUseConsentModel* m = model;
    const auto words = consent.words(shellChinese(ctx)).value_or(VondAgentUseConsent::Words{});
    std::vector<ui::View> paragraphs;
    for (const auto& p : words.body) paragraphs.push_back(ui::Text(consentVisible(p)).fixedSize(false, true).frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())));
    std::vector<ui::View> parts{ui::Text(consentVisible(words.title)).font(ui::Font::title3().weight(ui::Weight::semibold)),
                                ui::ScrollView(ui::VStack(ui::HAlign::leading, 10, paragraphs).frame(ui::Frame().maxWidth(ui::infinity)))};
    if (m->failed.get())
        if (const auto& note = m->note.get())
            parts.push_back(ui::Label(*note, "exclamationmark.triangle").font(ui::Font::callout()).foregroundColor(MvColor::risk())
                                .accessibilityIdentifier("agent-use-consent-note"));
    const bool busy = m->busy.get();
    parts.push_back(ui::HStack(ui::VAlign::center, 8,
                               {ui::Spacer(),
                                ui::Button(consentVisible(words.decline), [m] { m->decline(); }).disabled(busy).accessibilityIdentifier("agent-use-consent-decline"),
                                ui::Button(consentVisible(words.agree), [m, shown = consent] { m->agree(shown); })
                                    .keyboardShortcut(ui::ShortcutRole::defaultAction)
                                    .buttonStyle(ui::ButtonStyle::borderedProminent)
                                    .disabled(busy)
                                    .accessibilityIdentifier("agent-use-consent-agree")}));
    return ui::VStack(ui::HAlign::leading, 14, parts)
        .padding(22)
        .frame(kWidth, kHeight)
        .modifier(VondDraftMark{true})
        .accessibilityIdentifier("agent-use-consent-sheet");
}

}  // namespace mv
