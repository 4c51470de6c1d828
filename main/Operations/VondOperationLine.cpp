#include "main/Operations/VondOperationLine.hpp"

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Sessions/VondNavigation.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondOperationLine::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    std::vector<ui::View> text{ui::Text(sentence)
                                   .font(ui::Font::system(13, ui::Weight::semibold))
                                   .foregroundColor(MvColor::ink())
                                   .fixedSize(false, true)};
    if (step)
        text.push_back(ui::Text(*step).font(ui::Font::system(12)).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true));
    return ui::HStack(ui::VAlign::center, 10,
                      {ui::VStack(ui::HAlign::leading, 2, std::move(text)), ui::Spacer(0),
                       ui::Button(zh ? "停" : "Stop",
                                  [id = runId, failed = failed] {
                                      if (!VondNavigation::stopOperation(id) && failed) failed();
                                  })
                           .buttonStyle(InkButtonStyle(false))
                           .accessibilityIdentifier("operation-stop")});
}

}  // namespace mv
