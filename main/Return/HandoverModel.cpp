#include "main/Return/HandoverModel.hpp"

#include "platform/base/Uuid.hpp"

namespace mv {

HandoverModel& HandoverModel::shared() {
    static HandoverModel* h = new HandoverModel();
    return *h;
}

void HandoverModel::cameBack(double since, double at, const std::optional<VondMode>&) {
    ShiftRecord s;
    s.id = platform::base::Uuid::make();
    s.since = since;
    s.at = at;
    shifts.push_back(s);
    current.set(s);
    onShown(s);
}

void HandoverModel::modeChanged(const std::optional<VondMode>&, const std::optional<VondMode>&, bool) {}

}  // namespace mv
