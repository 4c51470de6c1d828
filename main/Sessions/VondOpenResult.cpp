#include "main/Sessions/VondOpenResult.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sync/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondOpenResult::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    if (auto message = sessions->message.get()) {
        std::vector<ui::View> row{ui::Image::system("exclamationmark.triangle.fill")
                                      .font(ui::Font::system(11))
                                      .foregroundColor(MvColor::risk())
                                      .accessibilityHidden(),
                                  ui::Text(*message)
                                      .modifier(mvFont(MvTextStyle::note))
                                      .foregroundColor(MvColor::ink())
                                      .fixedSize(false, true),
                                  ui::Spacer(0)};
        if (sessions->retryable.get() && sessions->lastOpened)
            row.push_back(ui::Button(zh ? "重试" : "Retry",
                                     [m = sessions] {
                                         if (m->lastOpened) m->open(*m->lastOpened);
                                     })
                              .buttonStyle(ui::ButtonStyle::link)
                              .accessibilityIdentifier("open-result-retry"));
        return ui::HStack(ui::VAlign::firstTextBaseline, 6, std::move(row)).accessibilityIdentifier("open-result-error");
    }
    if (auto note = sessions->note.get())
        return ui::Text(*note)
            .modifier(mvFont(MvTextStyle::note))
            .foregroundColor(MvColor::ink2())
            .fixedSize(false, true)
            .accessibilityIdentifier("open-result-note");
    return ui::EmptyView();
}

}  // namespace mv
