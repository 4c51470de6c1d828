#include "main/Return/HandoverFloatCard.hpp"

#include "main/Return/HandoverCard.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/ShareCardWindow.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View HandoverFloatCard::body(ui::Context& ctx) const {
    if (!model) return ui::EmptyView();
    (void)model->currentID.get();
    auto record = model->current();
    if (!record) return ui::EmptyView();
    HandoverModel* m = model;
    auto open = ctx.state<bool>("open", false);
    const auto& bodies = m->bodies.get();
    auto story = bodies.find(record->id);
    HandoverCard card;
    card.record = *record;
    if (story != bodies.end()) card.story = story->second;
    card.loading = m->loading.get().count(record->id) != 0;
    card.failed = m->failed.get().count(record->id) != 0;
    card.longest = ShiftLog::isLongest(*record, m->log().records.get());
    card.place = HandoverCard::Place::float_;
    card.open = open.binding();
    if (m->anchorKey(*record)) card.goToSession = [m] { m->goToSession(); };
    std::string id = record->id;
    card.makeCard = [m, id] {
        if (auto r = m->log().record(id)) ShareCardWindow::shared().show(*r, ShiftLog::isLongest(*r, m->log().records.get()));
    };
    card.dismiss = [m] {
        m->currentID.set(std::nullopt);
        m->shownAt.set(std::nullopt);
    };
    card.retry = [m, id] { m->retry(id); };
    card.openSession = [m](const std::string& key) {
        if (m->openSession) m->openSession(key);
    };
    return ui::view(card).id(record->id).accessibilityIdentifier("handover-float-card");
}

}  // namespace mv
