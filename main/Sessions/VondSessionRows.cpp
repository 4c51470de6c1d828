#include "main/Sessions/VondSessionRows.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Board/VondAskHost.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
constexpr double kSessionRowsRecentMs = 600000;

StateKind sessionRowKind(const std::string& state) {
    if (state == "running") return StateKind::run;
    if (state == "waiting") return StateKind::you;
    if (state == "stopped") return StateKind::pause;
    if (state == "ended") return StateKind::done;
    return StateKind::lost;   // "unknown" (a stale list) and words the rows do not know
}

std::string sessionRowWord(const std::string& state, bool zh) {
    if (state == "running") return zh ? "进行中" : "Running";
    if (state == "waiting") return zh ? "等你" : "Waiting for you";
    if (state == "stopped") return zh ? "停下了" : "Stopped";
    if (state == "ended") return zh ? "做完了" : "Finished";
    return zh ? "状态未知" : "State unknown";
}
}  // namespace

std::vector<VondBackground> VondSessionRows::unattached(const std::vector<VondBackground>& operations,
                                                        const std::vector<std::string>& sessionIds) {
    std::vector<VondBackground> out;
    for (auto& op : operations) {
        if (!op.running) continue;
        bool attached = op.sessionKey && std::find(sessionIds.begin(), sessionIds.end(), *op.sessionKey) != sessionIds.end();
        if (!attached) out.push_back(op);
    }
    return out;
}

std::vector<FrontierSession> VondSessionRows::shown(const std::vector<FrontierSession>& sessions, Scope scope,
                                                    double nowMs) {
    std::vector<FrontierSession> out;
    for (auto& s : sessions)
        if (scope == Scope::all || s.state != "ended" || nowMs - s.lastActiveMs < kSessionRowsRecentMs) out.push_back(s);
    std::stable_sort(out.begin(), out.end(),
                     [](const FrontierSession& a, const FrontierSession& b) { return a.lastActiveMs > b.lastActiveMs; });
    return out;
}

ui::View VondSessionRows::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto rows = shown(sessions->sessions(), scope, sessions->now.get() * 1000);
    if (rows.empty())
        return ui::Text(zh ? "这台 Mac 上暂时没有 Agent 会话" : "No agent sessions on this Mac right now")
            .modifier(mvFont(MvTextStyle::note))
            .foregroundColor(MvColor::ink3())
            .padding(ui::Edge::horizontal, 8)
            .accessibilityIdentifier("session-rows-empty");
    auto hovered = ctx.state<std::string>("hovered", "");
    std::vector<ui::View> out;
    for (auto& s : rows) {
        auto state = sessions->stateOf(s);
        auto host = VondAskHost::label(s.agent);
        std::string title = s.title.empty() ? host : s.title;
        auto label = ui::HStack(
            ui::VAlign::center, 8,
            {ui::view(StateGlyph{sessionRowKind(state), 15}).accessibilityHidden(),
             ui::VStack(ui::HAlign::leading, 1,
                        {ui::Text(title).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink()).lineLimit(1),
                         ui::Text(host + " · " + sessionRowWord(state, zh))
                             .modifier(mvFont(MvTextStyle::note))
                             .foregroundColor(MvColor::ink2())
                             .lineLimit(1)}),
             ui::Spacer(0)});
        auto id = s.id;
        bool over = hovered.get() == id;
        out.push_back(ui::Button(label.padding(ui::Edge::horizontal, 8)
                                     .padding(ui::Edge::vertical, 5)
                                     .background(over ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(8))
                                     .contentShape(ui::Rectangle()),
                                 [m = sessions, id] { m->open(id); })
                          .buttonStyle(ui::ButtonStyle::plain)
                          .onHover([hovered, id](bool in) {
                              if (in) hovered.set(id);
                              else if (hovered.get() == id) hovered.set("");
                          })
                          .accessibilityIdentifier("session-row-" + id)
                          .id(id));
    }
    return ui::VStack(ui::HAlign::leading, 2, std::move(out));
}

}  // namespace mv
