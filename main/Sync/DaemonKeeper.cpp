#include "main/Sync/DaemonKeeper.hpp"

#include <unistd.h>

#include <cstring>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;

namespace {

double now() { return loop::Clock::current().now(); }

std::string runFile(const std::string& name) { return pb::joinPath(KernelPaths::runDir(), name); }

struct OwnerRecord {
    int64_t pid;
    std::string bundle;
    std::string version;
};

std::optional<OwnerRecord> readOwner() {
    auto text = pb::readFile(runFile("daemon-owner.json"), 1 << 20);
    if (!text) return std::nullopt;
    auto json = pb::parse(*text);
    if (!json || !json->is_object()) return std::nullopt;
    auto pid = pb::strictInt(*json, "pid");
    auto bundle = pb::str(*json, "bundle");
    auto version = pb::str(*json, "version");
    if (!pid || !bundle || !version) return std::nullopt;
    return OwnerRecord{*pid, *bundle, *version};
}

bool lockNames(int64_t pid) {
    auto text = pb::readFile(runFile("daemon.lock"), 1 << 20);
    if (!text) return false;
    return pb::Text::trim(*text) == std::to_string(pid);
}

}  // namespace

DaemonKeeper::DaemonKeeper() : m_self(std::make_shared<DaemonKeeper*>(this)) {
    pb::Bundle bundle = pb::Bundle::main();
    m_bundlePath = bundle.bundlePath();
    m_build = bundle.infoString("CFBundleVersion").value_or("");
}

DaemonKeeper::~DaemonKeeper() {
    m_self.reset();
    m_timer.invalidate();
    if (m_logFd >= 0) ::close(m_logFd);
    // A running child is left running: the next start of the application adopts it.
}

std::optional<int64_t> DaemonKeeper::childPid() const {
    if (!m_process) return std::nullopt;
    return m_process->pid();
}

std::string DaemonKeeper::missingRuntimeMessage() {
    return UILanguage::pick("Vond 缺少自带的组件（node），重新安装 Vond 可以修好",
                            "Vond is missing one of its parts (node); reinstalling Vond fixes this");
}
std::string DaemonKeeper::missingScriptMessage() {
    return UILanguage::pick("Vond 缺少自带的组件（ferrant），重新安装 Vond 可以修好",
                            "Vond is missing one of its parts (ferrant); reinstalling Vond fixes this");
}
std::string DaemonKeeper::logMessage() {
    return UILanguage::pick("写不了同步服务的日志（daemon.log），检查磁盘空间和文件权限",
                            "Can't write the sync service log (daemon.log); check disk space and file permissions");
}
std::string DaemonKeeper::exitMessage(int code) {
    const std::string c = std::to_string(code);
    return UILanguage::pick("同步服务意外退出（代码 " + c + "），Vond 稍后自动重启",
                            "The sync service stopped unexpectedly (code " + c + "); Vond restarts it shortly");
}

std::string DaemonKeeper::signalMessage(int signal) {
    const char* abbrev = ::sigabbrev_np(signal);
    const std::string name = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
    return UILanguage::pick("同步服务被信号结束（" + name + "），Vond 稍后自动重启",
                            "The sync service was ended by a signal (" + name + "); Vond restarts it shortly");
}
std::string DaemonKeeper::diskFullMessage() {
    return UILanguage::pick("同步服务停了：存放 Vond 数据的磁盘满了，腾出一些空间后 Vond 会自动重启它",
                            "The sync service stopped: the disk that holds Vond's data is full. Free some space and Vond restarts it");
}

bool DaemonKeeper::diskFull() const {
    const std::string folder = KernelPaths::supportDir();
    const std::optional<int64_t> free = m_freeSpace ? m_freeSpace(folder) : pb::availableBytes(folder);
    return free && *free < kDiskFullBelow;
}

void DaemonKeeper::start() {
    if (m_started) return;
    m_started = true;
    std::weak_ptr<DaemonKeeper*> weak = m_self;
    loop::Queue::global(loop::Qos::userInitiated).async([weak] {
        std::optional<std::string> node = NodeLocator::find();
        loop::Queue::main().async([weak, node = std::move(node)] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->m_node = node;
            (*self)->m_nodeLookedUp = true;
            (*self)->tick();
        });
    });
    m_timer = loop::Timer::repeating(kTick, loop::TimerModes::common, [weak] {
        if (auto self = weak.lock()) (*self)->tick();
    });
    m_timer.setTolerance(kTick / 10);   // shares a wake-up with other timers due within a tenth of its interval
}

std::optional<DaemonStatus> DaemonKeeper::readStatus(double at) const {
    auto object = m_statusReading.look(runFile("status.json"));
    if (m_statusReading.version() != m_statusVersion) {
        m_statusVersion = m_statusReading.version();
        m_status = object ? DaemonStatus::decode(*object) : std::nullopt;
    }
    const pb::FileStamp& stamp = m_statusReading.stamp();
    if (!stamp.exists) return std::nullopt;
    // A time in the future counts as fresh.
    if (at - static_cast<double>(stamp.mtimeNs) / 1e9 > DaemonStatus::kLiveSeconds) return std::nullopt;
    return m_status;
}

void DaemonKeeper::endOwnService(double grace) {
    m_keepingEnded = true;
    m_timer.invalidate();
    if (!m_process || !m_process->isRunning()) return;
    m_process->terminate();
    if (!m_process->waitUntilExit(grace)) {
        m_process->kill();
        m_process->waitUntilExit(2);
    }
}

void DaemonKeeper::tick() {
    if (m_keepingEnded) return;
    const double t = now();
    std::optional<DaemonStatus> s = readStatus(t);
    if (s != status.get()) status.set(s);

    if (s) {
        if (!m_ownerChecked) {
            m_ownerChecked = true;
            retireOutdated(s->pid);
        }
        if (m_process && s->pid == m_process->pid() && m_ownerRecorded != s->pid) {
            m_ownerRecorded = s->pid;
            writeOwner(s->pid);
        }
    }
    // A running child is never restarted, whatever the status file says.
    if (m_process) return;
    // A live service this keeper did not start is left alone.
    if (s) return;
    if (!m_nodeLookedUp) return;
    if (m_retryAt && t < *m_retryAt) return;
    if (m_node) {
        launch(*m_node);
    } else {
        lastError.set(missingRuntimeMessage());
    }
}

void DaemonKeeper::launch(const std::string& node) {
    const std::string script = KernelPaths::ferrantScript();
    if (!pb::exists(script)) {
        lastError.set(missingScriptMessage());
        m_retryAt = now() + kRetryAfterMissingPart;
        return;
    }
    pb::makeDirs(KernelPaths::runDir());
    int fd = pb::openAppend(runFile("daemon.log"), 0600);
    if (fd < 0) {
        lastError.set(logMessage());
        m_retryAt = now() + kRetryAfterMissingPart;
        return;
    }

    loop::ProcessOptions options;
    options.executable = node;
    options.args = {script, "daemon"};
    options.cwd = pb::dirName(pb::dirName(script));
    options.env = NodeLocator::environment(node);
    options.stdinMode = loop::StdinMode::null;
    options.stdoutMode = loop::OutputMode::fd;
    options.stdoutFd = fd;
    options.stderrMode = loop::OutputMode::fd;
    options.stderrFd = fd;
    // The service outlives the application: a session of its own keeps a terminal's Ctrl-C or hang-up,
    // meant for the application, from ending it too.
    options.newSession = true;

    auto child = std::make_unique<loop::Process>();
    std::weak_ptr<DaemonKeeper*> weak = m_self;
    child->onExit([weak](loop::Termination termination) {
        auto self = weak.lock();
        if (!self) return;
        DaemonKeeper& keeper = **self;
        if (keeper.m_logFd >= 0) ::close(keeper.m_logFd);
        keeper.m_logFd = -1;
        keeper.exited(termination);
    });
    if (!child->start(options)) {
        ::close(fd);
        lastError.set(child->launchError());
        scheduleRetry();
        return;
    }
    if (m_logFd >= 0) ::close(m_logFd);
    m_logFd = fd;
    m_process = std::move(child);
    m_startedAt = now();
    m_retryAt.reset();
    m_ownerChecked = true;   // a service of our own needs no outdated-service check
}

void DaemonKeeper::exited(loop::Termination how) {
    const int code = how.status();
    // Not destroyed here: we are inside its own exit handler.
    m_ended = std::move(m_process);
    const double t = now();
    if (m_startedAt && t - *m_startedAt > kResetAfter) m_backoff = kFirstBackoff;
    if (code == 3) {
        lastError.set(std::nullopt);
        m_retryAt = t + kRetryAfterCode3;
    } else if (code == 0) {
        lastError.set(std::nullopt);
        m_retryAt = t + kRetryAfterCode0;
    } else {
        // A service that cannot write dies at once: the full disk is what the person can mend, not the code.
        if (how.signaled) lastError.set(signalMessage(how.code));
        else lastError.set(diskFull() ? diskFullMessage() : exitMessage(code));
        scheduleRetry();
    }
}

void DaemonKeeper::scheduleRetry() {
    m_retryAt = now() + m_backoff;
    m_backoff = std::min(m_backoff * 2, kMaxBackoff);
}

void DaemonKeeper::writeOwner(int64_t pid) {
    pb::Json record = {{"pid", pid}, {"bundle", m_bundlePath}, {"version", m_build}};
    pb::writeAtomic(runFile("daemon-owner.json"), pb::dump(record));   // a failure is ignored
}

void DaemonKeeper::retireOutdated(int64_t pid) {
    auto owner = readOwner();
    if (!owner) return;
    if (owner->pid != pid) return;
    if (owner->bundle != m_bundlePath) return;   // another copy of the application: left alone
    if (owner->version == m_build) return;
    pb::Log::line("DaemonKeeper", "daemon " + std::to_string(pid) + " was started by build " + owner->version +
                                      "; restarting it for " + m_build);
    DaemonRetire::stop(
        pid, kRetireGrace, [pid] { return lockNames(pid); },
        [pid](DaemonRetire::Outcome outcome) {
            pb::Log::line("DaemonKeeper", "daemon " + std::to_string(pid) + " retired: " + DaemonRetire::name(outcome));
        },
        m_retireQueue);
}

}  // namespace mv
