#include "main/Companion/Buddy.hpp"

#include "main/Companion/ZuliVault.hpp"

namespace mv {

Buddy& Buddy::shared() {
    static Buddy* b = new Buddy();
    return *b;
}

bool Buddy::perform(ZuliMotion motion, const std::string& op, double now) {
    if (motion == ZuliMotion::call || motion == ZuliMotion::done) {
        auto it = m_lastAt.find(motion);
        if (it != m_lastAt.end() && now - it->second < 60) return false;
        m_lastAt[motion] = now;
    } else if (motion == ZuliMotion::stuck) {
        if (m_stuckOps[op]) return false;
        m_stuckOps[op] = true;
    }
    return true;
}

void Buddy::loadPackage() {
    auto folder = ZuliVault::opened();
    std::optional<ZuliPackage> next = folder ? ZuliPackage::load(*folder, true) : std::nullopt;
    if (next == package) return;
    package = std::move(next);
    ++packageLoads;
    recompute();
}

void Buddy::resetForTesting() {
    package.reset();
    packageLoads = 0;
    m_lastAt.clear();
    m_stuckOps.clear();
    mode.reset();
    away = AwayGuard::State::present;
    operating = false;
    personHere = true;
    asksRunning = false;
    asksWaiting = 0;
    openQuestions = 0;
}

}  // namespace mv
