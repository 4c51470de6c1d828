// Sample shifts and sitreps for the previews of the handover card, the share cards and the companion's page.
#include <map>

#include "main/Return/HandoverCard.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/ShareCardArt.hpp"
#include "main/Return/ShareCardSheet.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Return/VondZuliPage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
namespace pb = platform::base;

double previewNow() {
    // Today at 14:30, so that the cards of the day read as today's.
    auto cal = pb::Calendar::current();
    auto f = cal.fields(platform::loop::Clock::current().now());
    f.hour = 14, f.minute = 30, f.second = 0, f.fraction = 0;
    return cal.date(f);
}

ShiftRecord shift(double returned, double minutes, std::optional<HandoverCounts> counts, std::string mode = "away") {
    ShiftRecord r;
    r.id = "shift-" + std::to_string(int64_t(returned));
    r.returnedAt = returned;
    r.leftAt = returned - minutes * 60;
    r.mode = std::move(mode);
    r.counts = counts;
    return r;
}

pb::Json storyJson(double returned, bool sleep, const std::string& id = "sr-preview") {
    bool zh = UILanguage::isChinese();
    pb::Json j = {
        {"id", id},
        {"at", pb::isoUTC(returned)},
        {"window", {{"from", pb::isoUTC(returned - 7500)}, {"to", pb::isoUTC(returned)}, {"mode", sleep ? "sleep" : "wild"}}},
        {"sleep", sleep},
        {"untouched", 2},
        {"proposals", 1},
        {"actions",
         pb::Json::array({
             {{"kind", "left"}, {"at", pb::isoUTC(returned - 7500)},
              {"text", zh ? "先把登录页的测试修好" : "Fix the login page tests first"},
              {"session", {{"mirror_key", "claude-code:s-1"}}}, {"after", pb::Json::array({"e1"})}},
             {{"kind", "approved"}, {"at", pb::isoUTC(returned - 5400)}, {"option_id", "allow"},
              {"text", "npm test"}, {"after", pb::Json::array()}, {"session", {{"mirror_key", "codex:s-2"}}}},
             {{"kind", "default"}, {"at", pb::isoUTC(returned - 1800)}, {"state", "you"},
              {"text", zh ? "要不要合并到 main？" : "Merge into main?"}, {"after", pb::Json::array()}},
         })},
        {"asks", pb::Json::array({{{"ask_id", "a1"},
                                   {"events", pb::Json::array({{{"kind", "entry"}, {"id", "e1"}, {"at", pb::isoUTC(returned - 3600)},
                                                                {"entry", {{"entry_id", "x"}, {"kind", "note"},
                                                                           {"summary", zh ? "测试全部通过" : "All tests pass"},
                                                                           {"created_at", pb::isoUTC(returned - 3600)}}}}})}}})},
        {"counts", {{"done", 3}, {"stopped", 1}, {"needs_you", 1}}},
    };
    return j;
}

VondSitrep story(double returned, bool sleep) { return *VondSitrep::decode(storyJson(returned, sleep)); }

HandoverCard card(ShiftRecord r, HandoverCard::Place place) {
    HandoverCard c;
    c.record = std::move(r);
    c.place = place;
    c.open = ui::Binding<bool>::constant(false);
    c.makeCard = [] {};
    c.retry = [] {};
    if (place == HandoverCard::Place::float_) {
        c.dismiss = [] {};
        c.goToSession = [] {};
    }
    return c;
}

ui::View floatSized(ui::View v) { return v.padding(12).frame(ui::Frame().width(380)); }

}  // namespace
}  // namespace mv

using namespace mv;

UI_PREVIEW("HandoverCard/float, head with numbers, stop detail and longest", ui::Size{380, 0}, [] {
    double t = previewNow();
    auto r = shift(t, 125, HandoverCounts{3, 2, 1});
    r.stop = HandoverStop{"usage_limit", t + 3600};
    auto c = card(r, HandoverCard::Place::float_);
    c.longest = true;
    c.story = story(t, false);
    return floatSized(ui::view(c));
});

UI_PREVIEW("HandoverCard/float, story open with the timeline", ui::Size{380, 0}, [] {
    double t = previewNow();
    auto c = card(shift(t, 125, HandoverCounts{3, 0, 1}), HandoverCard::Place::float_);
    c.story = story(t, false);
    c.open = ui::Binding<bool>::constant(true);
    return floatSized(ui::view(c));
});

UI_PREVIEW("HandoverCard/float, error with retry", ui::Size{380, 0}, [] {
    double t = previewNow();
    auto c = card(shift(t, 48, std::nullopt, "wild"), HandoverCard::Place::float_);
    c.failed = true;
    c.goToSession = nullptr;
    return floatSized(ui::view(c));
});

UI_PREVIEW("HandoverCard/float, skeleton while reading", ui::Size{380, 0}, [] {
    double t = previewNow();
    auto c = card(shift(t, 20, std::nullopt), HandoverCard::Place::float_);
    c.loading = true;
    c.goToSession = nullptr;
    return floatSized(ui::view(c));
});

UI_PREVIEW("HandoverCard/page, sign-off and return time", ui::Size{720, 0}, [] {
    double t = previewNow();
    auto c = card(shift(t, 540, HandoverCounts{7, 0, 0}, "sleep"), HandoverCard::Place::page);
    c.story = story(t, true);
    return ui::view(c).padding(16);
});

UI_PREVIEW("ShareCardArt/portrait", ui::Size{360, 480}, [] {
    double t = previewNow();
    auto r = shift(t, 125, HandoverCounts{3, 1, 0}, "wild");
    r.stop = HandoverStop{"usage_limit", t + 3600};
    return ui::view(ShareCardArt{r, true, ShareFormat::portrait});
});

UI_PREVIEW("ShareCardArt/story", ui::Size{360, 640}, [] {
    double t = previewNow();
    return ui::view(ShareCardArt{shift(t, 1560, HandoverCounts{12, 0, 2}, "sleep"), false, ShareFormat::story});
});

UI_PREVIEW("ShareCardArt/large counts", ui::Size{360, 480}, [] {
    double t = previewNow();
    return ui::view(ShareCardArt{shift(t, 125, HandoverCounts{12345, 250000, 88}, "build"), false, ShareFormat::portrait});
});

UI_PREVIEW("ShareCardSheet/portrait", ui::Size{400, 0}, [] {
    double t = previewNow();
    return ui::view(ShareCardSheet{shift(t, 125, HandoverCounts{3, 1, 0}), false});
});

namespace {
struct PagePreview {
    std::shared_ptr<HandoverModel> handover;
    std::shared_ptr<VondSitreps> sitreps;
};

PagePreview pageModels(bool withRecords) {
    PagePreview p;
    p.handover = std::make_shared<HandoverModel>(std::make_shared<ShiftLog>(nullptr), pb::Defaults::standard());
    p.sitreps = std::make_shared<VondSitreps>();
    // Stories of the shifts are not fetched in a picture.
    p.handover->call = [](const std::string&, const pb::Json&, std::function<void(VondContent::Result)>) {};
    double t = previewNow();
    auto cal = pb::Calendar::current();
    pb::Json items = pb::Json::array();
    if (withRecords) {
        auto listed = storyJson(cal.addingDays(t, -2), false, "sr-listed");
        listed.erase("asks");
        items.push_back(listed);
    }
    // The account's history as the service would list it, at once.
    p.sitreps->call = [items](const std::string& method, const pb::Json&, std::function<void(VondContent::Result)> done) {
        VondContent::Result r;
        if (method == "sitreps") r.data = pb::Json{{"items", items}};
        else r.failure = VondContent::Failure{"not in this preview"};
        done(std::move(r));
    };
    if (!withRecords) return p;
    p.handover->log().append(shift(t - 1800, 95, HandoverCounts{4, 0, 1}));
    auto y = shift(cal.addingDays(t, -1) + 3 * 3600, 600, HandoverCounts{9, 1, 0}, "sleep");
    y.stop = HandoverStop{"network", std::nullopt};
    p.handover->log().append(y);
    p.handover->log().append(shift(cal.addingDays(t, -3), 45, HandoverCounts{1, 0, 0}));
    p.handover->bodies.modify([&](auto& b) { b.insert_or_assign(p.handover->log().records.peek()[0].id, story(t - 1800, false)); });
    p.sitreps->history.set({*VondSitrep::decode(items[0])});
    return p;
}

// One set of models per language: the sample stories are worded when they are made.
const PagePreview& pageModelsIn(bool withRecords) {
    static std::map<std::pair<bool, bool>, PagePreview> made;
    auto key = std::make_pair(withRecords, UILanguage::isChinese());
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, pageModels(withRecords)).first;
    return it->second;
}
}  // namespace

UI_PREVIEW("VondZuliPage/day groups", ui::Size{900, 1100}, [] {
    const auto& models = pageModelsIn(true);
    VondZuliPage page;
    page.handover = models.handover.get();
    page.sitreps = models.sitreps.get();
    page.now = previewNow;
    return ui::view(page);
});

UI_PREVIEW("VondZuliPage/before the first time away", ui::Size{900, 600}, [] {
    const auto& models = pageModelsIn(false);
    VondZuliPage page;
    page.handover = models.handover.get();
    page.sitreps = models.sitreps.get();
    return ui::view(page);
});
