#include "platform/services/SoftwareUpdate.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/base/Places.hpp"
#include "platform/base/Url.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/services/Archive.hpp"
#include "platform/services/Download.hpp"
#include "platform/services/UpdateFeed.hpp"
#include "platform/services/UpdateSignature.hpp"

extern char** environ;

namespace platform::services::update {

namespace b = platform::base;
namespace lp = platform::loop;

b::Error error(int64_t code, std::string description) { return {kDomain, code, std::move(description)}; }

EngineConfig EngineConfig::forBundle(const b::Bundle& host) {
    EngineConfig c;
    c.bundlePath = host.bundlePath();
    c.bundleIdentifier = host.identifier();
    c.runningBuild = host.infoString("CFBundleVersion").value_or("");
    c.feedUrl = host.infoString("MVFeedURL").value_or("");
    if (auto u = b::Url::parse(c.feedUrl); u && u->host) c.hosts.push_back(*u->host);
    if (auto more = host.infoValue("MVUpdateHosts"); more && more->is_array())
        for (auto& h : *more)
            if (h.is_string()) c.hosts.push_back(h.get<std::string>());
    c.publicKey = releasePublicKey();
    c.systemVersion = b::OsVersion::current().toString();
    c.cacheDir = b::Places::cacheHome() + "/mirravel/updates";
    c.waitPid = static_cast<int>(getpid());
    c.defaultsDomain = c.bundleIdentifier + ".updates";
    return c;
}

namespace {

constexpr const char* kAutoChecks = "updatesAutomaticChecks";
constexpr const char* kAutoDownloads = "updatesAutomaticDownloads";
constexpr const char* kInterval = "updatesCheckInterval";
constexpr const char* kLastCheck = "updatesLastCheckTime";

std::string words(bool zh, const char* chinese, const char* english) { return zh ? chinese : english; }

std::string failureWords(Download::Failure f, bool zh) {
    using F = Download::Failure;
    switch (f) {
        case F::refusedAddress:
        case F::refusedRedirect: return words(zh, "它指向的不是更新服务器的安全地址", "it led to an address that isn't the update server's secure address");
        case F::tooManyRedirects: return words(zh, "它被转到别处的次数太多", "it was redirected too often");
        case F::badStatus: return words(zh, "服务器没有给出它", "the server didn't hand it over");
        case F::tooLarge: return words(zh, "它比允许的大", "it was larger than it may be");
        case F::timedOut: return words(zh, "服务器回应得太慢", "the server answered too slowly");
        case F::transport: return words(zh, "没能安全地连上服务器", "the server couldn't be reached securely");
        case F::cancelled: return words(zh, "它被停下了", "it was stopped");
        case F::writeFailed: return words(zh, "没能保存它", "it couldn't be saved");
        case F::none: break;
    }
    return words(zh, "出错了", "it failed");
}

std::string refusalWords(Archive::Refusal r, bool zh) {
    using R = Archive::Refusal;
    switch (r) {
        case R::unreadable: return words(zh, "它不是能读的压缩包", "it is not a readable archive");
        case R::badName: return words(zh, "里面有名字跑出了它的文件夹", "a name in it leaves its folder");
        case R::link: return words(zh, "里面有链接", "it holds a link");
        case R::special: return words(zh, "里面有设备、管道或套接字", "it holds a device, pipe or socket");
        case R::duplicate: return words(zh, "里面有名字出现了两次", "a name in it appears twice");
        case R::tooLarge: return words(zh, "解开后比更新允许的大", "it unpacks larger than an update may");
        case R::tooMany: return words(zh, "里面的文件比更新允许的多", "it holds more files than an update may");
        case R::badDestination:
        case R::writeFailed: return words(zh, "没能在这里解开", "it couldn't be unpacked here");
        case R::cancelled: return words(zh, "它被停下了", "it was stopped");
        case R::none: break;
    }
    return words(zh, "它被拒绝了", "it was refused");
}

// The members' permission bits as the archive gives them (the unpacker writes every file 0600).
std::map<std::string, mode_t> memberModes(const std::string& archivePath) {
    std::map<std::string, mode_t> modes;
    std::unique_ptr<struct archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK) return modes;
    archive_entry* e = nullptr;
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK && modes.size() < 100000) {
        std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        while (name.rfind("./", 0) == 0) name = name.substr(2);
        while (!name.empty() && name.back() == '/') name.pop_back();
        modes[name] = archive_entry_perm(e);
        archive_read_data_skip(a.get());
    }
    return modes;
}

class FeedEngine final : public Engine {
public:
    FeedEngine(EngineConfig c, Delegate& d, UserDriver& u) : m_c(std::move(c)), m_d(d), m_u(u), m_defaults(m_c.defaultsDomain) {}
    ~FeedEngine() override { *m_alive = false; }
    std::string w(const char* chinese, const char* english) const { return words(m_c.chinese, chinese, english); }

    std::optional<b::Error> start() override {
        if (m_c.feedUrl.rfind("https://", 0) != 0 || m_c.hosts.empty())
            return error(notStarted, w("这个版本没有安全的更新源。", "This build has no secure update feed."));
        if (!b::base64Decode(m_c.publicKey) || b::base64Decode(m_c.publicKey)->size() != 32)
            return error(notStarted, w("这个版本没有检查更新用的密钥。", "This build has no key to check updates with."));
        if (!b::isWritable(b::dirName(m_c.bundlePath)))
            return error(notStarted, w("放 Mirravel Vond 的文件夹写不进去。", "The folder that holds Mirravel Vond can't be written."));
        if (!m_defaults.boolean(kAutoChecks)) {
            auto p = m_d.permissionRequested();
            m_defaults.setBool(kAutoChecks, p.automaticChecks);
            m_defaults.setBool(kAutoDownloads, p.automaticDownloads);
        }
        m_timer = lp::Timer::repeating(60, lp::TimerModes::common, [alive = std::weak_ptr<bool>(m_alive), this] {
            if (alive.lock()) scheduledCheck();
        });
        return std::nullopt;
    }
    bool automaticChecks() const override { return m_defaults.boolean(kAutoChecks).value_or(false); }
    void setAutomaticChecks(bool v) override { m_defaults.setBool(kAutoChecks, v); }
    bool automaticDownloads() const override { return m_defaults.boolean(kAutoDownloads).value_or(false); }
    void setAutomaticDownloads(bool v) override { m_defaults.setBool(kAutoDownloads, v); }
    double checkInterval() const override { return m_defaults.number(kInterval).value_or(86400); }
    void setCheckInterval(double s) override { m_defaults.setDouble(kInterval, s); }
    bool canCheckForUpdates() const override { return !m_session; }
    void checkForUpdates() override {
        if (m_session) return;
        m_u.checkStarted();
        check(true);
    }
    void resetUpdateCycle() override { m_defaults.setDouble(kLastCheck, lp::Clock::current().now()); }
    void applicationWillTerminate() override {
        if (!m_onQuit || !m_ready || m_installed || !m_item) return;
        std::string staging;
        if (auto bad = swapIn(staging)) {
            b::Log::line("update", "not installed on quit: " + bad->description);
            return;
        }
        b::removeTree(staging);   // the old copy
        b::removeTree(buildDir(*m_item));
        m_installed = true;
    }

private:
    using Alive = std::weak_ptr<bool>;

    void scheduledCheck() {
        if (m_session || !automaticChecks()) return;
        double last = m_defaults.number(kLastCheck).value_or(0);
        if (lp::Clock::current().now() - last < checkInterval()) return;
        check(false);
    }

    void endSession() {
        m_session = false;
        m_item.reset();
    }

    // An error inside a session: shown first (the person may be watching), then the abort.
    void fail(const b::Error& e) {
        bool person = m_person;
        endSession();
        if (person) m_u.showError(e, [] {});
        m_d.aborted(e);
    }

    void check(bool person) {
        if (auto refused = m_d.mayCheck()) {
            if (person) m_u.showError(*refused, [] {});
            return;
        }
        m_session = true;
        m_person = person;
        m_defaults.setDouble(kLastCheck, lp::Clock::current().now());
        Download::Request r;
        r.url = m_c.feedUrl;
        r.allowedHosts = m_c.hosts;
        r.cap = static_cast<int64_t>(kFeedCap);
        r.folder = m_c.cacheDir + "/feed";
        r.fileName = "feed.xml";
        r.connectTimeout = m_c.feedTimeout;
        r.idleTimeout = m_c.feedTimeout;
        r.totalTimeout = m_c.feedTimeout;
        auto channels = m_d.allowedChannels();
        auto running = m_c.runningBuild, system = m_c.systemVersion;
        bool zh = m_c.chinese;
        Alive alive = m_alive;
        auto cache = m_c.cacheDir, key = m_c.publicKey;
        lp::Queue::global(lp::Qos::utility).async([this, alive, r, channels, running, system, zh, cache, key] {
            auto got = Download::fetch(r);
            std::optional<Feed> feed;
            b::Error e;
            if (!got.ok())
                e = error(feedUnreachable, words(zh, "没能读取更新源：", "The update feed couldn't be read: ") + failureWords(got.failure, zh) +
                                               words(zh, "。", "."));
            else if (auto text = b::readRegularNoFollow(got.path, kFeedCap); !text)
                e = error(feedUnreachable, words(zh, "没能读取更新源。", "The update feed couldn't be read."));
            else feed = parseFeed(*text, &e, zh);
            if (got.ok()) b::remove(got.path);
            std::optional<Item> best = feed ? bestItem(*feed, running, channels, system) : std::nullopt;
            // An archive kept from an earlier download counts only once verified again, here rather than on the
            // main thread (it may be hundreds of megabytes).
            Stage stage = Stage::notDownloaded;
            if (best && !best->informationOnly) {
                auto kept = cache + "/" + best->build + "/update.tar";
                if (b::isRegular(kept) && !verifyArchive(kept, best->enclosureLength, best->signature, key)) stage = Stage::downloaded;
            }
            lp::Queue::main().async([this, alive, feed, best, e, stage] {
                if (!alive.lock()) return;
                if (!feed) return fail(e);
                if (!best) {
                    // A feed whose every newer item was unreadable says why, rather than "up to date".
                    if (!feed->refused.empty() && feed->items.empty()) return fail(error(feedInvalid, feed->refused.front()));
                    bool person = m_person;
                    endSession();
                    m_d.noUpdateFound();
                    if (person) m_u.noUpdateFound([] {});
                    return;
                }
                found(*best, stage);
            });
        });
    }

    std::string buildDir(const Item& i) const { return m_c.cacheDir + "/" + i.build; }
    std::string archivePath(const Item& i) const { return buildDir(i) + "/update.tar"; }

    void found(const Item& item, Stage stage) {
        m_item = item;
        m_d.validUpdateFound(item);
        Alive alive = m_alive;
        m_u.updateFound(item, stage, m_person, [this, alive, item, stage](Choice c) {
            if (!alive.lock() || !m_item || !(*m_item == item)) return;
            if (c != Choice::install || item.informationOnly) {
                endSession();
                m_u.dismiss();
                return;
            }
            if (stage == Stage::downloaded) prepare(item);
            else download(item);
        });
    }

    void download(const Item& item) {
        m_d.willDownload(item);
        m_u.downloadStarted();
        m_u.expectedLength(item.enclosureLength);
        b::removeTree(buildDir(item));
        Download::Request r;
        r.url = item.enclosureUrl;
        r.allowedHosts = m_c.hosts;
        r.cap = static_cast<int64_t>(item.enclosureLength);
        r.folder = buildDir(item);
        r.fileName = "update.tar";
        r.connectTimeout = m_c.feedTimeout;
        r.idleTimeout = m_c.feedTimeout;
        // A server that drips its bytes never trips the idle limit; the whole download has its time too.
        r.totalTimeout = m_c.downloadTime + static_cast<double>(item.enclosureLength) / std::max(1.0, m_c.downloadRate);
        Alive alive = m_alive;
        auto reported = std::make_shared<int64_t>(0);
        auto lastAt = std::make_shared<std::chrono::steady_clock::time_point>();
        r.progress = [this, alive, reported, lastAt](int64_t received, int64_t) {
            auto now = std::chrono::steady_clock::now();
            if (now - *lastAt < std::chrono::milliseconds(100)) return;   // about ten a second
            *lastAt = now;
            int64_t step = received - *reported;
            *reported = received;
            if (step > 0) lp::Queue::main().async([this, alive, step] { if (alive.lock()) m_u.receivedData(static_cast<uint64_t>(step)); });
        };
        Download::fetch(r, [this, alive, item, reported](Download::Result got) {
            if (!alive.lock()) return;
            if (got.ok() && got.bytes > *reported) m_u.receivedData(static_cast<uint64_t>(got.bytes - *reported));
            if (!got.ok()) {
                b::removeTree(buildDir(item));
                auto e = error(downloadFailed, w("没能下载更新：", "The update couldn't be downloaded: ") + failureWords(got.failure, m_c.chinese) +
                                                   w("。", "."));
                endSession();
                m_d.downloadFailed(item, e);
                return;
            }
            m_d.didDownload(item);
            if (auto bad = verifyArchive(got.path, item.enclosureLength, item.signature, m_c.publicKey, m_c.chinese)) {
                b::removeTree(buildDir(item));   // nothing of a refused download is kept
                endSession();
                m_d.downloadFailed(item, *bad);
                return;
            }
            prepare(item);
        });
    }

    // Unpacks the verified archive into the private folder and checks the bundle it holds.
    void prepare(const Item& item) {
        m_u.unpackStarted();
        std::string unpacked = buildDir(item) + "/unpacked";
        std::string name = b::baseName(m_c.bundlePath);
        auto archive = archivePath(item);
        auto config = m_c;
        Alive alive = m_alive;
        std::string dir = buildDir(item);
        lp::Queue::global(lp::Qos::utility).async([this, alive, item, unpacked, name, archive, config, dir] {
            std::optional<b::Error> bad;
            b::removeTree(unpacked);
            b::makeDirs(unpacked, 0700, true);
            Archive::Options o;
            o.limits.maxTotalBytes = static_cast<int64_t>(kArchiveCap) * 4;
            auto r = Archive::unpack(archive, unpacked, o);
            std::string bundle = b::joinPath(unpacked, name);
            bool zh = config.chinese;
            if (!r.ok())
                bad = error(archiveUnsafe, words(zh, "更新的压缩包被拒绝：", "The update's archive was refused: ") + refusalWords(r.refusal, zh) +
                                               words(zh, "。", "."));
            if (!bad) {
                for (auto& m : r.members)
                    if (!m.path.empty() && m.path != name && m.path.rfind(name + "/", 0) != 0) {
                        bad = error(archiveUnsafe, words(zh, "更新的压缩包里除了应用还有别的东西。", "The update's archive holds something besides the application."));
                        break;
                    }
            }
            if (!bad) {
                auto modes = memberModes(archive);
                for (auto& m : r.members) {
                    auto it = modes.find(m.path);
                    mode_t mode = m.folder ? 0755 : ((it != modes.end() && (it->second & 0111)) ? 0755 : 0644);
                    b::setMode(b::joinPath(unpacked, m.path), mode);
                }
                auto info = b::Bundle::atPath(bundle);
                auto id = info ? info->infoString("CFBundleIdentifier") : std::nullopt;
                auto build = info ? info->infoString("CFBundleVersion") : std::nullopt;
                if (!info || !id || *id != config.bundleIdentifier) bad = error(bundleMismatch, words(zh, "这个更新不是 Mirravel Vond。", "The update is not Mirravel Vond."));
                else if (!build || *build != item.build)
                    bad = error(bundleMismatch, words(zh, "更新里的版本和更新源写的不一样。", "The update holds another version than the feed names."));
                else if (!versionNewer(*build, config.runningBuild))
                    bad = error(notNewer, words(zh, "这个更新不比当前版本新。", "The update is not newer than this version."));
                else if (!bundleProgram(bundle)) bad = error(bundleMismatch, words(zh, "更新里没有可以启动的程序。", "The update has no program to start."));
            }
            // Nothing of a refused build is kept, its signed archive included: it would be offered at every check.
            if (bad) b::removeTree(dir);
            lp::Queue::main().async([this, alive, item, bad, bundle] {
                if (!alive.lock()) return;
                if (bad) return fail(*bad);
                m_ready = bundle;
                m_onQuit = !m_person;
                Alive a = m_alive;
                if (m_person) {
                    m_u.readyToRelaunch([this, a, item](Choice c) {
                        if (!a.lock()) return;
                        if (c == Choice::install) install(item);
                        else {
                            endSession();
                            m_u.dismiss();
                        }
                    });
                } else {
                    m_d.willInstallOnQuit(item, [this, a, item] { if (a.lock()) install(item); });
                }
            });
        });
    }

    void install(const Item& item) {
        Alive alive = m_alive;
        auto relaunch = [this, alive, item] {
            if (alive.lock()) replaceAndRelaunch(item);
        };
        if (!m_d.shouldPostponeRelaunch(item, relaunch)) relaunch();
    }

    void replaceAndRelaunch(const Item& item) {
        if (m_installed) {
            // A second run of a held action: the bundle is in place already, ask to quit again.
            if (m_c.terminate) m_c.terminate();
            return;
        }
        if (!m_ready) return;
        std::string staging;
        if (auto bad = swapIn(staging)) return installFailed(*bad);
        std::optional<b::Error> bad;
        if (auto program = bundleProgram(m_c.bundlePath)) {
            Launch l;
            l.program = *program;
            l.arguments = m_c.relaunchArguments;
            l.environment = m_c.relaunchEnvironment;
            l.waitPid = m_c.waitPid;
            l.waitSeconds = m_c.relaunchWait;
            bad = launchDetached(l, m_c.chinese);
        } else {
            bad = error(relaunchFailed, w("更新后的应用没有可以启动的程序。", "The updated application has no program to start."));
        }
        if (bad) {
            // The old copy goes back, so the application that runs is the one on disk.
            b::exchange(staging, m_c.bundlePath);
            b::removeTree(staging);
            return installFailed(*bad);
        }
        b::removeTree(staging);
        b::removeTree(buildDir(item));
        m_installed = true;
        Alive alive = m_alive;
        m_u.installing(false, [this, alive] {
            if (alive.lock() && m_c.terminate) m_c.terminate();
        });
        if (m_c.terminate) m_c.terminate();
    }

    // Copies the verified bundle beside the installed one and exchanges the two; `staging` then holds the old.
    std::optional<b::Error> swapIn(std::string& staging) {
        staging = b::joinPath(b::dirName(m_c.bundlePath), "." + b::baseName(m_c.bundlePath) + ".update");
        b::removeTree(staging);
        b::Error e;
        if (!b::copyTree(*m_ready, staging)) {
            b::removeTree(staging);
            return error(Code::installFailed, w("没能把更新放到应用旁边。", "The update couldn't be put beside the application."));
        }
        if (!b::exchange(staging, m_c.bundlePath, &e)) {
            b::removeTree(staging);
            return error(Code::installFailed, w("没能替换应用：", "The application couldn't be replaced: ") + e.description);
        }
        return std::nullopt;
    }

    void installFailed(const b::Error& e) {
        endSession();
        m_ready.reset();
        m_u.showError(e, [] {});
    }

    EngineConfig m_c;
    Delegate& m_d;
    UserDriver& m_u;
    mutable b::Defaults m_defaults;
    lp::Timer m_timer;
    bool m_session = false, m_person = false, m_installed = false, m_onQuit = false;
    std::optional<Item> m_item;
    std::optional<std::string> m_ready;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<Engine> makeEngine(EngineConfig config, Delegate& delegate, UserDriver& driver) {
    return std::make_unique<FeedEngine>(std::move(config), delegate, driver);
}

std::optional<std::string> bundleProgram(const std::string& bundlePath) {
    b::Bundle bundle(bundlePath);
    auto name = bundle.infoString("CFBundleExecutable").value_or("mirravel-vond");
    // A plain name in the bundle's own program folder: never a path that leads out of it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    auto program = b::joinPath(bundle.executablesPath(), name);
    if (!b::isRegular(program) || !b::isExecutable(program)) return std::nullopt;
    return program;
}

std::optional<b::Error> launchDetached(const Launch& l, bool zh) {
    auto failed = error(relaunchFailed, words(zh, "更新后的应用没能启动。", "The updated application couldn't be started."));
    if (!b::isExecutable(l.program)) return failed;
    // A shell in a session of its own waits for the old process, then becomes the program. Its paths and
    // arguments stay positional, never part of the script. A process that outlives the wait gets no second
    // copy beside it: the wait ends and nothing starts.
    long ticks = std::max(1L, std::lround(l.waitSeconds * 10));
    std::vector<std::string> args{"/bin/sh", "-c",
                                  "( i=0; while [ \"$1\" != 0 ] && kill -0 \"$1\" 2>/dev/null; do [ $i -ge \"$2\" ] && exit 0; "
                                  "sleep 0.1; i=$((i+1)); done; shift 2; exec \"$@\" ) </dev/null >/dev/null 2>&1 &",
                                  "mv-relaunch", std::to_string(l.waitPid), std::to_string(ticks), l.program};
    args.insert(args.end(), l.arguments.begin(), l.arguments.end());
    std::map<std::string, std::string> env;
    for (auto& [k, v] : b::Env::all())
        if (k == "HOME" || k == "PATH" || k == "USER" || k == "LOGNAME" || k == "SHELL" || k == "LANG" || k.rfind("LC_", 0) == 0 ||
            k.rfind("XDG_", 0) == 0 || k == "DISPLAY" || k == "WAYLAND_DISPLAY" || k == "DBUS_SESSION_BUS_ADDRESS")
            env[k] = v;
    for (auto& [k, v] : l.environment) env[k] = v;
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return failed;
    int status = 0;
    waitpid(pid, &status, 0);   // the outer shell only puts the waiter in the background
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed;
    return std::nullopt;
}

}  // namespace platform::services::update
