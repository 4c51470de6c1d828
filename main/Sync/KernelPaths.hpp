#pragma once
// Where the application's outside pieces and shared files are: the support directory, the payload folder
// in the bundle, the operation kernel's package folder, its runs folder and the driver helper.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mv::KernelPaths {

// Worked out once per process, on first use, under a once-only guard.
std::string supportDir();
std::optional<std::string> payloadDir();
std::string packageDir();
// Worked out on every use.
std::string runsDir();
std::string driver();

// The shipped test: the payload folder is present and the package folder's path text begins with it.
bool isShipped();
// Paths built on the members above.
std::string runDir();          // supportDir/run
std::string ferrantDir();      // the folder above packageDir, then ferrant
std::string ferrantScript();   // ferrantDir/src/cli.mjs

// A kernel package folder holds src/cli.mjs (any kind of entry).
bool isKernelPackage(const std::string& folder);

// The user default under which a package found by the walk-up is remembered.
inline constexpr std::string_view kRememberedKey = "kernelPackageDir";
// The relative path, under the home folder, of the developer checkout's kernel package.
inline constexpr std::string_view kDeveloperCheckout = "src/mirravel/packages/tovask";

// Everything the rules read, so they can be worked out from explicit inputs.
struct Sources {
    std::function<std::optional<std::string>(std::string_view)> env;  // a set, non-empty variable
    std::string home;
    std::string bundlePath;
    std::optional<std::string> resourcesPath;        // absent when the bundle has no resources folder
    std::optional<std::string> bundlePackageDirKey;  // Info key MVKernelPackageDir, when it is text
    bool release = false;                            // Info key MVDistribution is "release"
    std::function<std::optional<std::string>()> rememberedGet;    // "kernelPackageDir" as text
    std::function<void(const std::string&)> rememberedSet;
    std::function<bool(const std::string&)> isKernelPackage = KernelPaths::isKernelPackage;

    static Sources current();  // this process: environment, home folder, main bundle, user defaults
};

struct Layout {
    std::string supportDir;
    std::optional<std::string> payloadDir;
    std::string packageDir;
    std::string bundlePath;

    bool isShipped() const;
    std::string runsDir() const;
    std::string driver() const;
};

std::string resolveSupportDir(const Sources& s);
std::optional<std::string> resolvePayloadDir(const Sources& s);
std::string resolvePackageDir(const Sources& s, const std::optional<std::string>& payload);
Layout resolve(const Sources& s);

// Tests only: forget the once-only values, so the next use works them out again.
void resetForTesting();

}  // namespace mv::KernelPaths
