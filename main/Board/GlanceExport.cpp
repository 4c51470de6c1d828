#include "main/Board/GlanceExport.hpp"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "main/Board/VondAsksModel.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/WidgetCenter.hpp"

namespace mv::GlanceExport {

namespace b = platform::base;
namespace loop = platform::loop;

namespace {

constexpr double kRewriteAfter = 300, kReloadAfter = 900;

struct GlanceState {
    std::optional<VondGlance> last;
    std::optional<double> inFlightSince;
    std::optional<loop::Queue> queue, testQueue;
    std::function<void(const SyncSnapshot&)> observer;
    bool failureLogged = false;   // one line per run of failures
    // The last answer to whether this process may write its glance, for the container and home it was for;
    // the account's own home (the password database's) is looked up once.
    std::optional<std::string> accountHome;
    std::string privacyContainer, privacyHome;
    std::optional<bool> privateContainer;
};

GlanceState& glanceState() {
    static auto* s = new GlanceState();
    return *s;
}

const loop::Queue& glanceQueue() {
    auto& s = glanceState();
    if (s.testQueue) return *s.testQueue;
    if (!s.queue) s.queue = loop::Queue::serial("app.mirravel.mac.glance", loop::Qos::utility);
    return *s.queue;
}

Board boardNow();

}  // namespace

std::optional<double>& inFlightSince() { return glanceState().inFlightSince; }
const std::optional<VondGlance>& last() { return glanceState().last; }

void setObserverForTesting(std::function<void(const SyncSnapshot&)> fn) { glanceState().observer = std::move(fn); }
void setQueueForTesting(std::optional<loop::Queue> q) { glanceState().testQueue = std::move(q); }
void resetForTesting() {
    auto& s = glanceState();
    s.last.reset();
    s.inFlightSince.reset();
    s.failureLogged = false;
    s.privateContainer.reset();
}

bool containerIsPrivate(const std::string& container, const std::string& home, const std::string& accountHome) {
    auto clean = [](const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); };
    auto inside = [&](const std::string& path, const std::string& folder) {
        auto p = clean(path + "/"), f = clean(folder + "/");
        return p.compare(0, f.size(), f) == 0;
    };
    if (container.empty() || container[0] != '/' || home.empty() || accountHome.empty()) return false;
    if (clean(home + "/") == clean(accountHome + "/")) return false;
    return !inside(container, accountHome + "/.local/share");
}

std::string stateWord(bool daemonRunning) {
    if (!daemonRunning) return "off";
    // Another process writes it: a pipe or a huge file there must not hold the glance.
    auto text = b::readRegular(KernelPaths::supportDir() + "/run/vond.json", 1 << 20);
    if (!text) return "present";
    auto j = b::parse(*text);
    if (!j) return "present";
    return b::str(*j, "state").value_or("present");
}

void write(const SyncSnapshot& snapshot) {
    auto& s = glanceState();
    if (s.observer) {
        s.observer(snapshot);
        return;
    }
    write(snapshot, boardNow());
}

namespace {
constexpr size_t kTitleBytes = 1000;
}  // namespace

void write(const SyncSnapshot& snapshot, const Board& board) {
    auto& s = glanceState();
    // A process with its own support folder (a developer's, a run's or a test's) leaves the person's widget alone.
    if (b::Env::get("MIRRAVEL_SUPPORT_DIR")) {
        auto url = VondGlance::url();
        if (!url) return;
        std::string container = b::dirName(*url), home = b::Places::home();
        if (!s.privateContainer || s.privacyContainer != container || s.privacyHome != home) {
            if (!s.accountHome) s.accountHome = b::Places::accountHome();
            s.privateContainer = containerIsPrivate(container, home, *s.accountHome);
            s.privacyContainer = std::move(container);
            s.privacyHome = std::move(home);
        }
        if (!*s.privateContainer) return;
    }
    double now = loop::Clock::current().now();
    // The widget shows two lines of the title and reads only a small file: a board's huge title must not make the
    // whole glance one it refuses.
    std::optional<std::string> title = board.firstTitle;
    if (title && title->size() > kTitleBytes) {
        size_t cut = kTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>((*title)[cut]) & 0xC0) == 0x80) --cut;   // not inside a character
        title = title->substr(0, cut) + "\u2026";
    }
    VondGlance glance{stateWord(snapshot.daemonRunning), board.waiting, now, board.counts, title};

    bool reload = true;
    if (s.last) {
        VondGlance a = glance, before = *s.last;
        a.at = before.at = 0;
        if (a == before) {
            double age = now - s.last->at;
            reload = age >= kReloadAfter;
            if (age < kRewriteAfter) return;
        }
    }
    if (s.inFlightSince) return;
    std::string bytes = glance.encode();
    s.inFlightSince = now;
    glanceQueue().async([glance, bytes = std::move(bytes), reload] {
        bool ok = false;
        auto url = VondGlance::url();
        if (url) {
            b::makeDirs(b::dirName(*url), 0700);
            ok = b::writeAtomic(*url, bytes, 0600);
        }
        loop::Queue::main().async([glance, reload, ok, container = url ? b::dirName(*url) : std::string()] {
            auto& st = glanceState();
            st.inFlightSince.reset();
            if (!ok) {
                if (!st.failureLogged) b::Log::line("GlanceExport", "the glance file could not be written; the previous one stays");
                st.failureLogged = true;
                return;
            }
            st.failureLogged = false;
            st.last = glance;
            if (reload) platform::services::WidgetCenter::shared().reloadAllTimelines(container);
        });
    });
}

namespace {
Board boardNow() {
    auto& asks = VondAsksModel::shared();
    Board board;
    // The record's number is an int: a board that claims more cannot wrap it negative.
    if (auto waiting = asks.waitingCount())
        board.waiting = static_cast<int>(std::clamp<int64_t>(*waiting, INT_MIN, INT_MAX));
    board.counts = asks.glanceCounts();
    if (!asks.asks().empty()) board.firstTitle = asks.asks().front().title;
    return board;
}
}  // namespace

}  // namespace mv::GlanceExport
