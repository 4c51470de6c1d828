// Previews of the view layer's own primitives, in the language the preview runner asks for.
#include "platform/ui/Preview.hpp"

namespace platform::ui {

namespace {

std::string pick(Context& ctx, const char* zh, const char* en) {
    return ctx.env(env::language).value_or(Language::en) == Language::zh ? zh : en;
}

struct TextStyles {
    View body(Context& ctx) const {
        std::vector<View> rows;
        struct S { const char* name; Font font; };
        for (auto [name, font] : {S{"largeTitle", Font::largeTitle()}, S{"title", Font::title()}, S{"headline", Font::headline()},
                                  S{"body", Font::body()}, S{"callout", Font::callout()}, S{"footnote", Font::footnote()},
                                  S{"caption2", Font::caption2()}})
            rows.push_back(HStack(VAlign::firstTextBaseline, 8, {
                Text(name).font(Font::caption()).foregroundColor(Color::secondary()).frame(Frame().width(70).alignment(Alignment::leading())),
                Text(pick(ctx, "另有 2 题不急，回来再答也行", "2 more can wait. Answer when you are back")).font(font).lineLimit(1),
            }));
        rows.push_back(Text("12:05 · 1,234,567").font(Font::body().monospacedDigit()));
        rows.push_back(Text(pick(ctx, "等宽：已完成 3/5", "Monospaced: done 3/5")).font(Font::system(12, Weight::regular, Design::monospaced)));
        rows.push_back(Text(pick(ctx, "粗体", "Bold")).bold() + Text(pick(ctx, " 与常规", " and regular")) +
                       Text(pick(ctx, " 删除线", " struck")).strikethrough().foregroundColor(Color::red()));
        return VStack(HAlign::leading, 6, rows).padding(12);
    }
};

struct Controls {
    View body(Context& ctx) const {
        auto on = ctx.state<bool>("on", true);
        auto picked = ctx.state<std::string>("picked", "a");
        auto text = ctx.state<std::string>("text");
        return VStack(HAlign::leading, 10, {
            HStack(8, {Button(pick(ctx, "好", "OK"), [] {}).buttonStyle(ButtonStyle::borderedProminent),
                       Button(pick(ctx, "取消", "Cancel"), [] {}).buttonStyle(ButtonStyle::bordered),
                       Button(pick(ctx, "删除", "Delete"), [] {}, ButtonRole::destructive),
                       Button(pick(ctx, "链接", "Link"), [] {}).buttonStyle(ButtonStyle::link),
                       Button(pick(ctx, "停用", "Off"), [] {}).disabled()}),
            Toggle(pick(ctx, "提醒我", "Remind me"), on.binding()).frame(Frame().width(220)),
            Picker("mode", picked.binding(), {{"a", Text(pick(ctx, "全部", "All"))}, {"b", Text(pick(ctx, "进行中", "Running"))}}),
            TextField(pick(ctx, "写下回答", "Write an answer"), text.binding()).frame(Frame().width(220)),
            HStack(12, {ProgressView().controlSize(ControlSize::small), ProgressView(0.4).frame(Frame().width(120)),
                        Label(pick(ctx, "设置", "Settings"), "gearshape")}),
        }).padding(12);
    }
};

struct Shapes {
    View body(Context&) const {
        StrokeStyle dashed;
        dashed.lineWidth = 1.5;
        dashed.dash = {4, 3};
        StrokeStyle ring;
        ring.lineWidth = 3;
        ring.lineCap = StrokeStyle::Cap::round;
        return HStack(12, {
            RoundedRectangle(10).fill(Color::blue()).frame(48, 48),
            Capsule().fill(Color::orange()).frame(64, 28),
            Circle().strokeBorder(Color::green(), 3).frame(40, 40),
            RoundedRectangle(12).strokeBorder(Color::gray(), dashed).frame(48, 48),
            Circle().trim(0.6, 0.2).stroke(Color::red(), ring).frame(40, 40),
            ColorView(Color::whiteColor()).frame(44, 44).clipShape(RoundedRectangle(10)).shadow(Color::black().opacity(0.3), 6, 0, 2),
            Text("90°").padding(4).background(Color::yellow()).rotationEffect(-90),
        }).padding(16);
    }
};

}  // namespace

UI_PREVIEW("Layer/text styles", Size{440, 0}, [] { return view(TextStyles{}); });
UI_PREVIEW("Layer/controls", Size{440, 0}, [] { return view(Controls{}); });
UI_PREVIEW("Layer/shapes", Size{460, 0}, [] { return view(Shapes{}); });
UI_PREVIEW("Layer/dark", Size{300, 0}, [] {
    return VStack(HAlign::leading, 6, {Text("Primary"), Text("Secondary").foregroundColor(Color::secondary()),
                                       Text("Accent").foregroundColor(Color::accentColor())})
        .padding(12)
        .background(Color::windowBackground())
        .preferredColorScheme(ColorScheme::dark);
});

int layerSampleCount() { return 4; }

}  // namespace platform::ui
