#include "platform/appkit/Media.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/base/Files.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace {

struct MediaWorld {
    bool hold = false;
    std::vector<std::weak_ptr<PlayerItem>> made;
};
MediaWorld& mediaWorld() {
    static MediaWorld* w = new MediaWorld();
    return *w;
}

double mediaNow() { return ui::Layer::mediaTime(); }

// "clip <name> <milliseconds>": the name and the seconds, or none.
std::optional<std::pair<std::string, double>> readStandIn(const std::string& path) {
    auto bytes = base::readRegular(path, 4096);
    if (!bytes) return std::nullopt;
    std::istringstream in(*bytes);
    std::string word, name;
    double ms = -1;
    if (!(in >> word >> name >> ms) || word != "clip" || !std::isfinite(ms) || ms < 0) return std::nullopt;
    return std::pair{name, ms / 1000.0};
}

}  // namespace

struct MediaAccess {
    static void settle(PlayerItem& item, PlayerItem::Status s, double d, std::string clip) {
        item.settle(s, d, std::move(clip));
    }
};

// ---- PlayerItem

std::shared_ptr<PlayerItem> PlayerItem::make(std::string path) {
    auto item = std::shared_ptr<PlayerItem>(new PlayerItem(std::move(path)));
    auto& w = mediaWorld();
    std::erase_if(w.made, [](const auto& p) { return p.expired(); });
    w.made.push_back(item);
    if (w.hold) return item;
    auto found = readStandIn(item->m_path);
    std::weak_ptr<PlayerItem> weak = item;
    loop::Queue::main().async([weak, found] {
        auto i = weak.lock();
        if (!i || i->m_status != Status::unknown) return;
        if (found)
            i->settle(Status::readyToPlay, found->second, found->first);
        else
            i->settle(Status::failed, 0, "");
    });
    return item;
}

void PlayerItem::settle(Status status, double duration, std::string clip) {
    if (m_status != Status::unknown) return;
    m_status = status;
    m_duration = duration;
    m_clip = std::move(clip);
    auto holders = m_holders;
    for (auto& h : holders)
        if (auto p = h.lock()) p->itemSettled(this);
}

// ---- QueuePlayer

std::shared_ptr<QueuePlayer> QueuePlayer::make() { return std::shared_ptr<QueuePlayer>(new QueuePlayer()); }

QueuePlayer::~QueuePlayer() = default;

std::shared_ptr<PlayerItem> QueuePlayer::currentItem() const { return m_items.empty() ? nullptr : m_items.front(); }

bool QueuePlayer::hasFrame() const {
    auto c = currentItem();
    return c && c->status() == PlayerItem::Status::readyToPlay;
}

void QueuePlayer::insert(std::shared_ptr<PlayerItem> item) {
    if (!item) return;
    item->m_holders.push_back(weak_from_this());
    m_items.push_back(std::move(item));
    if (m_items.size() == 1) currentChanged();
}

void QueuePlayer::removeAllItems() {
    if (m_items.empty()) return;
    for (auto& i : m_items)
        std::erase_if(i->m_holders, [this](const auto& w) {
            auto p = w.lock();
            return !p || p.get() == this;
        });
    m_items.clear();
    m_looping = nullptr;
    currentChanged();
}

double QueuePlayer::elapsed() const {
    double t = m_offset;
    if (m_startedAt) t += mediaNow() - *m_startedAt;
    return t;
}

double QueuePlayer::currentTime() const {
    auto c = currentItem();
    if (!c || c->status() != PlayerItem::Status::readyToPlay) return 0;
    double d = c->duration();
    double t = elapsed();
    if (m_looping == c.get() && d > 0) return std::fmod(t, d);
    return std::min(t, d);
}

void QueuePlayer::play() {
    if (m_rate == 1) return;
    m_rate = 1;
    startClock();
}

void QueuePlayer::pause() {
    if (m_rate == 0) return;
    m_offset = elapsed();
    m_startedAt.reset();
    m_rate = 0;
    ++m_generation;
}

void QueuePlayer::seek(double seconds) {
    auto c = currentItem();
    if (!c || c->status() != PlayerItem::Status::readyToPlay) return;
    bool running = m_startedAt.has_value();
    m_offset = std::clamp(seconds, 0.0, c->duration());
    m_startedAt.reset();
    ++m_generation;
    if (running) startClock();
}

void QueuePlayer::currentChanged() {
    m_offset = 0;
    m_startedAt.reset();
    ++m_generation;
    auto listeners = m_listeners;
    for (auto& l : listeners) l.fn();
    startClock();
}

void QueuePlayer::itemSettled(PlayerItem* item) {
    if (currentItem().get() != item) return;
    auto listeners = m_listeners;
    for (auto& l : listeners) l.fn();
    startClock();
}

void QueuePlayer::startClock() {
    if (m_rate != 1 || m_startedAt || !hasFrame()) return;
    m_startedAt = mediaNow();
    uint64_t g = ++m_generation;
    auto c = currentItem();
    if (m_looping == c.get()) return;   // a loop never ends
    double left = std::max(0.0, c->duration() - m_offset);
    std::weak_ptr<QueuePlayer> weak = weak_from_this();
    loop::Queue::main().asyncAfter(left, [weak, g] {
        if (auto p = weak.lock()) p->reachedEnd(g);
    });
}

void QueuePlayer::reachedEnd(uint64_t generation) {
    if (generation != m_generation) return;
    auto item = currentItem();
    if (!item) return;
    m_offset = item->duration();
    m_startedAt.reset();
    ++m_generation;
    if (actionAtItemEnd == ActionAtItemEnd::pause) {
        m_rate = 0;
    } else if (actionAtItemEnd == ActionAtItemEnd::advance) {
        std::erase_if(item->m_holders, [this](const auto& w) {
            auto p = w.lock();
            return !p || p.get() == this;
        });
        m_items.erase(m_items.begin());
        currentChanged();
    }
    observe::NotificationCenter::defaultCenter().post(notifications::playerItemDidPlayToEndTime, item.get());
}

void QueuePlayer::stopLooping(PlayerItem* item) {
    if (m_looping != item || !item) return;
    double d = item->duration();
    bool running = m_startedAt.has_value();
    m_offset = d > 0 ? std::fmod(elapsed(), d) : 0;
    m_startedAt.reset();
    m_looping = nullptr;
    ++m_generation;
    if (running) startClock();
}

observe::Cancellable QueuePlayer::onFrameChange(std::function<void()> fn) {
    uint64_t id = m_nextListener++;
    m_listeners.push_back({id, std::move(fn)});
    std::weak_ptr<QueuePlayer> weak = weak_from_this();
    return observe::Cancellable([weak, id] {
        if (auto p = weak.lock()) std::erase_if(p->m_listeners, [id](const Listener& l) { return l.id == id; });
    });
}

// ---- PlayerLooper

std::shared_ptr<PlayerLooper> PlayerLooper::make(std::shared_ptr<QueuePlayer> player, std::shared_ptr<PlayerItem> item) {
    auto l = std::shared_ptr<PlayerLooper>(new PlayerLooper());
    if (!player || !item) return l;
    l->m_player = player;
    l->m_item = item;
    player->removeAllItems();
    player->m_looping = item.get();
    player->insert(item);
    return l;
}

void PlayerLooper::disableLooping() {
    if (auto p = m_player.lock()) p->stopLooping(m_item.get());
}

int PlayerLooper::loopCount() const {
    auto p = m_player.lock();
    if (!p || !m_item || p->currentItem() != m_item || m_item->status() != PlayerItem::Status::readyToPlay) return 0;
    double d = m_item->duration();
    return d > 0 ? static_cast<int>(std::floor(p->elapsed() / d)) : 0;
}

// ---- PlayerLayer

std::shared_ptr<PlayerLayer> PlayerLayer::make(std::shared_ptr<QueuePlayer> player) {
    auto l = std::shared_ptr<PlayerLayer>(new PlayerLayer(std::move(player)));
    std::weak_ptr<Layer> weak = l;
    if (l->m_player)
        l->m_frames = l->m_player->onFrameChange([weak] {
            if (auto s = weak.lock()) static_cast<PlayerLayer*>(s.get())->frameChanged();
        });
    l->m_ready = l->m_player && l->m_player->hasFrame();
    return l;
}

PlayerLayer::PlayerLayer(std::shared_ptr<QueuePlayer> player) : m_player(std::move(player)) {}

void PlayerLayer::frameChanged() {
    bool now = m_player && m_player->hasFrame();
    if (now == m_ready) return;
    m_ready = now;
    setNeedsDisplay();
    auto watchers = *m_watchers;
    for (auto& w : watchers) w.fn(now);
}

observe::Cancellable PlayerLayer::observeReadyForDisplay(std::function<void(bool)> fn) {
    uint64_t id = m_nextWatcher++;
    m_watchers->push_back({id, std::move(fn)});
    std::weak_ptr<std::vector<Watcher>> weak = m_watchers;
    return observe::Cancellable([weak, id] {
        if (auto w = weak.lock()) std::erase_if(*w, [id](const Watcher& x) { return x.id == id; });
    });
}

PlayerLayer::Painter& PlayerLayer::framePainter() {
    // The test card: a faint panel with the clip's name and media time, for there are no pixels to show.
    static Painter* p = new Painter([](ui::LayerGraphics& g, const ui::Rect& b, const PlayerItem& item, double t) {
        g.fill(ui::Path().addRoundedRect(b, std::min(b.width, b.height) * 0.08, false), {0.55, 0.45, 0.85, 0.18});
        auto* cr = static_cast<cairo_t*>(g.context());
        char text[160];
        std::snprintf(text, sizeof text, "%s %.2f s", item.clip().c_str(), t);
        cairo_save(cr);
        cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        double size = std::max(6.0, b.height * 0.07);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, text, &ext);
        cairo_translate(cr, b.x + (b.width - ext.width) / 2, b.y + b.height * 0.5);
        cairo_scale(cr, 1, -1);   // layer space has y upward, text wants it downward
        cairo_set_source_rgba(cr, 0.25, 0.18, 0.45, 0.9);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    });
    return *p;
}

void PlayerLayer::drawContents(ui::LayerGraphics& g, const ui::LayerState& s) const {
    if (!m_ready || !m_player) return;
    auto item = m_player->currentItem();
    if (item && framePainter()) framePainter()(g, s.bounds, *item, m_player->currentTime());
}

// ---- test driver

namespace media::testing {

void holdLoads(bool hold) { mediaWorld().hold = hold; }

void ready(PlayerItem& item, std::optional<double> seconds) {
    auto found = readStandIn(item.path());
    MediaAccess::settle(item, PlayerItem::Status::readyToPlay, seconds ? *seconds : found ? found->second : 0,
                        found ? found->first : "");
}

void fail(PlayerItem& item) { MediaAccess::settle(item, PlayerItem::Status::failed, 0, ""); }

std::vector<std::shared_ptr<PlayerItem>> items() {
    std::vector<std::shared_ptr<PlayerItem>> out;
    for (auto& w : mediaWorld().made)
        if (auto i = w.lock()) out.push_back(i);
    return out;
}

void reset() {
    mediaWorld().hold = false;
    mediaWorld().made.clear();
}

}  // namespace media::testing

}  // namespace platform::appkit
