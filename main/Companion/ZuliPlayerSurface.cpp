#include "main/Companion/ZuliPlayerSurface.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "main/Companion/ZuliStage.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;

ZuliPlayerSurface::Slot::Slot() : player(ak::QueuePlayer::make()) {
    player->isMuted = true;
    player->preventsDisplaySleepDuringVideoPlayback = false;
    player->automaticallyWaitsToMinimizeStalling = false;
    player->allowsExternalPlayback = false;
    player->actionAtItemEnd = ak::QueuePlayer::ActionAtItemEnd::pause;
    layer = ak::PlayerLayer::make(player);
    layer->videoGravity = ak::PlayerLayer::Gravity::resize;
    layer->setOpacity(0);
    layer->setBackgroundColor({0, 0, 0, 0});
}

ZuliPlayerSurface::Slot::~Slot() {
    end.cancel();
    ready.cancel();
    failure.cancel();
    if (looper) looper->disableLooping();
    player->pause();
}

void ZuliPlayerSurface::Slot::clear() {
    end.cancel();
    ready.cancel();
    failure.cancel();
    if (looper) looper->disableLooping();
    looper.reset();
    player->pause();
    player->removeAllItems();
}

ZuliPlayerSurface::ZuliPlayerSurface() {
    for (auto& s : slots) {
        s = std::make_unique<Slot>();
        root->addSublayer(s->layer);
    }
}

std::shared_ptr<ZuliPlayerSurface> ZuliPlayerSurface::make() {
    return std::shared_ptr<ZuliPlayerSurface>(new ZuliPlayerSurface());
}

ZuliPlayerSurface::~ZuliPlayerSurface() {
    // Taken out of the tree: the stage it played for stops and forgets it.
    if (auto st = stage.lock(); st && st->surfaceAddress == this) {
        st->surface.reset();
        st->surfaceAddress = nullptr;
        st->stop();
        st->visible = false;
    }
}

void ZuliPlayerSurface::play(const std::string& file, bool loop, double fade, std::function<void()> ended,
                             std::function<void()> failed) {
    uint64_t t = ++token;
    int backIndex = 1 - front;
    Slot& back = *slots[backIndex];
    back.clear();
    auto item = ak::PlayerItem::make(file);
    std::weak_ptr<ZuliPlayerSurface> weak = weak_from_this();
    if (loop) {
        back.looper = ak::PlayerLooper::make(back.player, item);
    } else {
        back.player->insert(item);
        back.end = platform::observe::NotificationCenter::defaultCenter().addObserver(
            ak::notifications::playerItemDidPlayToEndTime,
            [weak, t, ended](const auto&) {
                auto s = weak.lock();
                if (s && s->token == t && ended) ended();
            },
            item.get());
    }
    // An undecodable clip posts no end and never shows a frame: whoever asked for it is told, once.
    if (failed)
        back.failure = back.player->onFrameChange([weak, t, item = std::weak_ptr<ak::PlayerItem>(item), failed] {
            auto i = item.lock();
            if (!i || i->status() != ak::PlayerItem::Status::failed) return;
            platform::loop::Queue::main().async([weak, t, failed] {
                auto s = weak.lock();
                if (!s || s->token != t) return;
                s->slots[1 - s->front]->failure.cancel();
                failed();
            });
        });
    back.player->play();
    if (back.layer->isReadyForDisplay()) return swap(t, backIndex, fade);
    back.ready = back.layer->observeReadyForDisplay([weak, t, backIndex, fade](bool on) {
        if (!on) return;
        platform::loop::Queue::main().async([weak, t, backIndex, fade] {
            if (auto s = weak.lock()) s->swap(t, backIndex, fade);
        });
    });
}

void ZuliPlayerSurface::swap(uint64_t t, int backIndex, double fade) {
    if (token != t) return;
    Slot& back = *slots[backIndex];
    Slot& fore = *slots[1 - backIndex];
    back.ready.cancel();
    back.layer->zPosition = 1;
    fore.layer->zPosition = 0;
    back.layer->removeFromSuperlayer();
    root->addSublayer(back.layer);   // drawn over the other
    std::weak_ptr<ZuliPlayerSurface> weak = weak_from_this();
    int foreIndex = 1 - backIndex;
    ui::Transaction::run(
        fade, fade <= 0,
        [&] {
            back.layer->setOpacity(1);
            fore.layer->setOpacity(0);
        },
        [weak, t, foreIndex] {
            auto s = weak.lock();
            if (s && s->token == t) s->slots[foreIndex]->clear();
        });
    front = backIndex;
    if (auto st = stage.lock(); st && !st->showing.peek()) st->showing.set(true);
}

void ZuliPlayerSurface::stop() {
    ++token;
    for (auto& s : slots) s->clear();
}

void ZuliPlayerSurface::pauseFront() { slots[front]->player->pause(); }

void ZuliPlayerSurface::bind(const std::shared_ptr<ZuliStage>& next) {
    auto current = stage.lock();
    if (current == next) return;
    if (current && current->surfaceAddress == this) {
        current->stop();
        current->surface.reset();
        current->surfaceAddress = nullptr;
        current->visible = false;
    }
    stop();
    stage.reset();
    package.reset();
    if (next) next->attach(shared_from_this());
    reportVisible();
}

void ZuliPlayerSurface::setWindowVisible(bool visible) {
    if (m_windowVisible == visible) return;
    m_windowVisible = visible;
    reportVisible();
}

void ZuliPlayerSurface::reportVisible() {
    auto st = stage.lock();
    if (!st || st->visible == m_windowVisible) return;
    st->visible = m_windowVisible;
    st->reconsider();
}

void ZuliPlayerSurface::layout(ui::Size bounds) {
    m_needsLayout = false;
    m_laidOut = bounds;
    ui::Transaction::run(true, [&] { root->setFrame({0, 0, bounds.width, bounds.height}); });
    if (!package) return;
    const auto& f = package->frame;
    const auto& fig = package->figure;
    double scale = bounds.height / std::max(fig.height, 1.0);
    ui::Rect r{bounds.width * 0.5 - (fig.x + fig.width / 2) * scale, -(f.height - (fig.y + fig.height)) * scale,
               f.width * scale, f.height * scale};
    // A manifest's sizes are any numbers (1e400 reads as infinity): a frame that is no number would spoil the
    // drawing of the whole window, so such a package shows nothing moving.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) r = {};
    ui::Transaction::run(true, [&] {
        for (auto& s : slots) s->layer->setFrame(r);
    });
}

void ZuliPlayerSurface::draw(void* cairoContext, const ui::Rect& f) {
    ui::Size size{f.width, f.height};
    if (m_needsLayout || !(size == m_laidOut)) layout(size);
    auto* cr = static_cast<cairo_t*>(cairoContext);
    cairo_save(cr);
    cairo_translate(cr, f.x, f.y);
    ui::Layer::renderFlipped(*root, cr, f.height, ui::Layer::mediaTime());
    cairo_restore(cr);
}

}  // namespace mv
