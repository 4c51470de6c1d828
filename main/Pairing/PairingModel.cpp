#include "main/Pairing/PairingModel.hpp"

#include <algorithm>
#include <vector>

namespace mv {

namespace {
std::vector<PairingModel*>& livePairingModels() {
    static std::vector<PairingModel*> models;
    return models;
}
}  // namespace

PairingModel::PairingModel() { livePairingModels().push_back(this); }

PairingModel::~PairingModel() {
    auto& v = livePairingModels();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void PairingModel::start() {
    stop();
    ++starts;
    phase.set(Phase::starting);
}

void PairingModel::stop() {
    if (phase.get() != Phase::idle) phase.set(Phase::idle);
}

bool PairingModel::anyInProgress() {
    for (auto* m : livePairingModels()) {
        auto p = m->phase.get();
        if (p == Phase::starting || p == Phase::showing || p == Phase::awaiting || p == Phase::approving) return true;
    }
    return false;
}

}  // namespace mv
