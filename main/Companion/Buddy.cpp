#include "main/Companion/Buddy.hpp"

#include <algorithm>

#include "main/Companion/ZuliVault.hpp"
#include "platform/appkit/PowerState.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace {
bool buddyCovers(AwayGuard::State s) { return s == AwayGuard::State::covered || s == AwayGuard::State::locked; }
}  // namespace

ZuliHub ZuliSituation::hub() const {
    if (buddyCovers(away)) return ZuliHub::doze;
    if (sleep && !personHere) return ZuliHub::doze;
    if (running || operating) return ZuliHub::work;
    return ZuliHub::rest;
}

bool ZuliSituation::watched() const { return !buddyCovers(away) && (personHere || operating); }

Buddy& Buddy::shared() {
    static Buddy* b = new Buddy();
    return *b;
}

Buddy::Buddy() : worker(platform::loop::Queue::global(platform::loop::Qos::utility)) {
    lowPower.set(platform::appkit::PowerState::lowPowerModeEnabled());
    observePower();
    loadPackage();
}

void Buddy::observePower() {
    // Heard for the life of the figure, not only when someone asks.
    platform::appkit::PowerState::startWatching();
    m_power = platform::observe::NotificationCenter::defaultCenter().addObserver(
        platform::appkit::PowerState::didChange,
        [this](const auto&) { lowPower.setIfChanged(platform::appkit::PowerState::lowPowerModeEnabled()); });
}

bool Buddy::showsNeedsYou(int64_t waiting, AwayGuard::State away, const std::optional<VondMode>& m) {
    return waiting >= 1 && (!m || m->mode != "sleep") && !buddyCovers(away);
}

void Buddy::recompute(const ZuliSituation& next) {
    situation.setIfChanged(next);
    auto h = next.hub();
    hub.setIfChanged(h);
    ZuliStill s = h == ZuliHub::work   ? ZuliStill::onDuty
                  : h == ZuliHub::doze ? ZuliStill::doze
                  : mode && mode->mode == "wild" ? ZuliStill::restWild
                                                 : ZuliStill::rest;
    still.setIfChanged(s);
    needsYou.setIfChanged(showsNeedsYou(asksWaiting.value_or(openQuestions), next.away, mode));
    syncStage();
}

void Buddy::syncStage() {
    auto st = stage.peek();
    if (!st) return;
    std::string m = mode && (mode->mode == "wild" || mode->mode == "sleep") ? mode->mode : "build";
    st->setMode(m);
    const auto& s = situation.peek();
    bool away = buddyCovers(s.away) || !(s.personHere || s.operating);
    if (st->away != away) {
        st->away = away;
        st->reconsider();
    }
    st->setHub(hub.peek());
}

void Buddy::setAway(AwayGuard::State s) {
    change([s](ZuliSituation& x) { x.away = s; });
}
void Buddy::setPersonHere(bool here) {
    change([here](ZuliSituation& x) { x.personHere = here; });
}
void Buddy::setOperating(bool on) {
    change([on](ZuliSituation& x) { x.operating = on; });
}
void Buddy::setAsks(bool running, int64_t waiting) {
    asksWaiting = waiting;
    change([running](ZuliSituation& x) { x.running = running; });
}
void Buddy::setOpenQuestions(int64_t n) {
    openQuestions = n;
    change([](ZuliSituation&) {});
}
void Buddy::setMode(const VondMode& m) {
    mode = m;
    bool sleep = m.mode == "sleep";
    change([sleep](ZuliSituation& x) { x.sleep = sleep; });
}

bool Buddy::perform(ZuliMotion motion, const std::string& op, double now) {
    auto st = stage.peek();
    if (!st) return false;
    if (motion == ZuliMotion::stuck && std::find(stuckOps.begin(), stuckOps.end(), op) != stuckOps.end()) return false;
    if (motion == ZuliMotion::done && lastDone && now - *lastDone < 60) return false;
    bool mustShowNow = motion == ZuliMotion::call || motion == ZuliMotion::stuck || motion == ZuliMotion::done;
    if (mustShowNow && !st->ready()) return false;
    if (!st->play(motion, now)) return false;
    if (motion == ZuliMotion::stuck) {
        stuckOps.push_back(op);
        while (stuckOps.size() > kStuckLimit) stuckOps.pop_front();
    }
    if (motion == ZuliMotion::done) lastDone = now;
    return true;
}

void Buddy::loadPackage() {
    uint64_t load = ++m_loads;
    auto folder = ZuliVault::opened();
    if (!folder) return place(std::nullopt);
    // The package verification loaded, when the updater published it.
    if (auto verified = ZuliVault::verifiedPackage(*folder)) return place(std::move(verified));
    // A folder it never saw: its manifest is read and its rest pose decoded on the worker.
    worker.async([this, load, f = *folder] {
        auto package = ZuliPackage::load(f, true);
        platform::loop::Queue::main().async([this, load, f, package = std::move(package)]() mutable {
            if (load != m_loads || ZuliVault::opened() != f) return;
            place(std::move(package));
        });
    });
}

void Buddy::place(std::optional<ZuliPackage> next) {
    auto current = stage.peek();
    if (!next && !current) return;
    if (next && current && current->package == *next) return;
    std::shared_ptr<ZuliStage> made;
    if (next) {
        made = ZuliStage::make(std::move(*next));
        made->onPlayed = [](ZuliMotion motion, double at) {
            auto& log = Zuli::log();
            for (auto it = log.rbegin(); it != log.rend(); ++it)
                if (it->motion == motion && it->at == at) {
                    it->moved = true;
                    return;
                }
        };
        // A motion whose clip could not be loaded did not play: its event is not counted as moved, and a
        // celebration that never showed does not hold back the next one.
        made->onFailed = [this](ZuliMotion motion, double at) {
            if (motion == ZuliMotion::done && lastDone == at) lastDone.reset();
            auto& log = Zuli::log();
            for (auto it = log.rbegin(); it != log.rend(); ++it)
                if (it->motion == motion && it->at == at) {
                    it->moved = false;
                    return;
                }
        };
    }
    stage.set(std::move(made));
    syncStage();
}

void Buddy::resetForTesting() {
    // A test's stand-in desktop drops every observer of the default centre, this process-wide one's too.
    observePower();
    lowPower.setIfChanged(platform::appkit::PowerState::lowPowerModeEnabled());
    ++m_loads;
    stage.set(nullptr);
    mode.reset();
    asksWaiting.reset();
    openQuestions = 0;
    lastDone.reset();
    stuckOps.clear();
    recompute(ZuliSituation{});
}

}  // namespace mv
