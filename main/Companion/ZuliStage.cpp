#include "main/Companion/ZuliStage.hpp"

#include <algorithm>

#include "main/Companion/ZuliPlayerSurface.hpp"
#include "main/Companion/ZuliScript.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace lp = platform::loop;

std::shared_ptr<ZuliStage> ZuliStage::make(ZuliPackage package) {
    return std::shared_ptr<ZuliStage>(new ZuliStage(std::move(package)));
}

std::function<void()>& ZuliStage::onMissing() {
    static std::function<void()>* f = new std::function<void()>();
    return *f;
}

bool ZuliStage::ready() const { return visible && !away && !surface.expired(); }

std::optional<std::string> ZuliStage::hubClip() const {
    auto it = package.hubs.find(hub);
    if (it == package.hubs.end()) return std::nullopt;
    return it->second;
}

void ZuliStage::attach(const std::shared_ptr<ZuliPlayerSurface>& s) {
    surface = s;
    surfaceAddress = s.get();
    s->stage = weak_from_this();
    s->package = package;
    s->setNeedsLayout();
}

void ZuliStage::show(const std::string& clip, double fade) {
    auto s = surface.lock();
    if (!s) return;
    auto url = package.url(clip, mode);
    if (!url) return;
    if (!platform::base::isRegular(*url)) {
        if (onMissing()) onMissing()();
        return;
    }
    playing = clip;
    looping = queue.empty() && hubClip() == clip;
    std::weak_ptr<ZuliStage> weak = weak_from_this();
    s->play(
        *url, looping, fade,
        [weak, clip] {
            auto st = weak.lock();
            if (st && st->playing == clip && !st->looping && st->ready()) st->next(0.12);
        },
        [weak, clip] {
            if (auto st = weak.lock()) st->clipFailed(clip);
        });
    scheduleIdle(clip);
}

void ZuliStage::clipFailed(const std::string& clip) {
    if (playing != clip) return;
    // The motion ends here, uncounted; the stage goes back to its hub, unless the hub's own loop is what failed,
    // in which case the still pose stays until something else moves her.
    auto failedMotion = performing;
    performing.reset();
    queue.clear();
    const bool hubFailed = looping || hubClip() == clip;
    playing.reset();
    looping = false;
    if (failedMotion && onFailed) onFailed(failedMotion->motion, failedMotion->at);
    if (!hubFailed && ready())
        if (auto h = hubClip()) show(*h, 0.12);
}

void ZuliStage::next(double fade) {
    if (queue.empty()) performing.reset();
    if (!queue.empty()) {
        auto clip = queue.front();
        queue.pop_front();
        show(clip, fade);
    } else if (auto h = hubClip()) {
        show(*h, fade);
    }
}

bool ZuliStage::play(ZuliMotion motion, double now) {
    auto lines = ZuliScript::motion(package, motion, hub);
    if (!lines) return false;
    if (!ready()) {
        pending = Pending{motion, now};
        return false;
    }
    pending.reset();
    performing = Pending{motion, now};
    queue.assign(lines->begin() + 1, lines->end());
    show(lines->front(), 0.18);
    return true;
}

void ZuliStage::reconsider() {
    if (!ready()) return stop();
    double now = lp::Clock::current().now();
    if (pending && now - pending->at < 1.5) {
        if (auto lines = ZuliScript::motion(package, pending->motion, hub)) {
            auto held = *pending;
            queue.assign(lines->begin() + 1, lines->end());
            pending.reset();
            performing = held;
            show(lines->front(), 0);
            if (onPlayed) onPlayed(held.motion, held.at);
            return;
        }
    }
    pending.reset();
    performing.reset();
    queue.clear();
    if (auto h = hubClip()) show(*h, 0);
}

void ZuliStage::setMode(const std::string& m) {
    if (m == mode) return;
    mode = m;
    // A loop shows in the new mode's colours; a stage left with nothing playing (its clip failed) tries again.
    if (ready() && (looping || !playing))
        if (auto h = hubClip()) show(*h, 0.35);
}

void ZuliStage::setHub(ZuliHub h) {
    if (h == hub) return;
    hub = h;
    if (!ready()) return;
    if (!playing) {
        queue.clear();
        if (auto c = hubClip()) show(*c, 0.12);
        return;
    }
    auto c = package.clips.find(*playing);
    std::string from = c == package.clips.end() ? "rest" : c->second.to;
    auto way = ZuliScript::path(package, from, h);
    queue.clear();
    if (way) queue.assign(way->begin(), way->end());
    if (looping) next(0.12);
}

void ZuliStage::scheduleIdle(const std::string& clip) {
    uint64_t token = ++idleToken;
    auto c = package.clips.find(clip);
    if (!looping || c == package.clips.end()) return;
    std::weak_ptr<ZuliStage> weak = weak_from_this();
    lp::Queue::main().asyncAfter(std::max(8 * c->second.seconds, 20.0), [weak, token] {
        auto st = weak.lock();
        if (!st || st->idleToken != token || !st->ready() || !st->looping) return;
        if (auto s = st->surface.lock()) s->pauseFront();
    });
}

void ZuliStage::stop() {
    ++idleToken;
    performing.reset();
    playing.reset();
    looping = false;
    queue.clear();
    if (auto s = surface.lock()) s->stop();
    if (showing.peek()) showing.set(false);
}

}  // namespace mv
