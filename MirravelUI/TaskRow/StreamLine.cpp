#include "MirravelUI/TaskRow/StreamLine.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Task.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using platform::base::Text;

double StreamLine::typingTime(size_t count) { return std::min(double(count) / rate, longestTyping); }

StreamLine::Frame StreamLine::frame(const std::string& line, double elapsed) {
    size_t count = Text::graphemeCount(line);
    double time = typingTime(count);
    bool typing = elapsed >= 0 && elapsed < time;
    if (!typing) return {line, false};
    auto shown = double(count) / rate <= longestTyping ? size_t(std::floor(elapsed * rate))
                                                       : size_t(std::floor(elapsed / time * double(count)));
    return {Text::graphemePrefix(line, std::min(shown, count)), true};
}

double StreamLine::typingState(const std::string& line) { return typingTime(Text::graphemeCount(line)) + rest; }

ui::View StreamLine::body(ui::Context& ctx) const {
    auto typingFrom = ctx.state<std::optional<double>>("typingFrom", std::nullopt);
    std::optional<std::string> last = latest();
    std::string line = last.value_or("");
    bool still = ctx.env(ui::env::reduceMotion) || ctx.env(mvStillGlyphs);
    bool active = ctx.env(ui::env::scenePhase) == ui::ScenePhase::active;

    ui::View shown;
    if (typingFrom.get() && !still) {
        double start = *typingFrom.get();
        shown = ui::TimelineView(ui::TimelineSchedule::animation(redrawInterval, !active),
                                 [line, start](const ui::TimelineContext& t) {
                                     Frame f = frame(line, t.date - start);
                                     std::vector<ui::View> parts{ui::Text(f.text).lineLimit(1)};
                                     if (f.typing)
                                         parts.push_back(ui::Text(cursor).foregroundColor(MvColor::run().opacity(0.7)));
                                     return ui::HStack(ui::VAlign::center, 0, std::move(parts));
                                 });
    } else {
        shown = ui::Text(line).lineLimit(1);
    }

    // The end of typing: a task bound to the start; an older task that wakes late leaves a newer line alone.
    std::string taskId = typingFrom.get() ? std::to_string(*typingFrom.get()) : "resting";
    std::optional<double> start = typingFrom.get();
    double wait = typingState(line);
    return shown.accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(line)
        .onChange(last, std::function<void(const std::optional<std::string>&)>(
                            [typingFrom](const std::optional<std::string>& now) {
                                // The clock at the change, not the draw's context: the handler outlives the draw.
                                typingFrom.set(now ? std::optional<double>(platform::loop::Clock::current().now()) : std::nullopt);
                            }))
        .task(taskId, [typingFrom, start, wait](ui::TaskHandle h) {
            if (!start) return;
            auto settle = [typingFrom, start](bool) {
                if (typingFrom.get() == start) typingFrom.set(std::nullopt);
            };
            auto sleep = std::make_shared<platform::loop::Task>(platform::loop::Task::sleep(wait, settle));
            h.onCancel([sleep] { sleep->cancel(); });
        });
}

UI_PREVIEW("StreamLine/resting", [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::View(StreamLine{{l.pick("正在读取配置", "Reading the config"),
                                    l.pick("正在跑登录测试：22 项已过 14 项", "Running the login tests: 14 of 22 passed")}})
            .foregroundColor(MvColor::ink2())
            .padding(12);
    });
});

// The typing frames of one line, a quarter, half and all of the way through.
UI_PREVIEW("StreamLine/typing frames", ui::Size{360, 0}, [] { return mvInLanguage([](MvLanguage l) {
    std::string line = l.pick("正在编辑 LoginForm.tsx：提交处理", "Editing LoginForm.tsx: the submit handler");
    double whole = double(platform::base::Text::graphemeCount(line)) / StreamLine::rate;
    std::vector<ui::View> rows;
    for (double at : {whole / 4, whole / 2, whole}) {
        StreamLine::Frame f = StreamLine::frame(line, at);
        std::vector<ui::View> parts{ui::Text(f.text).lineLimit(1)};
        if (f.typing) parts.push_back(ui::Text(StreamLine::cursor).foregroundColor(MvColor::run().opacity(0.7)));
        rows.push_back(ui::HStack(ui::VAlign::center, 0, std::move(parts)));
    }
    return ui::VStack(ui::HAlign::leading, 6, std::move(rows))
        .font(ui::Font::subheadline())
        .foregroundColor(MvColor::ink2())
        .padding(12);
}); });

}  // namespace mv
