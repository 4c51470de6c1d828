#include "platform/appkit/SharingServicePicker.hpp"

#include <deque>

#include "platform/loop/Queue.hpp"

namespace platform::appkit {

namespace {
struct Open {
    int id;
    std::weak_ptr<SharingServicePickerDelegate> delegate;
};
std::vector<SharingServicePicker::Shown>& shownList() {
    static auto* v = new std::vector<SharingServicePicker::Shown>();
    return *v;
}
std::deque<Open>& openList() {
    static auto* d = new std::deque<Open>();
    return *d;
}
int nextId = 1;
}  // namespace

void SharingServicePicker::show(const Rect& rect, RectEdge edge) {
    int id = nextId++;
    shownList().push_back({m_items, rect, edge, id});
    openList().push_back({id, delegate});
}

const std::vector<SharingServicePicker::Shown>& SharingServicePicker::shown() { return shownList(); }

bool SharingServicePicker::answer(const std::optional<std::string>& service) {
    if (openList().empty()) return false;
    Open o = openList().front();
    openList().pop_front();
    std::optional<SharingService> chosen;
    if (service) chosen = SharingService{*service};
    loop::Queue::main().async([o, chosen] {
        if (auto d = o.delegate.lock()) d->didChooseSharingService(chosen);
    });
    return true;
}

int SharingServicePicker::open() { return int(openList().size()); }

void SharingServicePicker::reset() {
    shownList().clear();
    openList().clear();
}

}  // namespace platform::appkit
