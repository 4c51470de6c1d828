#include "main/Board/VondAsksModel.hpp"

namespace mv {

VondAsksModel& VondAsksModel::shared() {
    static VondAsksModel* model = new VondAsksModel();   // lives for the process
    return *model;
}

}  // namespace mv
