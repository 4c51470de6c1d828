#include "main/Sync/KernelPaths.hpp"

#include <mutex>

#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"

namespace mv::KernelPaths {
namespace fs = platform::base;

namespace {

std::string join(const std::string& a, std::string_view b) { return fs::joinPath(a, std::string(b)); }

struct Once {
    std::mutex mutex;
    std::optional<std::string> support;
    bool payloadDone = false;
    std::optional<std::string> payload;
    std::optional<std::string> package;
};

Once& once() {
    static Once o;
    return o;
}

std::optional<std::string> payloadLocked(Once& o) {
    if (!o.payloadDone) {
        o.payload = resolvePayloadDir(Sources::current());
        o.payloadDone = true;
    }
    return o.payload;
}

}  // namespace

bool isKernelPackage(const std::string& folder) {
    // Any kind of entry counts, a dangling link included.
    return fs::lstat(join(folder, "src/cli.mjs")).exists;
}

Sources Sources::current() {
    Sources s;
    s.env = [](std::string_view name) { return fs::Env::nonEmpty(name); };
    s.home = fs::Places::home();
    auto bundle = fs::Bundle::main();
    s.bundlePath = bundle.bundlePath();
    s.resourcesPath = bundle.resourcesPath();
    s.bundlePackageDirKey = bundle.infoString("MVKernelPackageDir");
    s.release = bundle.infoString("MVDistribution") == std::optional<std::string>("release");
    s.rememberedGet = [] { return fs::Defaults::standard().string(std::string(kRememberedKey)); };
    s.rememberedSet = [](const std::string& v) { fs::Defaults::standard().setString(std::string(kRememberedKey), v); };
    return s;
}

std::string resolveSupportDir(const Sources& s) {
    if (auto v = s.env("MIRRAVEL_SUPPORT_DIR")) return *v;
    return join(s.home, "Library/Application Support/Mirravel");
}

std::optional<std::string> resolvePayloadDir(const Sources& s) {
    if (!s.resourcesPath) return std::nullopt;
    return join(*s.resourcesPath, "payload");
}

std::string resolvePackageDir(const Sources& s, const std::optional<std::string>& payload) {
    // 1. Explicit overrides, taken verbatim.
    for (const char* name : {"MIRRAVEL_TK_PKG", "MIRRAVEL_TK_DIR"}) {
        if (auto v = s.env(name)) return *v;
    }
    // 2. The payload inside the bundle.
    if (payload) {
        auto candidate = join(*payload, "tovask");
        if (s.isKernelPackage(candidate)) return candidate;
    }
    // A shipped build never runs scripts from folders outside its own bundle that nobody named.
    if (s.release) return join(payload.value_or(join(s.bundlePath, "Contents/Resources/payload")), "tovask");
    // 3. Walk up from the bundle: its parent, up to the sixth ancestor, each itself tested as the package
    //    (a development build sits inside the package it belongs to).
    std::string folder = s.bundlePath;
    for (int i = 0; i < 6; ++i) {
        std::string parent = fs::dirName(folder);
        if (parent == folder) break;
        folder = parent;
        if (s.isKernelPackage(folder)) {
            if (s.rememberedSet) s.rememberedSet(folder);
            return folder;
        }
    }
    // 4. The folder remembered by an earlier walk-up.
    if (s.rememberedGet) {
        if (auto v = s.rememberedGet(); v && !v->empty() && s.isKernelPackage(*v)) return *v;
    }
    // 5. The bundle key.
    if (s.bundlePackageDirKey && !s.bundlePackageDirKey->empty() && s.isKernelPackage(*s.bundlePackageDirKey)) {
        return *s.bundlePackageDirKey;
    }
    // 6. The developer checkout, unchecked.
    return join(s.home, kDeveloperCheckout);
}

Layout resolve(const Sources& s) {
    Layout l;
    l.supportDir = resolveSupportDir(s);
    l.payloadDir = resolvePayloadDir(s);
    l.packageDir = resolvePackageDir(s, l.payloadDir);
    l.bundlePath = s.bundlePath;
    return l;
}

bool Layout::isShipped() const { return payloadDir && packageDir.starts_with(*payloadDir); }

std::string Layout::runsDir() const { return isShipped() ? join(supportDir, "runs") : join(packageDir, "runs"); }

std::string Layout::driver() const {
    return isShipped() ? join(bundlePath, "Contents/Helpers/handrel") : join(packageDir, ".build/handrel");
}

std::string supportDir() {
    auto& o = once();
    std::lock_guard lock(o.mutex);
    if (!o.support) o.support = resolveSupportDir(Sources::current());
    return *o.support;
}

std::optional<std::string> payloadDir() {
    auto& o = once();
    std::lock_guard lock(o.mutex);
    return payloadLocked(o);
}

std::string packageDir() {
    auto& o = once();
    std::lock_guard lock(o.mutex);
    if (!o.package) o.package = resolvePackageDir(Sources::current(), payloadLocked(o));
    return *o.package;
}

static Layout currentLayout() {
    Layout l;
    l.supportDir = supportDir();
    l.payloadDir = payloadDir();
    l.packageDir = packageDir();
    l.bundlePath = fs::Bundle::main().bundlePath();
    return l;
}

bool isShipped() { return currentLayout().isShipped(); }
std::string runsDir() { return currentLayout().runsDir(); }
std::string driver() { return currentLayout().driver(); }

std::string runDir() { return join(supportDir(), "run"); }
std::string ferrantDir() { return join(fs::dirName(packageDir()), "ferrant"); }
std::string ferrantScript() { return join(ferrantDir(), "src/cli.mjs"); }

void resetForTesting() {
    auto& o = once();
    std::lock_guard lock(o.mutex);
    o.support.reset();
    o.payload.reset();
    o.payloadDone = false;
    o.package.reset();
}

}  // namespace mv::KernelPaths
