#include "platform/appkit/SharingServicePicker.hpp"

#include <deque>

#include "platform/loop/Queue.hpp"

namespace platform::appkit {

namespace {
struct OpenPicker {
    int id;
    std::weak_ptr<SharingServicePickerDelegate> delegate;
};
std::vector<SharingServicePicker::Shown>& pickersShown() {
    static auto* v = new std::vector<SharingServicePicker::Shown>();
    return *v;
}
std::deque<OpenPicker>& pickersOpen() {
    static auto* d = new std::deque<OpenPicker>();
    return *d;
}
int nextPickerId = 1;
}  // namespace

void SharingServicePicker::show(const Rect& rect, RectEdge edge) {
    int id = nextPickerId++;
    pickersShown().push_back({m_items, rect, edge, id});
    pickersOpen().push_back({id, delegate});
}

const std::vector<SharingServicePicker::Shown>& SharingServicePicker::shown() { return pickersShown(); }

bool SharingServicePicker::answer(const std::optional<std::string>& service) {
    if (pickersOpen().empty()) return false;
    OpenPicker o = pickersOpen().front();
    pickersOpen().pop_front();
    std::optional<SharingService> chosen;
    if (service) chosen = SharingService{*service};
    loop::Queue::main().async([o, chosen] {
        if (auto d = o.delegate.lock()) d->didChooseSharingService(chosen);
    });
    return true;
}

int SharingServicePicker::open() { return int(pickersOpen().size()); }

void SharingServicePicker::reset() {
    pickersShown().clear();
    pickersOpen().clear();
}

}  // namespace platform::appkit
