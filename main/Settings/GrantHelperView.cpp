#include "main/Settings/GrantHelperView.hpp"

#include "MirravelUI/Controls/AppViews.hpp"
#include "main/Settings/GrantHelperLayout.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
std::optional<std::string> ownBundleId() { return platform::base::Bundle::main().infoString("CFBundleIdentifier"); }
}  // namespace

ui::View GrantHelperView::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto hover = ctx.state<bool>("hover", false);
    const std::string permission = layout->permission.get();
    std::string bundleName = AppShellHooks::ownBundlePath();
    while (!bundleName.empty() && bundleName.back() == '/') bundleName.pop_back();
    if (auto slash = bundleName.rfind('/'); slash != std::string::npos) bundleName = bundleName.substr(slash + 1);
    const bool over = hover.get();

    auto toggle = ui::ZStack({ui::Capsule().fill(ui::Color::accentColor()).frame(32, 19),
                              ui::Circle().fill(ui::Color::whiteColor()).frame(17, 17).shadow(ui::Color::black().opacity(0.18), 0.5)
                                  .offset(6.5, 0)})
                      .accessibilityHidden();
    auto appRow = ui::HStack(ui::VAlign::center, 10,
                             {ui::ZStack({ui::RoundedRectangle(5).fill(ui::Color::accentColor().opacity(0.14)), ui::View(AppIcon{ownBundleId()})}).frame(22, 22).accessibilityHidden(),
                              ui::Text(bundleName).font(ui::Font::system(13)).lineLimit(1).accessibilityHidden(),
                              ui::Spacer(8), toggle})
                      .padding(ui::Edge::horizontal, 10)
                      .frame(ui::Frame().height(38))
                      .background(ui::RoundedRectangle(8).fill(ui::Color::controlBackground())
                                      .shadow(ui::Color::black().opacity(over ? 0.28 : 0.18), over ? 9 : 6, 0, over ? 4 : 2))
                      .overlay(ui::RoundedRectangle(8).strokeBorder(ui::Color::primary().opacity(0.08), 0.5))
                      .overlay(ui::View(AppBundleDragSource{hover.binding()}))
                      .scaleEffect(over ? 1.01 : 1.0)
                      .animation(ui::Animation::easeOut(0.15), over)
                      .accessibilityElement(ui::AccessibilityChildren::ignore)
                      .accessibilityLabel(zh ? "把本应用拖到上方“" + permission + "”列表" : "Drag this app into the " + permission + " list above")
                      .accessibilityIdentifier("grant-helper-app");
    auto close = onClose;
    auto hint = ui::HStack(ui::VAlign::center, 6,
                           {ui::Image::system("arrow.up").font(ui::Font::system(11, ui::Weight::semibold)).foregroundColor(ui::Color::accentColor())
                                .accessibilityHidden(),
                            ui::Text(zh ? "打开列表里 Mirravel Vond 的开关；列表里没有它，就把上面这一行拖进去"
                                        : "Turn on Mirravel Vond's switch in the list; if it isn't there, drag the row above in")
                                .font(ui::Font::system(12)).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(2).fixedSize(false, true),
                            ui::Spacer(8),
                            ui::Button(ui::Image::system("xmark").font(ui::Font::system(9, ui::Weight::bold))
                                           .foregroundStyle(ui::ShapeStyle::secondary())
                                           .frame(18, 18).background(ui::Circle().fill(ui::Color::primary().opacity(0.07))),
                                       [close] { if (close) close(); })
                                .buttonStyle(ui::ButtonStyle::plain)
                                .help(zh ? "关闭" : "Close")
                                .accessibilityLabel(zh ? "关闭" : "Close")
                                .accessibilityIdentifier("grant-helper-close")})
                    .padding(ui::Edge::horizontal, 6);
    return ui::VStack(ui::HAlign::leading, 9, {appRow, hint})
        .padding(10)
        .frame(ui::Frame().width(layout->width.get()))
        .background(ui::RoundedRectangle(14).fill(ui::Color::windowBackground()).shadow(ui::Color::black().opacity(0.12), 8, 0, 2))
        .overlay(ui::RoundedRectangle(14).strokeBorder(ui::Color::primary().opacity(0.08), 0.5))
        .padding(14)
        .accessibilityIdentifier("grant-helper");
}

}  // namespace mv
