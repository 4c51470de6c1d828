#pragma once
// Which clip plays next on the video surface: the loop of the hub she rests in, the transitions to another hub,
// and the motions, each followed by the way back. Nothing plays while nobody can see her; a motion asked for
// then is held and played if she is seen again within 1.5 s; a hub loop pauses after a quiet while.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Companion/ZuliPackage.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ZuliPlayerSurface;

class ZuliStage final : public platform::observe::ObservableObject, public std::enable_shared_from_this<ZuliStage> {
public:
    static std::shared_ptr<ZuliStage> make(ZuliPackage package);

    const ZuliPackage package;
    // A clip's first frame is on the surface (the still pose hides while true).
    platform::observe::Published<bool> showing{this, false};
    ZuliHub hub = ZuliHub::rest;
    std::string mode = "build";
    std::optional<std::string> playing;
    bool looping = false;
    std::deque<std::string> queue;
    std::weak_ptr<ZuliPlayerSurface> surface;
    const ZuliPlayerSurface* surfaceAddress = nullptr;   // which surface `surface` named, even once it is gone
    bool visible = false;   // written by the surface
    bool away = false;      // written by Buddy
    std::function<void(ZuliMotion, double askedAt)> onPlayed;
    // A motion that started could not be played after all (one of its clips failed to load): it is over, and
    // whoever counted it as played takes that back.
    std::function<void(ZuliMotion, double askedAt)> onFailed;
    uint64_t idleToken = 0;
    struct Pending {
        ZuliMotion motion;
        double at;
        bool operator==(const Pending&) const = default;
    };
    std::optional<Pending> pending;
    std::optional<Pending> performing;   // the motion whose clips play now

    // Run when a clip's file is gone from disk (the updater opens the installed package again).
    static std::function<void()>& onMissing();

    bool ready() const;
    void attach(const std::shared_ptr<ZuliPlayerSurface>& s);
    void setMode(const std::string& m);
    void setHub(ZuliHub h);
    // Whether the motion started now.
    bool play(ZuliMotion motion, double now);
    // After `visible` or `away` changed.
    void reconsider();
    void stop();

private:
    explicit ZuliStage(ZuliPackage p) : package(std::move(p)) {}
    void show(const std::string& clip, double fade);
    void next(double fade);
    void clipFailed(const std::string& clip);
    void scheduleIdle(const std::string& clip);
    std::optional<std::string> hubClip() const;
};

}  // namespace mv
