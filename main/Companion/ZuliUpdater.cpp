#include "main/Companion/ZuliUpdater.hpp"

#include <unistd.h>

#include "main/Companion/Buddy.hpp"
#include "main/Companion/ZuliStage.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Task.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/services/Download.hpp"

namespace mv {

namespace b = platform::base;
namespace loop = platform::loop;

namespace ZuliRetry {
bool settled(const std::string& code) {
    static const std::set<std::string> codes{"ok",           "no_buddy_package", "keychain_failed", "bad_descriptor",
                                             "sha256_mismatch", "decrypt_failed", "verify_failed",  "unpack_failed",
                                             "write_failed", "bad_key"};
    return codes.count(code) > 0;
}
double delayAfter(int64_t failures) {
    if (failures <= 0) return 86400;
    return std::min(86400.0, backoff[static_cast<size_t>(std::min<int64_t>(failures, 4) - 1)]);
}
}  // namespace ZuliRetry

namespace {

double updaterNow() { return loop::Clock::current().now(); }

std::string codeOf(const ZuliVault::Failure& f) { return f.code.empty() ? "unavailable" : f.code; }

// Decrypts and unpacks the stored package of a version under root (a background step).
ZuliVault::Outcome<std::string> openStored(const std::string& version, const std::string& key, const std::string& dir,
                                const std::string& root) {
    if (!ZuliVault::validVersion(version)) return ZuliVault::Failure{"no_pack"};
    std::string pack = b::joinPath(dir, version + ".pack");
    if (!b::lstat(pack).isRegular) return ZuliVault::Failure{"no_pack"};
    if (!b::makeDirs(root, 0700, true)) return ZuliVault::Failure{""};
    std::string plaintext = b::joinPath(root, ".pack-" + b::Uuid::makeLower() + ".tar");
    auto opened = ZuliVault::open(pack, key, version, plaintext);
    // A pack that is there but cannot be read is no pack, not one that failed to decrypt.
    if (auto* f = std::get_if<ZuliVault::Failure>(&opened)) return f->code.empty() ? ZuliVault::Failure{"no_pack"} : *f;
    return ZuliVault::unpack(plaintext, root);
}

// What opening the installed package needs of the key store: the key, else the one kept in memory; none, and
// nothing is opened.
struct StoredOpen {
    bool keyed = false;
    ZuliVault::Outcome<std::string> out = ZuliVault::Failure{""};
};

template <class R>
void inBackground(const loop::Queue& q, std::function<R()> work, std::function<void(R)> then) {
    loop::Task::run<R>(q, [work = std::move(work)](const loop::CancelToken&) { return work(); }, std::move(then))
        .detach();
}

}  // namespace

ZuliUpdater& ZuliUpdater::shared() {
    static ZuliUpdater* u = new ZuliUpdater();
    return *u;
}

ZuliUpdater::ZuliUpdater()
    : worker(loop::Queue::global(loop::Qos::utility)), monitorQueue(loop::Queue::serial("app.mirravel.vond.zuli.path")) {
    fetchDescriptor = [](std::function<void(DescriptorOutcome)> done) {
        VondContent::call("buddyPackage", b::Json::object(), [done = std::move(done)](VondContent::Result r) {
            if (r.data) {
                if (auto d = ZuliVault::Descriptor::decode(*r.data)) return done(*d);
                return done(ZuliVault::Failure{"unavailable"});
            }
            done(ZuliVault::Failure{r.failure && r.failure->code ? *r.failure->code : "unavailable"});
        });
    };
    keys = ZuliKeyStore::keychain();
    hosts = ZuliVault::allowedHosts();
    dir = b::joinPath(KernelPaths::supportDir(), "buddy/zuli");
    root = b::joinPath(ZuliVault::openBase(), std::to_string(::getpid()));
    download = [this](const std::string& url, std::function<void(DownloadOutcome)> done) {
        namespace dl = platform::services::Download;
        dl::Request req;
        req.url = url;
        // Redirects are held to the same hosts as the first address.
        req.allowedHosts.assign(hosts.begin(), hosts.end());
        req.allowed = [h = hosts](const std::string& target) { return ZuliVault::packURL(target, h).has_value(); };
        req.cap = ZuliVault::kPackCap;
        req.idleTimeout = downloadIdleTimeout;
        req.totalTimeout = downloadTotalTimeout;
        req.folder = ZuliVault::incomingFolder(dir);
        // A name of its own, held until the install is done with it, so the leftover sweep keeps it.
        std::string name = "package-" + b::Uuid::makeLower();
        req.fileName = name;
        ZuliVault::holdIncoming(name);
        dl::fetch(std::move(req), [done = std::move(done), name](dl::Result r) {
            if (r.ok()) return done(r.path);
            ZuliVault::releaseIncoming(name);
            b::Log::line("zuli", std::string("download failed: ") + dl::name(r.failure) + " " + r.detail);
            done(ZuliVault::Failure{r.failure == dl::Failure::tooLarge ? "download_too_large" : "download_failed"});
        });
    };
    opened = [] { Buddy::shared().loadPackage(); };
}

ZuliVault::State ZuliUpdater::state() const { return ZuliVault::readState(dir).value_or(ZuliVault::State{}); }

void ZuliUpdater::start() {
    ++starts;
    running = true;
    uint64_t gen = ++m_generation;
    // This process's own folder goes out of the way at once; its files, the folders of processes that ended and
    // what killed downloads and installs left are removed on the worker.
    auto aside = ZuliVault::setAside(root);
    worker.async([aside, base = ZuliVault::openBase(), d = dir] {
        if (aside) ZuliVault::removeOpened(*aside);
        ZuliVault::sweep(base);
        ZuliVault::sweepLeftovers(d);
    });
    // A clip gone from disk: open the installed package again.
    ZuliStage::onMissing() = [this, gen] {
        if (gen == m_generation) heal();
    };
    loop::Task::soon([this, gen] {
        if (gen == m_generation) openInstalled();
    }).detach();
    schedule(60);
    m_observers.push_back(platform::observe::NotificationCenter::defaultCenter().addObserver(
        platform::appkit::notifications::applicationDidBecomeActive, [this, gen](const auto&) {
            if (gen != m_generation) return;
            heal([this, gen] {
                if (gen == m_generation) nudge(updaterNow());
            });
        }));
    // The path monitor's first report comes at once; each later one when the path changes. A report only hands
    // work to the main thread.
    m_monitor = std::make_unique<platform::services::NetworkMonitor>();
    std::weak_ptr<int> life = m_life;
    m_monitor->pathUpdateHandler = [this, gen, life](platform::services::NetworkMonitor::Status status) {
        if (status != platform::services::NetworkMonitor::Status::satisfied) return;
        loop::Queue::main().async([this, gen, life] {
            if (life.expired() || gen != m_generation) return;
            networkPathChanged(true);
        });
    };
    m_monitor->start(monitorQueue);
}

void ZuliUpdater::stop() {
    ++stops;
    running = false;
    ++m_generation;
    m_timer.invalidate();
    pendingCheckAt.reset();
    m_observers.clear();
    if (m_monitor) m_monitor->cancel();
    m_monitor.reset();
    ZuliStage::onMissing() = nullptr;
    ZuliVault::setOpened(std::nullopt);
    publishedVersion.reset();
    checking = false;
    opening = false;
    discardRoot();
}

void ZuliUpdater::discard(const std::string& folder) {
    worker.async([folder] { ZuliVault::removeOpened(folder); });
}

void ZuliUpdater::discardRoot() {
    if (auto aside = ZuliVault::setAside(root)) discard(*aside);
}

void ZuliUpdater::dropLate(const std::string& folder) {
    // Stopped meanwhile: an unpack that began after stop made this process's folder again.
    if (running) return discard(folder);
    discardRoot();
}

void ZuliUpdater::networkPathChanged(bool satisfied) {
    if (satisfied && running) nudge(updaterNow());
}

void ZuliUpdater::schedule(double after) {
    m_timer.invalidate();
    if (!running) return;
    pendingCheckAt = updaterNow() + after;
    uint64_t gen = m_generation;
    m_timer = loop::Timer::once(after, loop::TimerModes::defaultMode, [this, gen] {
        if (gen != m_generation) return;
        pendingCheckAt.reset();
        check(updaterNow());
    });
}

void ZuliUpdater::nudge(double now) {
    if (checking) return;
    auto s = state();
    if (!s.result || ZuliRetry::settled(*s.result)) return;
    if (now - lastAttempt.value_or(-1e18) >= 60) check(now);
}

void ZuliUpdater::heal(std::function<void()> done) {
    auto current = ZuliVault::opened();
    if (!current || ZuliVault::intact(*current)) {
        if (done) done();
        return;
    }
    openInstalled(std::move(done));
}

void ZuliUpdater::openInstalled(std::function<void()> done) {
    auto finished = [done = std::move(done)] {
        if (done) done();
    };
    if (opening) return finished();
    opening = true;
    auto s = state();
    if (!s.version) {
        opening = false;
        return finished();
    }
    std::string version = *s.version;
    std::optional<std::string> kept;
    if (auto m = memoryKeys.find(version); m != memoryKeys.end()) kept = m->second;
    uint64_t gen = m_generation;
    // The key store is an outside peer: it is asked on the worker, as the pack is read there.
    inBackground<StoredOpen>(
        worker,
        [version, kept, k = keys, d = dir, r = root] {
            auto key = k.read ? k.read(version) : std::nullopt;
            if (!key) key = kept;
            if (!key) return StoredOpen{};
            return StoredOpen{true, openStored(version, *key, d, r)};
        },
        [this, gen, version, finished](StoredOpen opened) {
            auto& out = opened.out;
            if (gen != m_generation) {
                if (auto* folder = std::get_if<std::string>(&out)) dropLate(*folder);
                return finished();
            }
            if (auto* folder = std::get_if<std::string>(&out)) {
                publish(*folder, version, false);
            } else if (opened.keyed) {
                auto s2 = state();
                if (s2.version == version) {
                    s2.version.reset();
                    s2.result = codeOf(std::get<ZuliVault::Failure>(out));
                    ZuliVault::writeState(s2, dir);
                    schedule(30);
                }
            }
            opening = false;
            finished();
        });
}

void ZuliUpdater::publish(const std::string& folder, const std::string& version, bool replacing) {
    auto old = ZuliVault::opened();
    if (!running ||
        (!replacing && ((publishedVersion && *publishedVersion != version) || (old && ZuliVault::intact(*old))))) {
        discard(folder);
        return;
    }
    ZuliVault::setOpened(folder);
    publishedVersion = version;
    if (opened) opened();
    if (old && *old != folder) discard(*old);
}

void ZuliUpdater::check(double now) {
    if (checking) return;
    checking = true;
    lastAttempt = now;
    uint64_t gen = m_generation;
    heal([this, gen, now] {
        if (gen != m_generation) return;
        fetchDescriptor([this, gen, now](DescriptorOutcome outcome) {
            if (gen != m_generation) return finish(now, "", std::nullopt);
            afterDescriptor(now, std::move(outcome));
        });
    });
}

void ZuliUpdater::afterDescriptor(double now, DescriptorOutcome outcome) {
    if (auto* f = std::get_if<ZuliVault::Failure>(&outcome)) return finish(now, codeOf(*f), std::nullopt);
    const auto descriptor = std::get<ZuliVault::Descriptor>(outcome);
    auto key = b::base64Decode(descriptor.key);
    auto url = ZuliVault::packURL(descriptor.url, hosts);
    if (!ZuliVault::validVersion(descriptor.version) || !key || key->size() != 32 || !url)
        return finish(now, "bad_descriptor", std::nullopt);
    memoryKeys = {{descriptor.version, *key}};
    auto s = state();
    if (s.version != descriptor.version) return downloadAndInstall(now, descriptor, *key, *url);
    uint64_t gen = m_generation;
    std::string want = descriptor.sha256;
    for (auto& c : want) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    inBackground<bool>(
        worker, [version = descriptor.version, d = dir, want] { return ZuliVault::installedSHA256(version, d) == want; },
        [this, gen, now, descriptor, key = *key, url = *url](bool installed) {
            if (gen != m_generation) return finish(now, "", std::nullopt);
            if (!installed) return downloadAndInstall(now, descriptor, key, url);
            if (ZuliVault::opened()) return keyStep(now, descriptor.version, key, std::nullopt);
            inBackground<ZuliVault::Outcome<std::string>>(
                worker, [version = descriptor.version, key, d = dir, r = root] { return openStored(version, key, d, r); },
                [this, gen, now, descriptor, key, url](ZuliVault::Outcome<std::string> out) {
                    if (gen != m_generation) {
                        if (auto* folder = std::get_if<std::string>(&out)) dropLate(*folder);
                        return finish(now, "", std::nullopt);
                    }
                    if (auto* folder = std::get_if<std::string>(&out)) {
                        publish(*folder, descriptor.version, false);
                        return keyStep(now, descriptor.version, key, std::nullopt);
                    }
                    downloadAndInstall(now, descriptor, key, url);
                });
        });
}

void ZuliUpdater::downloadAndInstall(double now, const ZuliVault::Descriptor& descriptor, const std::string& key,
                                     const std::string& url) {
    uint64_t gen = m_generation;
    download(url, [this, gen, now, descriptor, key](DownloadOutcome got) {
        if (gen != m_generation) {
            if (auto* file = std::get_if<std::string>(&got))
                worker.async([file = *file] {
                    b::remove(file);
                    ZuliVault::releaseIncoming(b::baseName(file));
                });
            return finish(now, "", std::nullopt);
        }
        if (auto* f = std::get_if<ZuliVault::Failure>(&got)) return finish(now, f->code.empty() ? "download_failed" : f->code, std::nullopt);
        std::string file = std::get<std::string>(got);
        inBackground<ZuliVault::Outcome<std::string>>(
            worker, [file, descriptor, d = dir, r = root] {
                auto out = ZuliVault::install(file, descriptor, d, r);
                b::remove(file);
                ZuliVault::releaseIncoming(b::baseName(file));
                ZuliVault::sweepLeftovers(d);
                return out;
            },
            [this, gen, now, descriptor, key](ZuliVault::Outcome<std::string> out) {
                if (gen != m_generation) {
                    // Stopped meanwhile: the stored package is recorded, so the next launch need not fetch it
                    // again, but nothing is published and no check is scheduled.
                    if (auto* folder = std::get_if<std::string>(&out)) {
                        dropLate(*folder);
                        return finish(now, "unavailable", descriptor.version, gen);
                    }
                    return finish(now, "", std::nullopt);
                }
                if (auto* f = std::get_if<ZuliVault::Failure>(&out)) return finish(now, codeOf(*f), std::nullopt);
                publish(std::get<std::string>(out), descriptor.version, true);
                keyStep(now, descriptor.version, key, descriptor.version);
            });
    });
}

void ZuliUpdater::keyStep(double now, const std::string& version, const std::string& key,
                          std::optional<std::string> installedVersion) {
    uint64_t gen = m_generation;
    inBackground<std::string>(
        worker,
        [k = keys, version, key] {
            std::string code = "ok";
            if (!(k.read && k.read(version))) code = k.write && k.write(key, version) ? "ok" : "keychain_failed";
            if (k.prune) k.prune(version);
            return code;
        },
        [this, gen, now, installedVersion = std::move(installedVersion), version](std::string code) {
            // Stopped while the key store was asked: what was installed is still recorded, nothing scheduled.
            if (gen != m_generation) return finish(now, installedVersion ? "unavailable" : "", installedVersion, gen);
            finish(now, code, installedVersion);
        });
}

void ZuliUpdater::finish(double now, const std::string& code, std::optional<std::string> installedVersion,
                         std::optional<uint64_t> staleGeneration) {
    // A check cut short by stop: nothing is recorded or scheduled, and the flags belong to the run after it.
    if (code.empty()) return;
    auto s = state();
    s.checkedAt = now;
    s.result = code;
    if (installedVersion) {
        s.version = *installedVersion;
        s.installedAt = now;
    }
    ZuliVault::writeState(s, dir);
    if (staleGeneration) return;
    failures = ZuliRetry::settled(code) ? 0 : failures + 1;
    schedule(ZuliRetry::settled(code) ? 86400 : ZuliRetry::delayAfter(failures));
    checking = false;
}

}  // namespace mv
