#include "main/Pairing/SyncStatusModel.hpp"

#include "main/Board/GlanceExport.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/StatusFileReading.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;

SyncStatusModel::SyncStatusModel() : m_self(std::make_shared<SyncStatusModel*>(this)) {}

SyncStatusModel::~SyncStatusModel() { m_self.reset(); }

namespace {

std::map<std::string, double> hooksSeen(const pb::Json* value) {
    std::map<std::string, double> out;
    if (!value || !value->is_object()) return out;
    for (const auto& [key, v] : value->items()) {
        auto ms = pb::number(v);
        if (!ms) return {};
        out[key] = *ms / 1000.0;
    }
    return out;
}

}  // namespace

SyncSnapshot SyncStatusModel::read() {
    SyncSnapshot s;
    const std::string support = KernelPaths::supportDir();
    const std::string statusPath = pb::joinPath(KernelPaths::runDir(), "status.json");

    // Parsed again only when the file is another one: a large or broken status costs its parse once, not every
    // poll, and a large one is parsed on a worker. The keeper's reading: what it read this second is not read again.
    StatusFileReading& reading = StatusFileReading::syncStatus();
    const std::shared_ptr<const pb::Json> object = reading.look(statusPath);
    if (object) {
        // Taken from any readable status, stale or not.
        if (const pb::Json* mirror = pb::object(*object, "mirror")) {
            s.mirroredSessions = pb::strictInt(*mirror, "sessions").value_or(0);
            if (auto ms = pb::number(*mirror, "lastActiveMs")) s.lastSessionActivity = *ms / 1000.0;
        }
    }
    const pb::FileStamp& stamp = reading.stamp();
    const bool fresh =
        stamp.exists && loop::Clock::current().now() - static_cast<double>(stamp.mtimeNs) / 1e9 <= DaemonStatus::kLiveSeconds;
    if (object && fresh) {
        const pb::Json& o = *object;
        s.daemonRunning = true;
        s.needsYou = pb::strictInt(o, "needs_you");
        s.covered = pb::boolean(o, "covered").value_or(false);
        if (const pb::Json* offline = pb::object(o, "needs_you_offline")) s.needsYouOffline = pb::strictInt(*offline, "total");
        s.mirroring = pb::boolean(o, "mirroring").value_or(false);
        s.paired = pb::strictInt(o, "paired").value_or(0);
        s.phones = PhoneLink::parse(pb::member(o, "phones"));
        s.macName = pb::str(o, "name");
        s.account = AccountState::readLenient(pb::member(o, "account"));
        s.relay = pb::str(o, "relay").value_or("off");
        s.relayProblem = pb::str(o, "relayProblem");
        s.hooksSeen = hooksSeen(pb::member(o, "hooksSeen"));
        if (const pb::Json* sources = pb::object(o, "sources")) {
            s.cursorSource = pb::str(*sources, "cursor");
            s.codexApp = pb::str(*sources, "codexIpc");
        }
        if (const pb::Json* cursor = pb::object(o, "cursor")) s.cursorWindows = pb::strictInt(*cursor, "windows").value_or(0);
        s.skills = SkillsSync::parse(pb::member(o, "skills"));
        s.oldHelpers = OldHelper::parse(pb::member(o, "oldHelpers"));
    }
    s.joined = pb::exists(pb::joinPath(support, "content.json"));
    s.scopeSaved = pb::exists(pb::joinPath(support, "scope.json"));
    for (const auto& name : pb::listDir(pb::joinPath(support, "mirror/outbox")))
        if (name.ends_with(".json")) ++s.undelivered;
    const auto& since = GlanceExport::inFlightSince();
    s.macPrompt = since && loop::Clock::current().now() - *since > kGlancePendingSeconds;
    return s;
}

void SyncStatusModel::refresh() {
    SyncSnapshot next = read();
    snapshot.setIfChanged(next);
    GlanceExport::write(next);
}

void SyncStatusModel::start() {
    refresh();
    if (m_timer.isValid()) return;
    std::weak_ptr<SyncStatusModel*> weak = m_self;
    m_timer = loop::Timer::repeating(kInterval, loop::TimerModes::common, [weak] {
        if (auto self = weak.lock()) (*self)->refresh();
    });
    m_timer.setTolerance(kInterval / 10);   // shares a wake-up with other timers due within a tenth of its interval
}

void SyncStatusModel::stop() { m_timer.invalidate(); }

}  // namespace mv
