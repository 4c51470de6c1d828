#include "main/Sessions/VondSearchList.hpp"

#include <algorithm>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/Faces/LiveAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/TaskRow/TaskRow.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Host.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

ui::View searchListLines(const std::string& title, const std::string& detail) {
    return ui::VStack(ui::HAlign::leading, 2,
                      {ui::Text(title)
                           .modifier(mvFont(MvTextStyle::row))
                           .fontWeight(ui::Weight::medium)
                           .foregroundColor(MvColor::ink())
                           .lineLimit(1),
                       ui::Text(detail).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()).lineLimit(1)});
}

ui::View searchListRow(const VondCommandModel& bar, const VondAsksModel& asks, const VondSearch::Hit& hit, bool chosen,
                       bool zh) {
    if (hit.sessionKey) {
        for (auto& s : bar.sessions.sessions()) {
            if (s.id != *hit.sessionKey) continue;
            // A running session of a stale list is of unknown state and wears no badge.
            auto state = bar.sessions.stateOf(s);
            std::optional<StateKind> badge;
            if (state == "running") badge = StateKind::run;
            else if (state == "stopped") badge = StateKind::fail;
            std::string detail = s.currentStep ? *s.currentStep : s.step ? *s.step : hit.label(zh);
            return ui::HStack(ui::VAlign::top, 10,
                              {LiveAvatar(Who::agent(s.agent), badge, 26), searchListLines(s.title, detail), ui::Spacer(28)})
                .accessibilityIdentifier("search-hit-session");
        }
    }
    if (hit.kind == "ask" && hit.askID) {
        if (auto task = asks.ask(*hit.askID)) {
            VondCommandModel* owner = const_cast<VondCommandModel*>(&bar);
            return ui::view(TaskRow(task->row(), chosen, TaskRow::Layout::task, false,
                                    [owner, hit] { owner->open(hit); }))
                .allowsHitTesting(false)
                .padding(ui::Edge::trailing, 28)
                .accessibilityIdentifier("search-hit-task");
        }
    }
    std::string detail = hit.label(zh);
    if (!hit.quote.empty() && hit.quote != hit.title) detail += " · " + hit.quote;
    return ui::HStack(ui::VAlign::top, 10,
                      {ui::Image::system(hit.kind == "sitrep" ? "text.quote" : "circle.dashed")
                           .font(ui::Font::system(14, ui::Weight::semibold))
                           .foregroundColor(MvColor::ink2())
                           .frame(26, 26)
                           .accessibilityHidden(),
                       searchListLines(hit.title, detail), ui::Spacer(28)})
        .accessibilityIdentifier("search-hit-plain");
}

// One hit's row: equal fields draw the same (what it reads of the sessions and the board is followed by the row
// itself), so a hit that stays where it was keeps its row while the person types.
struct VondSearchHitRow {
    VondCommandModel* bar = nullptr;
    VondAsksModel* asks = nullptr;
    VondSearch::Hit hit;
    bool chosen = false;
    int at = 0;
    bool operator==(const VondSearchHitRow&) const = default;
    ui::View body(ui::Context& ctx) const {
        auto* owner = bar;
        auto hit = this->hit;
        int at = this->at;
        return searchListRow(*bar, *asks, hit, chosen, shellChinese(ctx))
            .padding(ui::Edge::horizontal, 8)
            .padding(ui::Edge::vertical, 6)
            .background(chosen ? MvColor::fill() : ui::Color::clear(), ui::RoundedRectangle(9))
            .overlay(chosen ? ui::view(VondKeycap{"↩", false}).padding(ui::Edge::trailing, 10) : ui::View(),
                     ui::Alignment::trailing())
            .contentShape(ui::Rectangle())
            .onTapGesture([owner, hit] { owner->open(hit); })
            .onHover([owner, at](bool inside) {
                // Leaving a row keeps the choice: only entering one changes it.
                if (inside) owner->chosen.set(at);
            })
            .accessibilityElement(ui::AccessibilityChildren::combine)
            .accessibilityAddTraits(chosen ? ui::AccessibilityTrait::isButton | ui::AccessibilityTrait::isSelected
                                           : ui::AccessibilityTrait::isButton)
            .accessibilityAction("default", [owner, hit] { owner->open(hit); })
            .accessibilityIdentifier("search-hit-" + hit.id);
    }
};

}  // namespace

ui::View VondSearchList::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto all = bar->openableHits(static_cast<size_t>(std::max(bar->limit, 0)));
    size_t n = all.size();
    auto error = bar->search.error.get();
    auto chosenAt = bar->chosen.get();
    std::vector<ui::View> column;
    if (error) {
        auto* owner = bar;
        column.push_back(ui::view(VondErrorLine{*error, [owner] { owner->find(); }})
                             .padding(10)
                             .accessibilityIdentifier("search-error"));
    }
    for (size_t i = 0; i < n; ++i) {
        bool chosen = chosenAt && *chosenAt == static_cast<int>(i);
        column.push_back(ui::view(VondSearchHitRow{bar, asks, all[i], chosen, static_cast<int>(i)}).id(all[i].id));
    }
    if (n == 0 && !error && !bar->search.loading.get())
        column.push_back(ui::Text(zh ? "没有找到" : "Nothing found")
                             .modifier(mvFont(MvTextStyle::note))
                             .foregroundColor(MvColor::ink2())
                             .padding(10)
                             .accessibilityIdentifier("search-nothing"));
    return ui::VStack(ui::HAlign::leading, 2, std::move(column)).accessibilityIdentifier("search-list");
}

void VondSearchList::loadFaces() {
    // The first hits, the key hints and the wait picker would otherwise load these faces while a letter or Tab is
    // typed: each face's fonts and the glyphs of every Latin letter, digit and mark, the ellipsis of a row cut
    // short, and the keycaps' fallback for their arrows. The Chinese faces only in Chinese: in English they would
    // stay in memory for hits that seldom need them.
    std::string sample;
    for (char c = ' '; c <= '~'; ++c) sample += c;
    sample += "…·";
    if (MvLanguage::current() == MvLanguage::zh) sample += " 中文，";
    auto lines = [&](MvTextStyle first, ui::Weight weight) {
        return ui::VStack(ui::HAlign::leading, 2,
                          {ui::Text(sample).modifier(mvFont(first)).fontWeight(weight).lineLimit(1),
                           ui::Text(sample).modifier(mvFont(MvTextStyle::note)).lineLimit(1)});
    };
    std::vector<ui::View> faces{ui::Image::system("circle.dashed").font(ui::Font::system(14, ui::Weight::semibold)),
                                searchListLines(sample, sample), lines(MvTextStyle::body, ui::Weight::medium),
                                lines(MvTextStyle::note, ui::Weight::semibold), ui::Text(sample), ui::Text("")};
    for (const char* key : {"↩", "⌘↩", "↑↓", "⇥"})
        for (bool onInk : {false, true}) faces.push_back(VondKeycap{key, onInk});
    // Laid out whole, then in a narrow width where the rows are cut short.
    ui::Host once(ui::VStack(ui::HAlign::leading, 0, std::move(faces)));
    once.layout({0, 0});
    once.layout({120, 0});
}

}  // namespace mv

// ---- Previews

#include "main/Captures/VondCaptureModel.hpp"
#include "main/Sessions/SessionSamples.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

struct SearchListPreviewModels {
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    VondAsksModel asks{platform::base::Defaults::suite("mirravel.preview.searchList")};
    SearchListPreviewModels(bool zh, bool found) {
        double now = platform::loop::Clock::current().now();
        auto list = SessionSamples::everyState(now * 1000, zh);
        sessions.snapshot.set(FrontierSnapshot{now * 1000, list});
        sessions.now.set(now);
        bar.live = false;
        VondAsk task;
        task.ask_id = "t1";
        task.title = zh ? "上线账单页" : "Ship the billing page";
        VondAsksSnapshot snap;
        snap.asks = VondAsksList{};
        snap.asks->asks = {task};
        asks.snapshot.set(std::make_shared<const VondAsksSnapshot>(snap));
        if (!found) {
            bar.search.hits.set({VondSearch::Hit{"i1", "idea", zh ? "一个想法" : "An idea"}});
            return;
        }
        bar.search.hits.set({VondSearch::Hit{list[2].id, "session", list[2].title, "", std::nullopt, list[2].id},
                             VondSearch::Hit{"a1", "ask", task.title, task.title, std::string("t1")},
                             VondSearch::Hit{"sr1", "sitrep", zh ? "周二简报" : "Tuesday sitrep",
                                             zh ? "账单表迁移完成" : "The billing tables are migrated"},
                             VondSearch::Hit{"x1", "session", zh ? "已关闭的会话" : "A closed session", "", std::nullopt,
                                             std::string("codex:closed")}});
        bar.chosen.set(2);
        bar.search.error.set(std::string(zh ? "同步服务没有及时回答，请重试。" : "The sync service did not answer in time. Try again."));
    }
};

struct SearchListPreview {
    bool found = true;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static SearchListPreviewModels en(false, true), cn(true, true), enNone(false, false), cnNone(true, false);
        auto& m = found ? (zh ? cn : en) : (zh ? cnNone : enNone);
        return ui::view(VondSearchList{&m.bar, &m.asks}).padding(8).background(MvColor::paper());
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("VondSearchList/hits of every form", ui::Size{340, 0}, [] { return ui::view(mv::SearchListPreview{true}); });
UI_PREVIEW("VondSearchList/nothing found", ui::Size{340, 0}, [] { return ui::view(mv::SearchListPreview{false}); });
