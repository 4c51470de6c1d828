#include "main/Sync/MacConfigModel.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;

MacConfigModel& MacConfigModel::shared() {
    static MacConfigModel* model = new MacConfigModel();   // lives for the process
    return *model;
}

std::unique_ptr<MacConfigModel> MacConfigModel::makeForTesting() {
    return std::unique_ptr<MacConfigModel>(new MacConfigModel());
}

MacConfigModel::MacConfigModel() : m_self(std::make_shared<MacConfigModel*>(this)) {
    reload();
    start();
}

MacConfigModel::~MacConfigModel() {
    m_self.reset();
    m_watcher.cancel();
    m_timer.invalidate();
}

bool MacConfigModel::reportsByRegion() {
    auto region = MacConfigStore::macRegion();
    if (!region) return true;
    return !MacConfigStore::reportsOffRegions().contains(*region);
}

void MacConfigModel::apply(const MacConfigStore::Values& v) {
    agentUse.setIfChanged(v.agentUse);
    autoCover.setIfChanged(v.autoCover);
    mirrorDays.setIfChanged(v.mirrorDays);
    reports.setIfChanged(v.reports ? *v.reports : reportsByRegion());
    revision.setIfChanged(v.revision);
    pb::Defaults& defaults = pb::Defaults::standard();
    if (defaults.boolean("autoCover") != v.autoCover) defaults.setBool("autoCover", v.autoCover);
}

void MacConfigModel::apply(const MacConfigStore::Reading& r) {
    unreadable.setIfChanged(r.unusable);
    apply(r.values);
}

void MacConfigModel::reload() { apply(MacConfigStore::read(pb::Defaults::standard())); }

void MacConfigModel::change(const std::function<void(Pending&)>& want) {
    Pending p = pending.get();
    want(p);
    writePending(p);
    // Shows what the file holds after the attempt, also when it was refused or failed.
    reload();
}

void MacConfigModel::writePending() { writePending(pending.get()); }

void MacConfigModel::writePending(const Pending& p) {
    // Published only as it ends: a change written at once publishes nothing of its own.
    if (p.empty()) return;
    MacConfigStore::WriteFailure failure;
    auto written = MacConfigStore::update(
        pb::Defaults::standard(), "vond",
        [&p](MacConfigStore::Values& v) {
            if (p.agentUse) v.agentUse = *p.agentUse;
            if (p.autoCover) v.autoCover = *p.autoCover;
            if (p.reports) v.reports = *p.reports;
        },
        MacConfigStore::Unreadable::replace, &failure);
    // A refused file (a newer version's) is never written: nothing is kept for it, and the switch shows the file.
    if (written || !failure.retry) {
        pending.setIfChanged(Pending{});
        saveError.setIfChanged(std::nullopt);
    } else {
        pending.setIfChanged(p);
        saveError.setIfChanged(failure.why);
    }
}

std::string MacConfigModel::saveErrorLine(const std::string& why, bool zh) {
    return zh ? "这台 Mac 的设置存不进去（run/mac-config.json：" + why + "），Vond 会一直重试；在那之前开关显示的是文件里现在的值。"
              : "This Mac's settings can't be saved (run/mac-config.json: " + why +
                    "). Vond keeps trying; until then the switches show what the file holds now.";
}

void MacConfigModel::setAgentUse(bool on) { change([on](Pending& p) { p.agentUse = on; }); }
void MacConfigModel::setAutoCover(bool on) { change([on](Pending& p) { p.autoCover = on; }); }
void MacConfigModel::setReports(bool on) { change([on](Pending& p) { p.reports = on; }); }

bool MacConfigModel::concernsFile(const loop::FileEvent& e) {
    return e.name.empty() || e.overflowed() || e.folderGone() || e.name == pb::baseName(MacConfigStore::filePath());
}

void MacConfigModel::start() {
    const std::string run = KernelPaths::runDir();
    pb::makeDirs(run);
    std::weak_ptr<MacConfigModel*> weak = m_self;
    m_watcher = loop::FileWatch::folder(
        run,
        [weak](const loop::FileEvent& e) {
            // The folder also holds files this application rewrites every few seconds (vond.json): only an event
            // that may concern the settings file reads it again. The 2 s poll still catches anything else.
            if (!concernsFile(e)) return;
            if (auto self = weak.lock()) (*self)->reload();
        },
        /*create=*/false);
    m_timer = loop::Timer::repeating(kPollInterval, loop::TimerModes::common, [weak] {
        if (auto self = weak.lock()) {
            (*self)->writePending();
            (*self)->reload();
        }
    });
    m_timer.setTolerance(kPollInterval / 10);   // shares a wake-up with other timers due within a tenth of its interval
}

}  // namespace mv
