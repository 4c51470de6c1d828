#include "main/Return/VondZuliPage.hpp"

#include <algorithm>
#include <set>

#include "MirravelUI/Controls/AppViews.hpp"
#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/Controls/MvSkeleton.hpp"
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Return/ShareCardWindow.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace ui = platform::ui;
namespace pb = platform::base;

namespace {
// The most distant past: an unreadable window end sinks to the bottom.
constexpr double kDistantPast = -62135769600.0;

}  // namespace

HandoverModel& VondZuliPage::handoverModel() const { return handover ? *handover : HandoverModel::shared(); }
VondSitreps& VondZuliPage::loader() const { return sitreps ? *sitreps : VondSitreps::shared(); }

bool VondZuliPage::isSitrepCard(const ShiftRecord& r) { return r.id.rfind("sitrep:", 0) == 0; }

ShiftRecord VondZuliPage::record(const VondSitrep& s) {
    ShiftRecord r;
    r.id = "sitrep:" + s.id;
    if (s.away) r.leftAt = s.away->left_at ? ISO::parse(*s.away->left_at) : std::nullopt;
    else r.leftAt = ISO::parse(s.window.from);
    r.returnedAt = ISO::parse(s.window.to).value_or(kDistantPast);
    r.mode = s.sleep ? "sleep" : s.window.mode.value_or("wild");
    if (s.counts) r.counts = HandoverCounts{s.counts->done, s.counts->stopped, s.counts->needs_you};
    if (s.counts_detail && s.counts_detail->stopped)
        for (auto& e : *s.counts_detail->stopped)
            if (e.reason) {
                r.stop = HandoverStop{e.reason, e.until ? ISO::parse(*e.until) : std::nullopt};
                break;
            }
    r.sitrepId = s.id;
    return r;
}

std::vector<ShiftRecord> VondZuliPage::merge(const std::vector<ShiftRecord>& log, const std::vector<VondSitrep>& history) {
    std::vector<ShiftRecord> out = log;
    std::set<std::string> carried;
    for (auto& r : out)
        if (r.sitrepId) carried.insert(*r.sitrepId);
    for (auto& s : history) {
        if (carried.count(s.id)) continue;
        carried.insert(s.id);
        out.push_back(record(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const ShiftRecord& a, const ShiftRecord& b) { return a.returnedAt > b.returnedAt; });
    return out;
}

std::vector<ShiftRecord> VondZuliPage::records() const {
    return merge(handoverModel().log().records.get(), loader().history.get());
}

std::vector<VondZuliPage::Day> VondZuliPage::days(const std::vector<ShiftRecord>& records, double now, const pb::Calendar& cal) {
    const bool zh = UILanguage::isChinese();
    Day today{zh ? "今天" : "Today", {}}, yesterday{zh ? "昨天" : "Yesterday", {}}, earlier{zh ? "更早" : "Earlier", {}};
    double dayBefore = cal.addingDays(now, -1);
    for (auto& r : records) {
        if (cal.isSameDay(r.returnedAt, now)) today.records.push_back(r);
        else if (cal.isSameDay(r.returnedAt, dayBefore)) yesterday.records.push_back(r);
        else earlier.records.push_back(r);
    }
    std::vector<Day> out;
    for (auto* d : {&today, &yesterday, &earlier})
        if (!d->records.empty()) out.push_back(std::move(*d));
    return out;
}

ui::View VondZuliPage::empty() {
    const bool zh = UILanguage::isChinese();
    return ui::VStack(ui::HAlign::center, 14,
                      {ui::view(ZuliFace(56, "build")),
                       ui::Text(zh ? "还没有离开过。切到 Wild 或遮住屏幕，回来时这里会有第一张卡。"
                                   : "You haven't been away yet. Switch to Wild or cover the screen; your first card will be here when you're back.")
                           .modifier(mvFont(MvTextStyle::body))
                           .foregroundColor(MvColor::ink2())
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .fixedSize(false, true),
                       ui::Button(zh ? "遮住屏幕" : "Cover the screen", [] {
                           if (VondNavigation::coverNow) VondNavigation::coverNow();
                       })
                           .buttonStyle(InkButtonStyle(false))
                           .accessibilityIdentifier("sitreps-cover-now")})
        .padding(32)
        .frame(ui::Frame().maxWidth(ui::infinity))
        .modifier(mvCard())
        .accessibilityIdentifier("sitreps-empty");
}

ui::View VondZuliPage::card(ui::Context&, const ShiftRecord& record, const std::vector<ShiftRecord>& all,
                            ui::State<std::optional<std::string>> expanded) const {
    HandoverModel* h = &handoverModel();
    VondSitreps* s = &loader();
    const bool sitrepCard = isSitrepCard(record);
    HandoverCard c;
    c.record = record;
    const auto& bodies = h->bodies.get();
    if (auto it = bodies.find(record.id); it != bodies.end()) c.story = it->second;
    else if (sitrepCard && record.sitrepId)
        for (auto& x : s->history.get())
            if (x.id == *record.sitrepId) {
                c.story = x;
                break;
            }
    c.loading = !sitrepCard && h->loading.get().count(record.id);
    c.failed = !sitrepCard && h->failed.get().count(record.id);
    bool longest = ShiftLog::isLongest(record, all);
    c.longest = longest;
    c.place = HandoverCard::Place::page;
    std::string id = record.id;
    c.open = ui::Binding<bool>([expanded, id] { return expanded.get() == std::optional(id); },
                               [expanded, id](bool v) { expanded.set(v ? std::optional(id) : std::nullopt); });
    if (c.story)
        if (auto a = c.story->anchor(); a && a->session && a->session->mirror_key) {
            std::string key = VondAskHost::mirrorKey(*a->session->mirror_key);
            c.goToSession = [h, key] {
                if (h->openSession) h->openSession(key);
            };
        }
    c.makeCard = [record, longest] { ShareCardWindow::shared().show(record, longest); };
    auto sitrepId = record.sitrepId;
    if (sitrepCard) {
        c.retry = [s, sitrepId] {
            if (sitrepId) platform::loop::Queue::main().async([s, sitrepId] { s->detail(*sitrepId); });
        };
    } else {
        c.retry = [h, id] { h->retry(id); };
    }
    bool needsDetail = sitrepCard && sitrepId && (!c.story || !c.story->asks);
    return ui::view(c)
        .onAppear([h, s, id, sitrepCard, sitrepId, needsDetail] {
            if (!sitrepCard) return h->detail(id);
            if (needsDetail) platform::loop::Queue::main().async([s, sitrepId] { s->detail(*sitrepId); });
        })
        .accessibilityIdentifier("page-card-" + record.id)
        .id(record.id);
}

ui::View VondZuliPage::body(ui::Context& ctx) const {
    HandoverModel* h = &handoverModel();
    VondSitreps* s = &loader();
    double t = now ? now() : platform::loop::Clock::current().now();
    auto cal = pb::Calendar::current();
    auto expanded = ctx.state<std::optional<std::string>>("expanded");
    auto showAll = ctx.state<bool>("showAll", false);
    const bool zh = UILanguage::isChinese();

    auto all = records();
    std::vector<ui::View> children;
    if (auto w = ShiftLog::week(all, t, cal))
        children.push_back(ui::Text(HandoverWords::week(w->aways, w->done, w->needsYou)).modifier(mvFont(MvTextStyle::note))
                               .foregroundColor(MvColor::ink2()).monospacedDigit().accessibilityIdentifier("sitreps-week"));
    auto err = s->error.get();
    bool loadingNow = s->loading.get();
    // Error retry: the next page again only when the person had asked for more and there is one.
    auto reloadFirstOrMore = [s, h, showAll] {
        bool more = showAll.get() && s->next.peek() && !s->history.peek().empty();
        platform::loop::Queue::main().async([s, h, more] { s->loadHistory(more, [s, h] { h->match(s->history.peek()); }); });
    };
    if (err) children.push_back(ui::view(VondErrorLine{*err, reloadFirstOrMore}).accessibilityIdentifier("sitreps-error"));
    if (all.empty()) {
        if (loadingNow) children.push_back(ui::view(MvSkeleton(2)).accessibilityIdentifier("sitreps-skeleton"));
        else if (!err) children.push_back(empty());
    }
    bool limited = !showAll.get() && all.size() > kShown;
    std::vector<ShiftRecord> shown(all.begin(), limited ? all.begin() + kShown : all.end());
    for (auto& day : days(shown, t, cal)) {
        std::vector<ui::View> section{ui::Text(day.title).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3())
                                          .accessibilityAddTraits(ui::AccessibilityTrait::isHeader)};
        for (auto& r : day.records) section.push_back(card(ctx, r, all, expanded));
        children.push_back(ui::VStack(ui::HAlign::leading, 10, std::move(section)).id(day.title));
    }
    if (s->next.get() || limited) {
        children.push_back(ui::Button(zh ? "更早的简报" : "Earlier sitreps", [s, h, showAll] {
                               showAll.set(true);
                               platform::loop::Queue::main().async([s, h] { s->loadHistory(true, [s, h] { h->match(s->history.peek()); }); });
                           })
                               .buttonStyle(ui::ButtonStyle::link)
                               .disabled(loadingNow)
                               .accessibilityIdentifier("sitreps-earlier"));
    }

    auto column = ui::VStack(ui::HAlign::leading, 20, std::move(children))
                      .padding(ui::EdgeInsets{20, 24, 24, 24})
                      .frame(ui::Frame().maxWidth(760).alignment(ui::Alignment::leading()))
                      .frame(ui::Frame().maxWidth(ui::infinity));
    bool reduce = ctx.env(ui::env::reduceMotion);
    auto key = VondSitreps::accountKey();
    // The sitrep the search asks for: served once, loaded when no card carries it, opened and scrolled to.
    auto openSelected = [s, h, expanded, showAll, reduce](const ui::ScrollProxy& proxy, std::function<void()> done) {
        auto id = s->selected.peek();
        if (!id) return done ? done() : void();
        s->selected.set(std::nullopt);
        auto finish = [s, h, expanded, showAll, reduce, proxy, id, done] {
            auto merged = merge(h->log().records.peek(), s->history.peek());
            for (auto& r : merged)
                if (r.sitrepId == id) {
                    showAll.set(true);
                    expanded.set(r.id);
                    std::string target = r.id;
                    ui::withAnimation(reduce ? std::nullopt : std::optional(ui::Animation::standard()),
                                      [&] { proxy.scrollTo(target, ui::UnitPoint::top()); });
                    break;
                }
            if (done) done();
        };
        auto merged = merge(h->log().records.peek(), s->history.peek());
        bool carried = std::any_of(merged.begin(), merged.end(), [&](const ShiftRecord& r) { return r.sitrepId == id; });
        if (carried) return finish();
        s->detail(*id, finish);
    };
    auto selected = s->selected.get();
    return ui::ScrollViewReader([column, openSelected, s, h, key, selected](const ui::ScrollProxy& proxy) {
               return ui::ScrollView(column, ui::Axis::vertical, true)
                   .task(key.value_or(""), [s, h, openSelected, proxy](ui::TaskHandle task) {
                       s->loadHistory(false, [s, h, openSelected, proxy, task] {
                           if (task.isCancelled()) return;
                           h->match(s->history.peek());
                           openSelected(proxy, nullptr);
                       });
                   })
                   .onChange(selected, std::function<void(const std::optional<std::string>&)>(
                                           [openSelected, proxy](const std::optional<std::string>&) {
                                               platform::loop::Queue::main().async([openSelected, proxy] { openSelected(proxy, nullptr); });
                                           }));
           })
        .background(ui::ColorView(MvColor::paper()).ignoresSafeArea())
        .accessibilityIdentifier("sitreps-page");
}

}  // namespace mv
