#pragma once
// Looping video playback, as the companion's clips use it: items that load and end ready or failed, a queue
// player that pauses at an item's end and posts that end once, a looper that repeats an item without a gap and
// posts no end, and a player layer whose ready-for-display flag belongs to the player's current item (false
// again as soon as the items are removed, so a new item never counts as ready on an old item's frame).
// Media time is the layer clock (ui::Layer::mediaTime, the platform clock's uptime).
//
// The backend is logical and stands in for the system's video decoder: no library on this platform plays the
// pose packages' clips. A movie file is the stand-in text "clip <name> <milliseconds>" (at most 4 KiB, a
// regular file); its duration is read from it and its frames are drawn by the frame painter (by default a test
// card naming the clip and its media time). Anything else fails to load, as an undecodable movie would.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observe/Cancellable.hpp"
#include "platform/ui/Layer.hpp"

namespace platform::appkit {

class QueuePlayer;

namespace notifications {
// Object: the PlayerItem* that played to its end.
inline constexpr const char* playerItemDidPlayToEndTime = "AVPlayerItemDidPlayToEndTimeNotification";
}  // namespace notifications

class PlayerItem {
public:
    enum class Status { unknown, readyToPlay, failed };
    // Starts loading the file; the outcome arrives on the main queue.
    static std::shared_ptr<PlayerItem> make(std::string path);
    const std::string& path() const { return m_path; }
    Status status() const { return m_status; }
    double duration() const { return m_duration; }   // seconds, 0 until ready
    const std::string& clip() const { return m_clip; }

private:
    friend class QueuePlayer;
    friend class PlayerLooper;
    friend struct MediaAccess;
    explicit PlayerItem(std::string path) : m_path(std::move(path)) {}
    void settle(Status status, double duration, std::string clip);
    std::string m_path;
    Status m_status = Status::unknown;
    double m_duration = 0;
    std::string m_clip;
    std::vector<std::weak_ptr<QueuePlayer>> m_holders;
};

class QueuePlayer : public std::enable_shared_from_this<QueuePlayer> {
public:
    enum class ActionAtItemEnd { advance, pause, none };
    static std::shared_ptr<QueuePlayer> make();
    ~QueuePlayer();

    bool isMuted = false;
    bool preventsDisplaySleepDuringVideoPlayback = true;
    bool automaticallyWaitsToMinimizeStalling = true;
    bool allowsExternalPlayback = true;
    ActionAtItemEnd actionAtItemEnd = ActionAtItemEnd::advance;

    void insert(std::shared_ptr<PlayerItem> item);   // after the last item
    void removeAllItems();
    std::shared_ptr<PlayerItem> currentItem() const;
    const std::vector<std::shared_ptr<PlayerItem>>& items() const { return m_items; }
    void play();
    void pause();
    // Moves the current item to a time (clamped to its length); a running clock goes on from there.
    void seek(double seconds);
    double rate() const { return m_rate; }
    // Seconds into the current item (0 before it is ready).
    double currentTime() const;
    // The current item is ready and its first frame can show.
    bool hasFrame() const;
    // Told whenever the current item or its readiness changes.
    observe::Cancellable onFrameChange(std::function<void()> fn);

private:
    friend class PlayerItem;
    friend class PlayerLooper;
    QueuePlayer() = default;
    void itemSettled(PlayerItem* item);
    void currentChanged();
    void startClock();
    void reachedEnd(uint64_t generation);
    void stopLooping(PlayerItem* item);
    double elapsed() const;
    std::vector<std::shared_ptr<PlayerItem>> m_items;
    double m_rate = 0;
    double m_offset = 0;                  // media seconds played before m_startedAt
    std::optional<double> m_startedAt;    // layer time the clock last started, while it runs
    uint64_t m_generation = 0;            // each change of item or rate: older end timers do nothing
    PlayerItem* m_looping = nullptr;      // the item a looper repeats
    struct Listener {
        uint64_t id;
        std::function<void()> fn;
    };
    std::vector<Listener> m_listeners;
    uint64_t m_nextListener = 1;
};

// Puts the item alone in the player and repeats it without a gap until looping is disabled; then the turn
// under way plays to its end as any item does.
class PlayerLooper {
public:
    static std::shared_ptr<PlayerLooper> make(std::shared_ptr<QueuePlayer> player, std::shared_ptr<PlayerItem> item);
    void disableLooping();
    int loopCount() const;   // turns completed

private:
    PlayerLooper() = default;
    std::weak_ptr<QueuePlayer> m_player;
    std::shared_ptr<PlayerItem> m_item;
};

class PlayerLayer : public ui::Layer {
public:
    enum class Gravity { resizeAspect, resizeAspectFill, resize };
    static std::shared_ptr<PlayerLayer> make(std::shared_ptr<QueuePlayer> player);
    std::string className() const override { return "AVPlayerLayer"; }
    const std::shared_ptr<QueuePlayer>& player() const { return m_player; }
    Gravity videoGravity = Gravity::resizeAspect;
    double zPosition = 0;
    bool isReadyForDisplay() const { return m_ready; }
    // Hears each new value of the flag, on the main thread.
    observe::Cancellable observeReadyForDisplay(std::function<void(bool)> fn);

    // Draws one frame of an item at a media time into the layer's bounds. Replaceable (a preview may paint its
    // own frames); by default the test card.
    using Painter = std::function<void(ui::LayerGraphics&, const ui::Rect& bounds, const PlayerItem&, double seconds)>;
    static Painter& framePainter();

protected:
    void drawContents(ui::LayerGraphics& g, const ui::LayerState& s) const override;

private:
    explicit PlayerLayer(std::shared_ptr<QueuePlayer> player);
    void frameChanged();
    std::shared_ptr<QueuePlayer> m_player;
    observe::Cancellable m_frames;
    bool m_ready = false;
    struct Watcher {
        uint64_t id;
        std::function<void(bool)> fn;
    };
    std::shared_ptr<std::vector<Watcher>> m_watchers = std::make_shared<std::vector<Watcher>>();
    uint64_t m_nextWatcher = 1;
};

// The test driver of the logical backend.
namespace media::testing {
// While held, new items stay unknown until ready() or fail() settles them (instead of loading on their own).
void holdLoads(bool hold);
// Settles a held (or any unknown) item: ready with the file's duration (or the one given), or failed.
void ready(PlayerItem& item, std::optional<double> seconds = std::nullopt);
void fail(PlayerItem& item);
// Items made since the last reset, oldest first, while they live.
std::vector<std::shared_ptr<PlayerItem>> items();
void reset();
}  // namespace media::testing

}  // namespace platform::appkit
